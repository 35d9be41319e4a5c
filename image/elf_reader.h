// A reader of ELF32 big-endian files: the headers, the section and symbol tables, and the bytes
// they point at. Every table and every section's bytes are checked to lie inside the file.
#ifndef IMAGE_ELF_READER_H
#define IMAGE_ELF_READER_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct ElfHeader {
    std::array<uint8_t, 16> ident;
    uint16_t type;
    uint16_t machine;
    uint32_t version;
    uint32_t entry;
    uint32_t phoff;
    uint32_t shoff;
    uint32_t flags;
    uint16_t ehsize;
    uint16_t phentsize;
    uint16_t phnum;
    uint16_t shentsize;
    uint16_t shnum;
    uint16_t shstrndx;
};

struct ElfProgramHeader {
    uint32_t type;
    uint32_t offset;
    uint32_t vaddr;
    uint32_t paddr;
    uint32_t filesz;
    uint32_t memsz;
    uint32_t flags;
    uint32_t align;
};

struct ElfSectionHeader {
    uint32_t name;
    uint32_t type;
    uint32_t flags;
    uint32_t addr;
    uint32_t offset;
    uint32_t size;
    uint32_t link;
    uint32_t info;
    uint32_t addralign;
    uint32_t entsize;
};

struct ElfSymbol {
    uint32_t name;
    uint32_t value;
    uint32_t size;
    uint8_t info;
    uint8_t other;
    uint16_t shndx;
};

// A file that is not a well-formed ELF32 big-endian file; what() says what is wrong, kind() lets
// a caller that words its own messages tell the faults apart.
class ElfError : public std::runtime_error {
public:
    enum class Kind {
        not_elf,   // no ELF magic number
        truncated, // part() reaches past the end of the file
        malformed,
    };

    explicit ElfError(const std::string& message, Kind kind = Kind::malformed, std::string part = {})
        : std::runtime_error(message), kind_(kind), part_(std::move(part)) {}

    Kind kind() const { return kind_; }
    // For a truncated file: what does not fit in it ("the ELF header", "a segment").
    const std::string& part() const { return part_; }

private:
    Kind kind_;
    std::string part_;
};

class ElfFile {
public:
    // Takes a copy of the bytes; throws ElfError.
    explicit ElfFile(std::span<const uint8_t> bytes);

    const ElfHeader& header() const { return header_; }
    const std::vector<ElfProgramHeader>& program_headers() const { return program_headers_; }
    const std::vector<ElfSectionHeader>& section_headers() const { return section_headers_; }

    // The section's name from the section name table.
    std::string section_name(const ElfSectionHeader& section) const;
    // Index of the first section of that name; throws ElfError if there is none.
    size_t section_index(const std::string& name) const;
    // The section's bytes in the file (none for SHT_NOBITS).
    std::span<const uint8_t> section_bytes(const ElfSectionHeader& section) const;
    // The segment's p_filesz bytes from p_offset.
    std::span<const uint8_t> segment_bytes(const ElfProgramHeader& segment) const;

    // The entries of the symbol table (SHT_SYMTAB); empty if the file has none.
    std::vector<ElfSymbol> symbols() const;
    // The symbol's name from the string table that the symbol table links to.
    std::string symbol_name(const ElfSymbol& symbol) const;
    // The first symbol of that name, as the link wrote it (C++ names mangled); none if absent.
    std::optional<ElfSymbol> find_symbol(const std::string& name) const;

    std::span<const uint8_t> bytes() const { return bytes_; }

private:
    std::span<const uint8_t> range(uint64_t offset, uint64_t size,
                                   const std::string& what) const;
    std::string string_at(size_t table_index, uint32_t offset) const;
    const ElfSectionHeader* symbol_table() const;

    std::vector<uint8_t> bytes_;
    ElfHeader header_{};
    std::vector<ElfProgramHeader> program_headers_;
    std::vector<ElfSectionHeader> section_headers_;
};

#endif
