#include "board/elf_segment.h"

#include "board/error.h"
#include "image/elf_format.h"
#include "image/elf_reader.h"

#include <fstream>
#include <iterator>

namespace board {
namespace {

// The reader's faults in the words of the board's other refusals.
std::string problem(const ElfError& error)
{
    switch (error.kind()) {
    case ElfError::Kind::not_elf: return "not an ELF file";
    case ElfError::Kind::truncated:
        return "truncated ELF file: " + error.part() + " runs past the end of the file";
    case ElfError::Kind::malformed: break;
    }
    return error.what();
}

LoadSegment the_one_load_segment(const ElfFile& file, const std::string& name)
{
    if (file.header().machine != elf::EM_MIPS)
        throw BoardError(name + ": not a MIPS ELF file (e_machine " + std::to_string(file.header().machine) + ")");

    std::vector<const ElfProgramHeader*> loads;
    for (const ElfProgramHeader& segment : file.program_headers()) {
        if (segment.type == elf::PT_LOAD)
            loads.push_back(&segment);
    }
    if (loads.size() != 1)
        throw BoardError(name + ": " + std::to_string(loads.size())
            + " loadable segments (PT_LOAD), the board loads exactly one");

    const ElfProgramHeader& load = *loads.front();
    if (load.memsz < load.filesz)
        throw BoardError(name + ": the loadable segment's memory size is below its file size");
    if (load.memsz == 0)
        throw BoardError(name + ": the loadable segment is empty");

    const std::span<const uint8_t> bytes = file.segment_bytes(load);
    LoadSegment segment;
    segment.virtual_address = load.vaddr;
    segment.memory_size = load.memsz;
    segment.bytes.assign(bytes.begin(), bytes.end());
    return segment;
}

} // namespace

LoadSegment read_load_segment(std::span<const uint8_t> file, const std::string& name)
{
    try {
        return the_one_load_segment(ElfFile(file), name);
    } catch (const ElfError& error) {
        throw BoardError(name + ": " + problem(error));
    }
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
