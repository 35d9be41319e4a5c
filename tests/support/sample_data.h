// Data to compress: real files and made-up bytes of known character.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <string>
#include <vector>

namespace decode_test {

std::vector<uint8_t> read_file(const std::string& path);

// The first `max_size` bytes of a big-endian MIPS shared library from the cross toolchain: real
// code and data of the kind the loader carries.
std::vector<uint8_t> mips_library(std::size_t max_size);

// Text-like bytes: words from a small vocabulary, so matches at many distances and lengths.
std::vector<uint8_t> text_like(std::size_t size, uint32_t seed);

// Bytes without structure: almost every symbol a literal.
std::vector<uint8_t> random_bytes(std::size_t size, uint32_t seed);

} // namespace decode_test
