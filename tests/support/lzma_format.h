// The pieces of the .lzma format that the tests build streams from.
#pragma once

#include <stdint.h>

#include <span>
#include <string>
#include <vector>

namespace decode_test {

struct Properties {
    uint32_t lc, lp, pb;
};

constexpr uint8_t properties_byte(Properties p)
{
    return static_cast<uint8_t>((p.pb * 5 + p.lp) * 9 + p.lc);
}

std::string to_string(Properties p);

// The .lzma format's mark for a stream that does not state its size.
constexpr uint64_t UNKNOWN_SIZE = ~uint64_t{0};

// A .lzma header: the properties byte as it is (one that the loader refuses, too), the dictionary
// size and the size field, little-endian.
std::vector<uint8_t> lzma_header(uint8_t properties, uint64_t size_field,
                                 uint32_t dictionary_size = 8u << 20);

// A whole .lzma file: properties byte, dictionary size and size field (little-endian), then the
// range-coded data.
std::vector<uint8_t> lzma_file(Properties p, uint32_t dictionary_size, uint64_t size_field,
                               std::span<const uint8_t> range_coded);

constexpr size_t LZMA_HEADER_SIZE = 13;

} // namespace decode_test
