// The ELF reader refuses a damaged file with a reason instead of reading past its end.
#include "image/elf_reader.h"
#include "image/elf_wrapper.h"
#include "tests/support/tool_process.h"

#include <gtest/gtest.h>

namespace {

// An image file around an 8-byte raw image: .symtab at 0x1008, .strtab 0x1068, .shstrtab 0x10B9,
// section headers from 0x10DC, 0x11A4 bytes in all.
std::vector<uint8_t> valid_file()
{
    return wrap_loader_image(patterned_bytes(8));
}

void put_u16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    put_u16(bytes, offset, static_cast<uint16_t>(value >> 16));
    put_u16(bytes, offset + 2, static_cast<uint16_t>(value));
}

constexpr size_t STRTAB_HEADER = 0x10DC + 3 * 40;
constexpr size_t SH_OFFSET = 16; // sh_offset within a section header
constexpr size_t SH_SIZE = 20;

struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>& file);
    const char* reason;
};

const Damage DAMAGES[] = {
    {"shorter_than_a_header", [](std::vector<uint8_t>& f) { f.resize(51); },
     "shorter than an ELF header"},
    {"no_magic", [](std::vector<uint8_t>& f) { f[1] = 'e'; }, "no ELF magic number"},
    {"elf64", [](std::vector<uint8_t>& f) { f[4] = 2; }, "not a 32-bit ELF file"},
    {"little_endian", [](std::vector<uint8_t>& f) { f[5] = 1; }, "not a big-endian ELF file"},
    {"program_header_size", [](std::vector<uint8_t>& f) { put_u16(f, 0x2A, 0x30); },
     "program header size is not 32"},
    {"program_headers_outside", [](std::vector<uint8_t>& f) { put_u32(f, 0x1C, 0xFFFFFFF0); },
     "program header table lies outside the file"},
    {"section_headers_cut_short", [](std::vector<uint8_t>& f) { f.pop_back(); },
     "section header table lies outside the file"},
    {"name_table_index", [](std::vector<uint8_t>& f) { put_u16(f, 0x32, 5); },
     "section name table index beyond the section header table"},
    {"segment_outside", [](std::vector<uint8_t>& f) { put_u32(f, 0x44, 0x11A4); },
     "a segment lies outside the file"},
    // .strtab one byte longer than the rest of the file.
    {"section_outside",
     [](std::vector<uint8_t>& f) { put_u32(f, STRTAB_HEADER + SH_SIZE, 0x11A4 - 0x1068 + 1); },
     "a section lies outside the file"},
    // An offset and size whose 32-bit sum wraps to a place inside the file.
    {"section_offset_wraps",
     [](std::vector<uint8_t>& f) {
         put_u32(f, STRTAB_HEADER + SH_OFFSET, 0xFFFFFFFF);
         put_u32(f, STRTAB_HEADER + SH_SIZE, 2);
     },
     "a section lies outside the file"},
};

class DamagedElf : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedElf, IsRefusedWithItsReason)
{
    std::vector<uint8_t> file = valid_file();
    GetParam().apply(file);
    try {
        ElfFile elf(file);
        FAIL() << "read without complaint";
    } catch (const ElfError& error) {
        EXPECT_STREQ(error.what(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedElf, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ElfReaderNames, NameWithoutItsNulIsRefused)
{
    std::vector<uint8_t> file = valid_file();
    file[0x1068 + 80] = 'x'; // the NUL behind _binary_loader_bin_end, the last name of .strtab
    const ElfFile elf(file);
    const std::vector<ElfSymbol> symbols = elf.symbols();
    ASSERT_EQ(symbols.size(), 6u);
    EXPECT_EQ(elf.symbol_name(symbols[4]), "_binary_loader_bin_start");
    EXPECT_THROW(elf.symbol_name(symbols[5]), ElfError);
}

TEST(ElfReaderNames, FindsSectionsByName)
{
    const ElfFile elf(valid_file());
    EXPECT_EQ(elf.section_index(".text"), 1u);
    EXPECT_EQ(elf.section_index(".shstrtab"), 4u);
    EXPECT_THROW(elf.section_index(".data"), ElfError);
}

} // namespace
