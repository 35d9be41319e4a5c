#pragma once

#include <stdint.h>

// Reads the stream's 13-byte header through payload_read_byte: the properties byte and the
// dictionary size (never used), then the decoded size, little-endian, whose low half becomes
// kernel_size. Returns the properties byte.
uint32_t read_stream_header();
