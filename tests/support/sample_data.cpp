/*
 * Supplies test input, either read whole from a file or generated from a seed. The generators
 * return exactly the requested size, while the library sample may be shorter if its file is.
 */
#include "tests/support/sample_data.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace decode_test {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> mips_library(std::size_t max_size)
{
    // Throws if the cross toolchain's library is not installed, as read_file does for any file it
    // cannot open.
    std::vector<uint8_t> bytes = read_file("/usr/mips-linux-gnu/lib/ld.so.1");
    if (bytes.size() > max_size)
        bytes.resize(max_size);
    return bytes;
}

std::vector<uint8_t> text_like(std::size_t size, uint32_t seed)
{
    static const char* const words[] = {"the ",  "kernel ", "loader ", "decodes ", "stream ",
                                        "into ", "RAM ",    "at ",     "boot ",    "\n",
                                        "MIPS ", "cache ",  "line ",   "0x80060000 "};
    std::mt19937 rng(seed);
    // The standard fixes mt19937's sequence but not this mapping, so one seed can give different
    // text with another standard library.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::vector<uint8_t> out;
    // The size is tested within a word too, so the last word may be cut short.
    while (out.size() < size)
        for (const char* c = words[pick(rng)]; *c != 0 && out.size() < size; ++c)
            out.push_back(static_cast<uint8_t>(*c));
    return out;
}

std::vector<uint8_t> random_bytes(std::size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

} // namespace decode_test
