#pragma once

#include <stdint.h>

extern "C" {

// The loader's main routine, entered by startup's jump with the boot firmware's four argument
// words. Decodes the kernel to LOAD_ADDRESS and jumps to it, or halts with a message.
[[noreturn]] void boot_kernel(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);

// The next byte of the stream's header: decrements payload_remaining (without testing it), reads
// the byte at payload_cursor and advances the cursor.
uint32_t payload_read_byte();
}
