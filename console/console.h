#pragma once

#include <stdint.h>

// Writes `count` bytes from `run`, a carriage return after each line feed. Writes nothing for a
// count of 0 or less, nor for a one-byte run holding NUL (the end of every formatted output).
extern "C" void console_write(const char* run, int32_t count);
