// The ELF32 records and values that the image file uses, as the ELF standard numbers them.
#ifndef IMAGE_ELF_FORMAT_H
#define IMAGE_ELF_FORMAT_H

#include <cstdint>

namespace elf {

// Sizes of the records as stored in the file, not of any C++ struct.
constexpr uint32_t ELF_HEADER_SIZE = 52;
constexpr uint32_t PROGRAM_HEADER_SIZE = 32;
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t SYMBOL_SIZE = 16;

constexpr uint8_t ELFCLASS32 = 1;
constexpr uint8_t ELFDATA2MSB = 2;
constexpr uint8_t EV_CURRENT = 1;
constexpr uint8_t ELFOSABI_SYSV = 0;

constexpr uint16_t ET_EXEC = 2;
constexpr uint16_t EM_MIPS = 8;

constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t PF_X = 1;
constexpr uint32_t PF_R = 4;

constexpr uint32_t SHT_NULL = 0;
constexpr uint32_t SHT_PROGBITS = 1;
constexpr uint32_t SHT_SYMTAB = 2;
constexpr uint32_t SHT_STRTAB = 3;
// Such a section has a size in memory but takes up no bytes in the file.
constexpr uint32_t SHT_NOBITS = 8;
constexpr uint32_t SHF_ALLOC = 2;
constexpr uint32_t SHF_EXECINSTR = 4;

constexpr uint16_t SHN_UNDEF = 0;
// A reserved value and not an index into the section header table: the symbol's value is absolute.
constexpr uint16_t SHN_ABS = 0xFFF1;

constexpr uint8_t STB_LOCAL = 0;
constexpr uint8_t STB_GLOBAL = 1;
constexpr uint8_t STT_NOTYPE = 0;
constexpr uint8_t STT_SECTION = 3;

// The binding fills the upper four bits and the type the lower four: STB_GLOBAL with STT_NOTYPE
// gives 0x10, STB_LOCAL with STT_SECTION gives 0x03.
constexpr uint8_t symbol_info(uint8_t binding, uint8_t type)
{
    return static_cast<uint8_t>(binding << 4 | type);
}

} // namespace elf

#endif
