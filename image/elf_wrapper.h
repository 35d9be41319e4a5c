// Wraps the raw loader image into the ELF executable that the boot firmware loads: one segment at
// LOAD_ADDRESS holding the raw image, plus the sections and symbols that describe it.
#ifndef IMAGE_ELF_WRAPPER_H
#define IMAGE_ELF_WRAPPER_H

#include <cstdint>
#include <span>
#include <vector>

// File offset of the segment, and so of the raw image's first byte.
constexpr uint32_t IMAGE_SEGMENT_OFFSET = 0x1000;

// Returns the whole image file. Throws std::invalid_argument for a raw image of 0 bytes or one
// above MAX_KERNEL_SIZE: startup copies the image upward from LOAD_ADDRESS to RUN_ADDRESS, which
// only works while the source ends at or below the destination (the copy runs up to the next
// 32-byte boundary, which a size up to MAX_KERNEL_SIZE never passes).
std::vector<uint8_t> wrap_loader_image(std::span<const uint8_t> raw);

#endif
