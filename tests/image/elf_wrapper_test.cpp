// The image file as wrap_loader_image writes it, read back field by field.
#include "layout/constants.h"
#include "image/elf_reader.h"
#include "image/elf_wrapper.h"
#include "tests/support/tool_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

constexpr uint32_t WORKED_EXAMPLE_SIZE = 0x4CC146;

// The length is given because a view made from the bare literal would stop at the leading NUL. It
// counts 1 + 8 + 24 + 25 + 23 = 81 bytes, so the names start at 0x01, 0x09, 0x21 and 0x3A, the
// values expected in the symbols.
constexpr std::string_view STRTAB_BYTES{
    "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0", 81};
// Here 1 + 8 + 8 + 10 + 6 = 33 bytes; .text is last, at 0x1B, although its section comes first.
constexpr std::string_view SHSTRTAB_BYTES{"\0.symtab\0.strtab\0.shstrtab\0.text\0", 33};

// True for an empty span, as when a raw image of 4 bytes needs no fill.
bool all_zero(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string_view as_text(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct WrapCase {
    uint32_t raw_size;
    uint32_t fill_before_symtab; // zero bytes between the raw image and .symtab
};

class WrappedImage : public ::testing::TestWithParam<WrapCase> {
protected:
    void SetUp() override
    {
        raw = patterned_bytes(GetParam().raw_size);
        file = wrap_loader_image(raw);
        elf = std::make_unique<ElfFile>(file);
        // The fill comes from the test's table, not from a rounding formula that could repeat the
        // writer's mistake. A raw image of 5 bytes with 3 of fill puts .symtab at 0x1008.
        symtab_offset = 0x1000 + GetParam().raw_size + GetParam().fill_before_symtab;
    }

    std::vector<uint8_t> raw;
    std::vector<uint8_t> file;
    std::unique_ptr<ElfFile> elf;
    uint32_t symtab_offset = 0;
};

TEST_P(WrappedImage, ElfHeaderGivesTheFixedFieldsAndTheSectionTableOffset)
{
    const ElfHeader& h = elf->header();
    const std::array<uint8_t, 16> ident = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(h.ident, ident);
    EXPECT_EQ(h.type, 2);
    EXPECT_EQ(h.machine, 8);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.entry, LOAD_ADDRESS);
    EXPECT_EQ(h.phoff, 0x34u);
    // 212 = 96 bytes of symbols + 81 of .strtab + 33 of .shstrtab + 2 of fill, which brings the
    // table to a multiple of 4.
    EXPECT_EQ(h.shoff, symtab_offset + 212);
    EXPECT_EQ(h.flags, 0u);
    EXPECT_EQ(h.ehsize, 52);
    EXPECT_EQ(h.phentsize, 32);
    EXPECT_EQ(h.phnum, 1);
    EXPECT_EQ(h.shentsize, 40);
    EXPECT_EQ(h.shnum, 5);
    EXPECT_EQ(h.shstrndx, 4);
}

TEST_P(WrappedImage, OneLoadSegmentHoldsTheRawImageAtTheLoadAddress)
{
    ASSERT_EQ(elf->program_headers().size(), 1u);
    const ElfProgramHeader& p = elf->program_headers()[0];
    EXPECT_EQ(p.type, 1u);
    EXPECT_EQ(p.offset, 0x1000u);
    EXPECT_EQ(p.vaddr, LOAD_ADDRESS);
    EXPECT_EQ(p.paddr, LOAD_ADDRESS);
    EXPECT_EQ(p.filesz, GetParam().raw_size);
    EXPECT_EQ(p.memsz, GetParam().raw_size);
    EXPECT_EQ(p.flags, 5u);
    EXPECT_EQ(p.align, 0x1000u);

    auto segment = elf->segment_bytes(p);
    EXPECT_TRUE(std::equal(segment.begin(), segment.end(), raw.begin(), raw.end()));
}

// The less obvious values: flags 6 on .text mean allocated and executable; .symtab links to
// section 3, its string table, and its info 2 is the index of the first global symbol, as the null
// and section symbols before it are local. Its size 0x60 is six entries of 0x10, and 0xB1 is 0x60
// + 0x51.
TEST_P(WrappedImage, SectionHeadersFollowTheTable)
{
    const uint32_t size = GetParam().raw_size;
    // name, type, flags, addr, offset, size, link, info, addralign, entsize
    const ElfSectionHeader expected[5] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x1B, 1, 6, LOAD_ADDRESS, 0x1000, size, 0, 0, 1, 0},
        {0x01, 2, 0, 0, symtab_offset, 0x60, 3, 2, 4, 0x10},
        {0x09, 3, 0, 0, symtab_offset + 0x60, 0x51, 0, 0, 1, 0},
        {0x11, 3, 0, 0, symtab_offset + 0xB1, 0x21, 0, 0, 1, 0},
    };
    const char* names[5] = {"", ".text", ".symtab", ".strtab", ".shstrtab"};
    ASSERT_EQ(elf->section_headers().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const ElfSectionHeader& s = elf->section_headers()[i];
        const ElfSectionHeader& e = expected[i];
        EXPECT_EQ(elf->section_name(s), names[i]);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(s.flags, e.flags);
        EXPECT_EQ(s.addr, e.addr);
        EXPECT_EQ(s.offset, e.offset);
        EXPECT_EQ(s.size, e.size);
        EXPECT_EQ(s.link, e.link);
        EXPECT_EQ(s.info, e.info);
        EXPECT_EQ(s.addralign, e.addralign);
        EXPECT_EQ(s.entsize, e.entsize);
    }
}

