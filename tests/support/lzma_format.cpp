/*
 * Builds .lzma headers and files with shifts and appends, so the bytes do not depend on the host's
 * byte order; lzma_file puts the header in front of the range-coded data.
 */
#include "tests/support/lzma_format.h"

namespace decode_test {

std::string to_string(Properties p)
{
    return "lc " + std::to_string(p.lc) + " lp " + std::to_string(p.lp) + " pb " +
           std::to_string(p.pb);
}

std::vector<uint8_t> lzma_header(uint8_t properties, uint64_t size_field, uint32_t dictionary_size)
{
    std::vector<uint8_t> header{properties};
    // Lowest byte first: 0x00800000 becomes 00 00 80 00.
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<uint8_t>(dictionary_size >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<uint8_t>(size_field >> (8 * i)));
    return header;
}

std::vector<uint8_t> lzma_file(Properties p, uint32_t dictionary_size, uint64_t size_field,
                               std::span<const uint8_t> range_coded)
{
    std::vector<uint8_t> file = lzma_header(properties_byte(p), size_field, dictionary_size);
    file.insert(file.end(), range_coded.begin(), range_coded.end());
    return file;
}

} // namespace decode_test
