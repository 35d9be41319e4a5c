// Compresses a kernel image into the .lzma stream that the loader decodes.
#ifndef IMAGE_LZMA_ENCODER_H
#define IMAGE_LZMA_ENCODER_H

#include <cstdint>
#include <span>
#include <vector>

// Returns the whole stream: the properties byte (0x6D: lc 1, lp 2, pb 2), the dictionary size
// (8 MiB) and the kernel's size as 8 bytes, all little-endian, then the range-coded data with no
// end marker. Throws std::invalid_argument for a kernel of 0 bytes or above MAX_KERNEL_SIZE,
// std::runtime_error if the encoder fails.
std::vector<uint8_t> compress_kernel(std::span<const uint8_t> kernel);

#endif
