/*
 * Builds a big-endian MIPS ELF32 executable in memory around a raw image. layout_for first derives
 * all offsets from the raw size; the write functions then append the parts strictly in file order,
 * since the headers at the front already state where the later parts will be. zeros_up_to ties the
 * two together: it pads to a planned offset and throws if the output has already passed it. Name
 * offsets and table sizes are constants checked at compile time, so a changed string table fails
 * to build until they are updated.
 */
#include "image/elf_wrapper.h"

#include "layout/constants.h"
#include "image/elf_format.h"
#include "image/file_io.h"

#include <stdexcept>
#include <string_view>

namespace {

using namespace elf;

// Each table is a leading NUL and then its names, each with its NUL; sizeof counts the last NUL.
constexpr char STRTAB[] = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                          "_binary_loader_bin_end";
// A name that began with a digit from 0 to 7 would be read as part of the \0 escape before it and
// would need a split literal.
constexpr char SHSTRTAB[] = "\0.symtab\0.strtab\0.shstrtab\0.text";
constexpr uint32_t STRTAB_SIZE = sizeof STRTAB;
constexpr uint32_t SHSTRTAB_SIZE = sizeof SHSTRTAB;
// 1 + 8 + 24 + 25 + 23 = 81 and 1 + 8 + 8 + 10 + 6 = 33: the leading NUL, then each name with its
// own.
static_assert(STRTAB_SIZE == 81 && SHSTRTAB_SIZE == 33);

// The view ends at the next NUL, so the whole name must match: offset 0x02 in STRTAB gives
// "tartup" and is refused.
constexpr bool name_at(const char* table, uint32_t offset, std::string_view name)
{
    return std::string_view(table + offset) == name;
}

// Each offset is the previous one plus that name's length and NUL: 0x01 + 8 = 0x09, 0x09 + 24 =
// 0x21, 0x21 + 25 = 0x3A.
constexpr uint32_t NAME_STARTUP = 0x01;
constexpr uint32_t NAME_BIN_SIZE = 0x09;
constexpr uint32_t NAME_BIN_START = 0x21;
constexpr uint32_t NAME_BIN_END = 0x3A;
static_assert(name_at(STRTAB, NAME_STARTUP, "startup"));
static_assert(name_at(STRTAB, NAME_BIN_SIZE, "_binary_loader_bin_size"));
static_assert(name_at(STRTAB, NAME_BIN_START, "_binary_loader_bin_start"));
static_assert(name_at(STRTAB, NAME_BIN_END, "_binary_loader_bin_end"));

constexpr uint32_t NAME_SYMTAB = 0x01;
constexpr uint32_t NAME_STRTAB = 0x09;
constexpr uint32_t NAME_SHSTRTAB = 0x11;
constexpr uint32_t NAME_TEXT = 0x1B;
static_assert(name_at(SHSTRTAB, NAME_SYMTAB, ".symtab"));
static_assert(name_at(SHSTRTAB, NAME_STRTAB, ".strtab"));
static_assert(name_at(SHSTRTAB, NAME_SHSTRTAB, ".shstrtab"));
static_assert(name_at(SHSTRTAB, NAME_TEXT, ".text"));

// The section indices that other fields refer to; the table's order is null, .text, .symtab,
// .strtab, .shstrtab.
constexpr uint16_t SECTION_TEXT = 1;
constexpr uint16_t SECTION_STRTAB = 3;
constexpr uint16_t SECTION_SHSTRTAB = 4;
// Counts the null section as well.
constexpr uint16_t SECTION_COUNT = 5;

// Must equal the number of write_symbol calls in write_symbols, as the offsets of all later tables
// depend on it.
constexpr uint32_t SYMBOL_COUNT = 6;
// ELF wants local symbols first and the index of the first non-local one in the table's sh_info.
// Entries 0 and 1 are local here, so another local symbol would raise this to 3.
constexpr uint32_t FIRST_GLOBAL_SYMBOL = 2;
constexpr uint32_t SYMTAB_SIZE = SYMBOL_COUNT * SYMBOL_SIZE;

constexpr uint32_t round_up_4(uint32_t value)
{
    // 0x1005 becomes 0x1008, and 0x1008 stays as it is.
    return (value + 3) & ~uint32_t{3};
}

// Appends fields most significant byte first, whatever the host's byte order.
class BigEndianWriter {
public:
    // Keeps a reference to the caller's vector, which must start empty: its size serves as the
    // current file offset.
    explicit BigEndianWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t value) { out_.push_back(value); }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value >> 8));
        u8(static_cast<uint8_t>(value));
    }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value >> 16));
        u16(static_cast<uint16_t>(value));
    }
    void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
    void bytes(const char* data, uint32_t size)
    {
        bytes(std::span(reinterpret_cast<const uint8_t*>(data), size));
    }
    void zeros_up_to(uint32_t offset)
    {
        // Without this check resize would cut off bytes already written. An offset equal to the
        // current size is fine and adds nothing.
        if (offset < out_.size())
            throw std::logic_error("image file layout: a table overlaps the next one");
        out_.resize(offset, 0);
    }

