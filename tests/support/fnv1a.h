#pragma once

// 32-bit FNV-1a, the checksum the sample kernel prints of its own image.

#include <cstdint>
#include <span>

namespace board {

constexpr uint32_t FNV1A_OFFSET_BASIS = 0x811C9DC5;
constexpr uint32_t FNV1A_PRIME = 0x01000193;

constexpr uint32_t fnv1a_32(std::span<const uint8_t> bytes)
{
    uint32_t hash = FNV1A_OFFSET_BASIS;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= FNV1A_PRIME;
    }
    return hash;
}

} // namespace board
