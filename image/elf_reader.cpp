/*
 * Turns the bytes of a big-endian ELF32 file into host structures and hands out views of the parts
 * they describe. The constructor copies the input, decodes the file header and both header tables,
 * then resolves each segment and section once, so a range outside the file fails there and not at
 * a later call. Lookups work on that stored state: a name is an offset into a string table, which
 * string_at resolves and checks when asked. Symbols are not stored but decoded anew on each call,
 * so faults in the symbol table or in names surface only then.
 */
#include "image/elf_reader.h"

#include "image/elf_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads fields most significant byte first from a run of bytes known to be long enough.
class BigEndianReader {
public:
    explicit BigEndianReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8() { return bytes_[position_++]; }
    uint16_t u16()
    {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // evaluation order. Bytes 0x12 0x34 give 0x1234.
        uint16_t high = u8();
        return static_cast<uint16_t>(high << 8 | u8());
    }
    uint32_t u32()
    {
        // Held in 32 bits before the shift: a uint16_t would be promoted to a signed int, and
        // 0x8000 << 16 does not fit in one.
        uint32_t high = u16();
        return high << 16 | u16();
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// The sequence of reads is the file layout, 52 bytes in all, so the statements cannot be
// reordered. The same goes for the three readers below.
ElfHeader read_elf_header(std::span<const uint8_t> bytes)
{
    BigEndianReader in(bytes);
    ElfHeader h{};
    for (uint8_t& byte : h.ident)
        byte = in.u8();
    h.type = in.u16();
    h.machine = in.u16();
    h.version = in.u32();
    h.entry = in.u32();
    h.phoff = in.u32();
    h.shoff = in.u32();
    h.flags = in.u32();
    h.ehsize = in.u16();
    h.phentsize = in.u16();
    h.phnum = in.u16();
    h.shentsize = in.u16();
    h.shnum = in.u16();
    h.shstrndx = in.u16();
    return h;
}

// Consumes 32 bytes. The flags stand after memsz as ELF32 has them; ELF64 puts them second.
ElfProgramHeader read_program_header(std::span<const uint8_t> bytes)
{
    BigEndianReader in(bytes);
    ElfProgramHeader p{};
    p.type = in.u32();
    p.offset = in.u32();
    p.vaddr = in.u32();
    p.paddr = in.u32();
    p.filesz = in.u32();
    p.memsz = in.u32();
    p.flags = in.u32();
    p.align = in.u32();
    return p;
}

// Ten words, 40 bytes, which is the entry size the constructor insists on.
ElfSectionHeader read_section_header(std::span<const uint8_t> bytes)
{
    BigEndianReader in(bytes);
    ElfSectionHeader s{};
    s.name = in.u32();
    s.type = in.u32();
    s.flags = in.u32();
    s.addr = in.u32();
    s.offset = in.u32();
    s.size = in.u32();
    s.link = in.u32();
    s.info = in.u32();
    s.addralign = in.u32();
    s.entsize = in.u32();
    return s;
}

// Consumes 16 bytes, with value and size ahead of info, as in ELF32.
ElfSymbol read_symbol(std::span<const uint8_t> bytes)
{
    BigEndianReader in(bytes);
    ElfSymbol s{};
    s.name = in.u32();
    s.value = in.u32();
    s.size = in.u32();
    s.info = in.u8();
    s.other = in.u8();
    s.shndx = in.u16();
    return s;
}

} // namespace

ElfFile::ElfFile(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end())
{
    // The magic number first: a file too short to hold it is not an ELF file at all.
    if (bytes_.size() < 4 || std::memcmp(bytes_.data(), "\x7F" "ELF", 4) != 0)
        throw ElfError("no ELF magic number", ElfError::Kind::not_elf);
    if (bytes_.size() < elf::ELF_HEADER_SIZE)
        throw ElfError("shorter than an ELF header", ElfError::Kind::truncated, "the ELF header");
    // All fields are decoded as big-endian ELF32 before the class and byte order are known, so no
    // offset or count may be used until both checks below have passed.
    header_ = read_elf_header(bytes_);
    if (header_.ident[4] != elf::ELFCLASS32)
        throw ElfError("not a 32-bit ELF file");
    if (header_.ident[5] != elf::ELFDATA2MSB)
        throw ElfError("not a big-endian ELF file");

    // A count of 0 means there is no table, and its offset and entry size are then ignored.
    if (header_.phnum != 0) {
        if (header_.phentsize != elf::PROGRAM_HEADER_SIZE)
            throw ElfError("program header size is not 32");
        auto table = range(header_.phoff, uint64_t{header_.phnum} * header_.phentsize,
                           "program header table");
        // Each subspan runs on to the table's end; the entry size was checked above, so at least
        // one whole entry is left for every i.
        for (size_t i = 0; i < header_.phnum; ++i)
            program_headers_.push_back(read_program_header(table.subspan(i * header_.phentsize)));
    }
    if (header_.shnum != 0) {
        if (header_.shentsize != elf::SECTION_HEADER_SIZE)
            throw ElfError("section header size is not 40");
        auto table = range(header_.shoff, uint64_t{header_.shnum} * header_.shentsize,
                           "section header table");
        for (size_t i = 0; i < header_.shnum; ++i)
            section_headers_.push_back(read_section_header(table.subspan(i * header_.shentsize)));
        // An index that passes may still point at a section of another type; string_at finds that
        // when a name is looked up.
        if (header_.shstrndx >= header_.shnum)
            throw ElfError("section name table index beyond the section header table");
    }

    // The returned views are dropped: these calls are made for the exception they throw on a range
    // outside the file.
    for (const ElfProgramHeader& segment : program_headers_)
        segment_bytes(segment);
    for (const ElfSectionHeader& section : section_headers_)
        section_bytes(section);
}

std::span<const uint8_t> ElfFile::range(uint64_t offset, uint64_t size,
                                        const std::string& what) const
{
    // The offset is compared first so that the subtraction cannot wrap. In a file of 100 bytes,
    // offset 90 with size 20 fails since 20 > 10, while offset 100 with size 0 passes and gives an
    // empty view.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        throw ElfError(what + " lies outside the file", ElfError::Kind::truncated, what);
    // The view points into bytes_, so it must not outlive this ElfFile.
    return std::span(bytes_).subspan(offset, size);
}

std::span<const uint8_t> ElfFile::section_bytes(const ElfSectionHeader& section) const
{
    // A NOBITS section has a size in memory but no bytes in the file, so its range may reach past
    // the end without being an error.
    if (section.type == elf::SHT_NOBITS || section.type == elf::SHT_NULL)
        return {};
    return range(section.offset, section.size, "a section");
}

std::span<const uint8_t> ElfFile::segment_bytes(const ElfProgramHeader& segment) const
{
    return range(segment.offset, segment.filesz, "a segment");
}

std::string ElfFile::string_at(size_t table_index, uint32_t offset) const
{
    if (table_index >= section_headers_.size())
        throw ElfError("string table index beyond the section header table");
    const ElfSectionHeader& table = section_headers_[table_index];
    if (table.type != elf::SHT_STRTAB)
        throw ElfError("string table is not of type SHT_STRTAB");
    auto strings = section_bytes(table);
    // Also refuses every offset into an empty table.
    if (offset >= strings.size())
        throw ElfError("name offset beyond its string table");
    // The offset may fall inside a longer name, as linkers share tails: offset 5 in ".rela.text"
    // yields ".text". The search stops at the table's end, so a missing NUL is reported and bytes
    // of the next section are not taken in.
    auto rest = strings.subspan(offset);
    auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (end == rest.end())
        throw ElfError("name without a terminating NUL");
    return std::string(rest.begin(), end);
}

std::string ElfFile::section_name(const ElfSectionHeader& section) const
{
    return string_at(header_.shstrndx, section.name);
}

size_t ElfFile::section_index(const std::string& name) const
{
    // Names are resolved one by one up to the match, so an unreadable name ahead of it throws even
    // if the wanted section exists.
    for (size_t i = 0; i < section_headers_.size(); ++i) {
        if (section_name(section_headers_[i]) == name)
            return i;
    }
    throw ElfError("no section " + name);
}

// Finds the first SHT_SYMTAB section; a dynamic symbol table does not count. The pointer goes into
// section_headers_, which does not change after construction.
const ElfSectionHeader* ElfFile::symbol_table() const
{
    for (const ElfSectionHeader& section : section_headers_) {
        if (section.type == elf::SHT_SYMTAB)
            return &section;
    }
    return nullptr;
}

std::vector<ElfSymbol> ElfFile::symbols() const
{
    std::vector<ElfSymbol> result;
    const ElfSectionHeader* table = symbol_table();
    if (table == nullptr)
        return result;
    // The remainder check keeps the loop's 16-byte subspan in range: a size of 40 would leave 8
    // bytes at offset 32.
    if (table->entsize != elf::SYMBOL_SIZE || table->size % elf::SYMBOL_SIZE != 0)
        throw ElfError("symbol table entries are not 16 bytes");
    auto entries = section_bytes(*table);
    for (size_t offset = 0; offset < entries.size(); offset += elf::SYMBOL_SIZE)
        result.push_back(read_symbol(entries.subspan(offset, elf::SYMBOL_SIZE)));
    return result;
}

std::string ElfFile::symbol_name(const ElfSymbol& symbol) const
{
    const ElfSectionHeader* table = symbol_table();
    if (table == nullptr)
        throw ElfError("no symbol table");
    // The link field of the symbol table holds the section index of its string table. The symbol
    // must therefore come from this file's symbols().
    return string_at(table->link, symbol.name);
}

std::optional<ElfSymbol> ElfFile::find_symbol(const std::string& name) const
{
    // Undefined symbols match too, since shndx is not looked at; a caller that needs a definition
    // has to check it. The whole table is decoded for each search.
    for (const ElfSymbol& symbol : symbols()) {
        if (symbol_name(symbol) == name)
            return symbol;
    }
    return std::nullopt;
}