private:
    std::vector<uint8_t>& out_;
};

// Offsets count from the start of the file.
struct Layout {
    uint32_t raw_size;
    uint32_t symtab_offset;
    uint32_t strtab_offset;
    uint32_t shstrtab_offset;
    uint32_t section_headers_offset;
    uint32_t file_size;
};

// For a raw size of 5 the symbols start at 0x1005 rounded up to 0x1008, STRTAB at 0x1068 after 96
// bytes of symbols, and SHSTRTAB at 0x10B9. That ends at 0x10DA, so the section headers start at
// 0x10DC, and five of 40 bytes make a file of 0x11A4 bytes. The string tables need no alignment.
Layout layout_for(uint32_t raw_size)
{
    Layout layout{};
    layout.raw_size = raw_size;
    layout.symtab_offset = round_up_4(IMAGE_SEGMENT_OFFSET + raw_size);
    layout.strtab_offset = layout.symtab_offset + SYMTAB_SIZE;
    layout.shstrtab_offset = layout.strtab_offset + STRTAB_SIZE;
    layout.section_headers_offset = round_up_4(layout.shstrtab_offset + SHSTRTAB_SIZE);
    layout.file_size = layout.section_headers_offset + SECTION_COUNT * SECTION_HEADER_SIZE;
    return layout;
}

void write_elf_header(BigEndianWriter& out, const Layout& layout)
{
    out.bytes("\x7F" "ELF", 4);
    out.u8(ELFCLASS32);
    out.u8(ELFDATA2MSB);
    out.u8(EV_CURRENT);
    out.u8(ELFOSABI_SYSV);
    out.u8(0); // EI_ABIVERSION
    // Fills e_ident up to its 16 bytes: 4 of magic, 5 single fields, 7 of padding.
    for (int pad = 0; pad < 7; ++pad)
        out.u8(0);
    out.u16(ET_EXEC);
    out.u16(EM_MIPS);
    out.u32(EV_CURRENT);
    out.u32(LOAD_ADDRESS); // e_entry: startup's first instruction is the segment's first byte
    // Places the program header directly behind this one, so write_program_header has to be the
    // next call.
    out.u32(ELF_HEADER_SIZE); // e_phoff
    out.u32(layout.section_headers_offset);
    out.u32(0); // e_flags
    out.u16(ELF_HEADER_SIZE);
    out.u16(PROGRAM_HEADER_SIZE);
    out.u16(1); // e_phnum
    out.u16(SECTION_HEADER_SIZE);
    out.u16(SECTION_COUNT);
    out.u16(SECTION_SHSTRTAB);
}

void write_program_header(BigEndianWriter& out, const Layout& layout)
{
    out.u32(PT_LOAD);
    out.u32(IMAGE_SEGMENT_OFFSET);
    out.u32(LOAD_ADDRESS); // p_vaddr
    out.u32(LOAD_ADDRESS); // p_paddr
    out.u32(layout.raw_size); // p_filesz
    out.u32(layout.raw_size); // p_memsz: no zero-filled tail; startup clears the variables itself
    out.u32(PF_R | PF_X);
    // ELF requires offset and address to agree modulo the alignment. The offset is the alignment
    // itself, so LOAD_ADDRESS must be a multiple of 0x1000.
    out.u32(IMAGE_SEGMENT_OFFSET); // p_align
}

void write_symbol(BigEndianWriter& out, uint32_t name, uint32_t value, uint8_t info, uint16_t shndx)
{
    out.u32(name);
    out.u32(value);
    out.u32(0); // st_size
    out.u8(info);
    out.u8(0); // st_other: default visibility
    out.u16(shndx);
}