TEST_P(WrappedImage, SymbolsNameTheSegmentAndItsSize)
{
    const uint32_t size = GetParam().raw_size;
    struct Expected {
        uint32_t name;
        const char* text;
        uint32_t value;
        uint8_t info;
        uint16_t shndx;
    };
    // Info 0x10 is a global symbol without a type, 0x03 a local section symbol. The size symbol
    // has index 0xFFF1, absolute, because its value is a number and not an address in .text.
    const Expected expected[6] = {
        {0x00, "", 0, 0x00, 0},
        {0x00, "", LOAD_ADDRESS, 0x03, 1},
        {0x01, "startup", LOAD_ADDRESS, 0x10, 1},
        {0x09, "_binary_loader_bin_size", size, 0x10, 0xFFF1},
        {0x21, "_binary_loader_bin_start", LOAD_ADDRESS, 0x10, 1},
        {0x3A, "_binary_loader_bin_end", LOAD_ADDRESS + size, 0x10, 1},
    };
    const std::vector<ElfSymbol> symbols = elf->symbols();
    ASSERT_EQ(symbols.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(symbols[i].name, expected[i].name);
        EXPECT_EQ(elf->symbol_name(symbols[i]), expected[i].text);
        EXPECT_EQ(symbols[i].value, expected[i].value);
        EXPECT_EQ(symbols[i].size, 0u);
        EXPECT_EQ(symbols[i].info, expected[i].info);
        EXPECT_EQ(symbols[i].other, 0);
        EXPECT_EQ(symbols[i].shndx, expected[i].shndx);
    }
    EXPECT_EQ(symbols[5].value - symbols[4].value, symbols[3].value);
}

TEST_P(WrappedImage, FileIsTheRawImageBetweenZeroFillsAndTheTables)
{
    const uint32_t size = GetParam().raw_size;
    const std::span<const uint8_t> bytes(file);
    // 412 = 212 + 5 section headers of 40 bytes. This must hold before the subspans below, which
    // do no bounds checks of their own.
    ASSERT_EQ(file.size(), symtab_offset + 412);

    // The ELF header (52 bytes) and one program header (32) end at 0x54.
    EXPECT_TRUE(all_zero(bytes.subspan(0x54, 0x1000 - 0x54)));
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), bytes.begin() + 0x1000));
    EXPECT_TRUE(all_zero(bytes.subspan(0x1000 + size, GetParam().fill_before_symtab)));
    EXPECT_EQ(as_text(bytes.subspan(symtab_offset + 96, 81)), STRTAB_BYTES);
    EXPECT_EQ(as_text(bytes.subspan(symtab_offset + 177, 33)), SHSTRTAB_BYTES);
    EXPECT_TRUE(all_zero(bytes.subspan(symtab_offset + 210, 2)));
    EXPECT_EQ(elf->header().shoff + 5 * 40, file.size());
}

