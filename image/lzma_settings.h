// The stream's fixed properties, the same whichever encoder writes the range-coded data.
#ifndef IMAGE_LZMA_SETTINGS_H
#define IMAGE_LZMA_SETTINGS_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t LITERAL_CONTEXT_BITS = 1;
constexpr uint32_t LITERAL_POSITION_BITS = 2;
constexpr uint32_t POSITION_BITS = 2;
constexpr uint32_t DICTIONARY_SIZE = 8u << 20;
constexpr size_t STREAM_HEADER_SIZE = 13;

// The properties byte: (pb * 5 + lp) * 9 + lc.
constexpr uint8_t PROPERTIES_BYTE =
    static_cast<uint8_t>((POSITION_BITS * 5 + LITERAL_POSITION_BITS) * 9 + LITERAL_CONTEXT_BITS);
static_assert(PROPERTIES_BYTE == 0x6D);

#endif