void write_symbols(BigEndianWriter& out, const Layout& layout)
{
    const uint8_t global = symbol_info(STB_GLOBAL, STT_NOTYPE);
    write_symbol(out, 0, 0, symbol_info(STB_LOCAL, STT_NOTYPE), SHN_UNDEF);
    // A section symbol carries no name of its own; it stands for the section its index gives.
    write_symbol(out, 0, LOAD_ADDRESS, symbol_info(STB_LOCAL, STT_SECTION), SECTION_TEXT);
    write_symbol(out, NAME_STARTUP, LOAD_ADDRESS, global, SECTION_TEXT);
    // The value is a length and not an address, hence SHN_ABS: it belongs to no section and would
    // not move with one.
    write_symbol(out, NAME_BIN_SIZE, layout.raw_size, global, SHN_ABS);
    write_symbol(out, NAME_BIN_START, LOAD_ADDRESS, global, SECTION_TEXT);
    // One past the last byte of the image, so end minus start equals the size symbol.
    write_symbol(out, NAME_BIN_END, LOAD_ADDRESS + layout.raw_size, global, SECTION_TEXT);
}

// The fields stand in file order, and the rows below are filled by position.
struct SectionHeader {
    uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
};

void write_section_headers(BigEndianWriter& out, const Layout& layout)
{
    // A row's place is its section index, so moving one means changing the SECTION_ constants too.
    // The empty first row is the all-zero null section that ELF reserves. In the .symtab row, link
    // names the string table and info the first global symbol.
    const SectionHeader headers[SECTION_COUNT] = {
        {},
        {NAME_TEXT, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, LOAD_ADDRESS, IMAGE_SEGMENT_OFFSET,
         layout.raw_size, 0, 0, 1, 0},
        {NAME_SYMTAB, SHT_SYMTAB, 0, 0, layout.symtab_offset, SYMTAB_SIZE, SECTION_STRTAB,
         FIRST_GLOBAL_SYMBOL, 4, SYMBOL_SIZE},
        {NAME_STRTAB, SHT_STRTAB, 0, 0, layout.strtab_offset, STRTAB_SIZE, 0, 0, 1, 0},
        {NAME_SHSTRTAB, SHT_STRTAB, 0, 0, layout.shstrtab_offset, SHSTRTAB_SIZE, 0, 0, 1, 0},
    };
    for (const SectionHeader& h : headers) {
        for (uint32_t field : {h.name, h.type, h.flags, h.addr, h.offset, h.size, h.link, h.info,
                               h.addralign, h.entsize})
            out.u32(field);
    }
}

} // namespace

std::vector<uint8_t> wrap_loader_image(std::span<const uint8_t> raw)
{
    if (raw.empty())
        throw std::invalid_argument(
            "raw image is empty (0 bytes): an image without code cannot boot");
    if (raw.size() > MAX_KERNEL_SIZE)
        throw std::invalid_argument("raw image is " + byte_count_text(raw.size()) +
                                    ", above the limit of " + byte_count_text(MAX_KERNEL_SIZE) +
                                    ": its copy from the load to the run address would overwrite "
                                    "it before reading it");

    const Layout layout = layout_for(static_cast<uint32_t>(raw.size()));
    std::vector<uint8_t> file;
    file.reserve(layout.file_size);
    BigEndianWriter out(file);

    write_elf_header(out, layout);
    write_program_header(out, layout);
    // The two headers take 52 + 32 = 84 bytes; the rest up to the segment is zeros.
    out.zeros_up_to(IMAGE_SEGMENT_OFFSET);
    out.bytes(raw);
    // Adds 0 to 3 bytes, because the raw image may have any length.
    out.zeros_up_to(layout.symtab_offset);
    write_symbols(out, layout);
    // Symbols and strings follow one another without padding, just as layout_for added them up.
    // The next zeros_up_to notices tables that came out too long, but would quietly fill up after
    // ones that came out too short.
    out.bytes(STRTAB, STRTAB_SIZE);
    out.bytes(SHSTRTAB, SHSTRTAB_SIZE);
    out.zeros_up_to(layout.section_headers_offset);
    write_section_headers(out, layout);
    return file;
}
