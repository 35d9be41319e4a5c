#include "tests/support/lzma_format.h"

namespace decode_test {

std::string to_string(Properties p)
{
    return "lc " + std::to_string(p.lc) + " lp " + std::to_string(p.lp) + " pb " +
           std::to_string(p.pb);
}

std::vector<uint8_t> lzma_file(Properties p, uint32_t dictionary_size, uint64_t size_field,
                               std::span<const uint8_t> range_coded)
{
    std::vector<uint8_t> file{properties_byte(p)};
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(dictionary_size >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        file.push_back(static_cast<uint8_t>(size_field >> (8 * i)));
    file.insert(file.end(), range_coded.begin(), range_coded.end());
    return file;
}

} // namespace decode_test