// Sizes 1 to 4 cover each remainder modulo 4, and 5 starts the cycle again. The worked example
// leaves remainder 2, so it needs 2 bytes of fill.
INSTANTIATE_TEST_SUITE_P(RawImageSizes, WrappedImage,
                         ::testing::Values(WrapCase{1, 3}, WrapCase{2, 2}, WrapCase{3, 1},
                                           WrapCase{4, 0}, WrapCase{5, 3},
                                           WrapCase{WORKED_EXAMPLE_SIZE, 2}),
                         [](const auto& info) {
                             return "size_" + std::to_string(info.param.raw_size);
                         });

// Traced: 0x1000 + 0x4CC146 + 2 puts .symtab at 0x4CD148; adding 0x60 and then 0x51 gives the
// string tables, and 0x21 + 2 more the section headers at 0x4CD21C. Their 200 bytes end the file
// at 0x4CD2E4.
TEST(WrappedImageWorkedExample, OffsetsAndEndSymbolAreThoseOfThisBuild)
{
    const std::vector<uint8_t> file = wrap_loader_image(patterned_bytes(WORKED_EXAMPLE_SIZE));
    const ElfFile elf(file);
    EXPECT_EQ(elf.header().shoff, 0x4CD21Cu);
    EXPECT_EQ(elf.section_headers()[2].offset, 0x4CD148u);
    EXPECT_EQ(elf.section_headers()[3].offset, 0x4CD1A8u);
    EXPECT_EQ(elf.section_headers()[4].offset, 0x4CD1F9u);
    EXPECT_EQ(file.size(), 0x4CD2E4u);
    EXPECT_EQ(elf.symbols()[5].value, 0x8052C146u);

    // The two headers byte for byte, independent of any reader's byte order.
    const uint8_t headers[0x54] = {
        0x7F, 0x45, 0x4C, 0x46, 0x01, 0x02, 0x01, 0x00, // 0x00: ident
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, // 0x10: type, machine, version
        0x80, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, // 0x18: entry, phoff
        0x00, 0x4C, 0xD2, 0x1C, 0x00, 0x00, 0x00, 0x00, // 0x20: shoff, flags
        0x00, 0x34, 0x00, 0x20, 0x00, 0x01, 0x00, 0x28, // 0x28: ehsize, phentsize, phnum, shentsize
        0x00, 0x05, 0x00, 0x04,                         // 0x30: shnum, shstrndx
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, // 0x34: type, offset
        0x80, 0x06, 0x00, 0x00, 0x80, 0x06, 0x00, 0x00, // 0x3C: vaddr, paddr
        0x00, 0x4C, 0xC1, 0x46, 0x00, 0x4C, 0xC1, 0x46, // 0x44: filesz, memsz
        0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x10, 0x00, // 0x4C: flags, align
    };
    EXPECT_TRUE(std::equal(std::begin(headers), std::end(headers), file.begin()));

    // A symbol with every kind of field: _binary_loader_bin_size, absolute.
    const uint8_t size_symbol[16] = {0x00, 0x00, 0x00, 0x09, 0x00, 0x4C, 0xC1, 0x46,
                                     0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xFF, 0xF1};
    EXPECT_TRUE(std::equal(std::begin(size_symbol), std::end(size_symbol),
                           file.begin() + 0x4CD148 + 3 * 16));
}

// The limit equals the distance from LOAD_ADDRESS to RUN_ADDRESS, 0x81800000 - 0x80060000 =
// 0x17A0000, so the largest image ends just where its copy begins. It is a multiple of 4, hence no
// fill in the expected file size.
TEST(WrappedImageLimits, RefusesAnEmptyImageAndOneItsCopyWouldOverlap)
{
    EXPECT_THROW(wrap_loader_image({}), std::invalid_argument);
    EXPECT_THROW(wrap_loader_image(std::vector<uint8_t>(MAX_KERNEL_SIZE + 1, 0x11)),
                 std::invalid_argument);

    const std::vector<uint8_t> file =
        wrap_loader_image(std::vector<uint8_t>(MAX_KERNEL_SIZE, 0x11));
    const ElfFile elf(file);
    EXPECT_EQ(elf.program_headers()[0].filesz, MAX_KERNEL_SIZE);
    EXPECT_EQ(file.size(), 0x1000 + MAX_KERNEL_SIZE + 412);
}

} // namespace
