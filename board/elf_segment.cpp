/*
 * Reads an ELF file into memory and extracts its single loadable segment. read_load_segment checks
 * the identification bytes first, because the later fields can be read only once the class and
 * byte order are known, then walks the program headers through a bounds-checked reader. Every
 * rejection is a BoardError that begins with the name passed in.
 */
#include "board/elf_segment.h"

#include "board/error.h"

#include <fstream>
#include <iterator>

namespace board {
namespace {

constexpr uint8_t ELFCLASS32 = 1;
constexpr uint8_t ELFDATA2MSB = 2;
constexpr uint16_t EM_MIPS = 8;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t ELF_HEADER_SIZE = 52;
constexpr uint32_t PROGRAM_HEADER_SIZE = 32;

// Fields are read byte by byte in the file's (big-endian) order.
class BigEndianReader {
public:
    BigEndianReader(std::span<const uint8_t> file, const std::string& name) : file_(file), name_(name) { }

    uint16_t half(uint64_t offset) const { return static_cast<uint16_t>(read(offset, 2)); }
    uint32_t word(uint64_t offset) const { return static_cast<uint32_t>(read(offset, 4)); }

private:
    uint64_t read(uint64_t offset, unsigned size) const
    {
        // Offsets are 64 bits wide, so a large header offset from the file fails this test instead
        // of wrapping round to a small one.
        if (offset + size > file_.size())
            throw BoardError(name_ + ": truncated ELF file");
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value = value << 8 | file_[offset + i];
        return value;
    }

    std::span<const uint8_t> file_;
    // A reference, so the reader must not outlive the caller's string.
    const std::string& name_;
};

} // namespace

LoadSegment read_load_segment(std::span<const uint8_t> file, const std::string& name)
{
    if (file.size() < 4 || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F')
        throw BoardError(name + ": not an ELF file");
    if (file.size() < ELF_HEADER_SIZE)
        throw BoardError(name + ": truncated ELF header");
    if (file[4] != ELFCLASS32)
        throw BoardError(name + ": not a 32-bit ELF file");
    if (file[5] != ELFDATA2MSB)
        throw BoardError(name + ": not a big-endian ELF file");
    const BigEndianReader reader(file, name);
    if (reader.half(18) != EM_MIPS)
        throw BoardError(name + ": not a MIPS ELF file (e_machine " + std::to_string(reader.half(18)) + ")");

    const uint32_t phoff = reader.word(28);
    const uint16_t phentsize = reader.half(42);
    const uint16_t phnum = reader.half(44);
    // Entries may be larger than 32 bytes, as the walk below steps by phentsize. A file without
    // entries passes here and is rejected below for having 0 loadable segments.
    if (phnum != 0 && phentsize < PROGRAM_HEADER_SIZE)
        throw BoardError(name + ": program header entries too small");

    std::vector<uint64_t> loads;
    for (uint16_t i = 0; i < phnum; ++i) {
        // Widened before multiplying, so that the sum with phoff stays exact.
        const uint64_t header = phoff + uint64_t{i} * phentsize;
        if (reader.word(header) == PT_LOAD)
            loads.push_back(header);
    }
    if (loads.size() != 1)
        throw BoardError(name + ": " + std::to_string(loads.size())
            + " loadable segments (PT_LOAD), the board loads exactly one");

    const uint64_t header = loads.front();
    const uint32_t offset = reader.word(header + 4);
    const uint32_t vaddr = reader.word(header + 8);
    const uint32_t filesz = reader.word(header + 16);
    const uint32_t memsz = reader.word(header + 20);
    // In 32 bits an offset of 0xfffffff0 plus a size of 0x20 would wrap to 0x10 and pass; in 64
    // bits it is 0x100000010.
    if (uint64_t{offset} + filesz > file.size())
        throw BoardError(name + ": the loadable segment runs past the end of the file");
    // Board::load_elf subtracts the file size from the memory size to get the length of the zero
    // tail, which relies on this order.
    if (memsz < filesz)
        throw BoardError(name + ": the loadable segment's memory size is below its file size");
    if (memsz == 0)
        throw BoardError(name + ": the loadable segment is empty");

    LoadSegment segment;
    segment.virtual_address = vaddr;
    segment.memory_size = memsz;
    // Only the file's part is copied; filesz may be 0, which leaves bytes empty and the whole
    // segment zero.
    segment.bytes.assign(file.begin() + offset, file.begin() + offset + filesz);
    return segment;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BoardError(path + ": cannot open");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw BoardError(path + ": read error");
    return bytes;
}

} // namespace board
