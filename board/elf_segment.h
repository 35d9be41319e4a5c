#pragma once

// The one loadable segment of an ELF32 big-endian MIPS executable: all the board needs of the
// boot image file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace board {

struct LoadSegment {
    uint32_t virtual_address = 0;
    uint32_t memory_size = 0;
    std::vector<uint8_t> bytes; // the file's part; zeros follow it up to memory_size
};

// Throws BoardError, naming `name`, unless the file is a well-formed ELF32 big-endian file
// (image/elf_reader.h), EM_MIPS, with exactly one PT_LOAD.
LoadSegment read_load_segment(std::span<const uint8_t> file, const std::string& name);

std::vector<uint8_t> read_file(const std::string& path);

} // namespace board
