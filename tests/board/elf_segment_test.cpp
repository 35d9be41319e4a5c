// The board loads any ELF32 big-endian MIPS file with exactly one PT_LOAD, and refuses the rest
// with a message that names the file.

#include "board/elf_segment.h"
#include "board/error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using board::BoardError;
using board::read_load_segment;

constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t PT_NOTE = 4;
// The size of an ELF32 file header, so the program headers start directly behind it.
constexpr size_t PHOFF = 52;

// Most significant byte first, as the file is big-endian: put16(f, 18, 40) stores 00 28. Nothing
// grows the vector, so at + 1 must already lie inside it.
void put16(std::vector<uint8_t>& f, size_t at, uint16_t v)
{
    f[at] = v >> 8;
    f[at + 1] = v & 0xFF;
}

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so 0x80060000 is stored as 80 06 00 00.
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A file with a PT_NOTE header, then a PT_LOAD of 8 bytes (filesz) / 16 (memsz) at offset 0x80.
std::vector<uint8_t> good_elf()
{
    // The file is 0x80 + 8 bytes long and ends exactly with the segment's data, so one more byte
    // of file size is already too many. The two headers end at 52 + 2 * 32 = 116, below the data
    // at 128.
    std::vector<uint8_t> f(0x88, 0);
    // After the magic come class 1 (32-bit), data encoding 2 (big-endian) and version 1. The cases
    // below alter the bytes at 4 and 5.
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1};
    std::copy(std::begin(ident), std::end(ident), f.begin());
    put16(f, 16, 2); // ET_EXEC
    put16(f, 18, 8); // EM_MIPS
    put32(f, 24, 0x80060000);
    put32(f, 28, PHOFF);
    put16(f, 42, 32);
    put16(f, 44, 2);
    put32(f, PHOFF, PT_NOTE);
    const size_t load = PHOFF + 32;
    put32(f, load, PT_LOAD);
    put32(f, load + 4, 0x80);
    put32(f, load + 8, 0x80060000);
    put32(f, load + 16, 8);
    put32(f, load + 20, 16);
    for (int i = 0; i < 8; ++i)
        f[0x80 + i] = static_cast<uint8_t>(0xA0 + i);
    return f;
}

TEST(ElfSegment, ReadsTheOneLoadableSegment)
{
    const board::LoadSegment segment = read_load_segment(good_elf(), "good.elf");
    EXPECT_EQ(segment.virtual_address, 0x80060000u);
    EXPECT_EQ(segment.memory_size, 16u);
    // Just the 8 bytes stored in the file; the other 8 of the memory size do not appear here.
    EXPECT_EQ(segment.bytes, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
}

struct BadFile {
    const char* name;
    // Edits a fresh good file in place, so each refusal comes from that one change.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
};

class ElfSegmentRefuses : public testing::TestWithParam<BadFile> { };

TEST_P(ElfSegmentRefuses, NamesTheFileAndTheProblem)
{
    std::vector<uint8_t> file = good_elf();
    GetParam().damage(file);
    try {
        read_load_segment(file, "image.elf");
        FAIL() << "accepted";
    } catch (const BoardError& error) {
        const std::string message = error.what();
        // rfind with position 0 can match at the start alone, which makes this a "starts with"
        // check.
        EXPECT_EQ(message.rfind("image.elf: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    }
}

// The sizes follow from good_elf()'s 136 bytes: a file size of 9 at offset 128 ends at 137, five
// headers of 32 bytes from 52 end at 212, and 40 bytes cannot hold the 52-byte file header. The
// load counts change by retyping one of the two headers, to a note for none and to a load for two.
INSTANTIATE_TEST_SUITE_P(Cases, ElfSegmentRefuses,
    testing::Values(BadFile{"empty", [](auto& f) { f.clear(); }, "not an ELF file"},
        BadFile{"raw", [](auto& f) { f[0] = 0x3C; }, "not an ELF file"},
        BadFile{"elf64", [](auto& f) { f[4] = 2; }, "not a 32-bit ELF file"},
        BadFile{"little_endian", [](auto& f) { f[5] = 1; }, "not a big-endian ELF file"},
        BadFile{"arm", [](auto& f) { put16(f, 18, 40); }, "not a MIPS ELF file"},
        BadFile{"no_load", [](auto& f) { put32(f, PHOFF + 32, PT_NOTE); }, "0 loadable segments"},
        BadFile{"two_loads", [](auto& f) { put32(f, PHOFF, PT_LOAD); }, "2 loadable segments"},
        BadFile{
            "segment_past_end", [](auto& f) { put32(f, PHOFF + 32 + 16, 9); }, "past the end of the file"},
        BadFile{"headers_past_end", [](auto& f) { put16(f, 44, 5); }, "truncated"},
        BadFile{"truncated_header", [](auto& f) { f.resize(40); }, "truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
