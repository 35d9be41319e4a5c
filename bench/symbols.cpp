/*
 * Loads an ELF file's symbols into a map from readable name to address and size. The constructor
 * does all the reading, and demangles and shortens each name before storing it; find and
 * code_range then use only the map. ELF errors, an empty table and failed lookups throw BenchError
 * with the file's path.
 */
#include "bench/symbols.h"

#include "bench/error.h"
#include "board/elf_segment.h"
#include "image/elf_reader.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace bench {
namespace {

std::string demangled(const std::string& name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it. A name it rejects
    // is returned as it was.
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

} // namespace

std::string without_parameters(const std::string& demangled)
{
    if (demangled.empty() || demangled.back() != ')')
        return demangled;
    int depth = 0;
    // Scans backwards for the parenthesis that matches the last one, so nested pairs go with the
    // list: "run(void (*)(int))" gives "run".
    for (size_t i = demangled.size(); i-- > 0;) {
        if (demangled[i] == ')')
            ++depth;
        else if (demangled[i] == '(' && --depth == 0)
            return demangled.substr(0, i);
    }
    return demangled;
}

SymbolTable::SymbolTable(const std::string& path) : path_(path)
{
    const std::vector<uint8_t> bytes = board::read_file(path);
    try {
        const ElfFile file(bytes);
        for (const ElfSymbol& symbol : file.symbols()) {
            // Overloads share one key once their parameters are gone.
            const std::string name = file.symbol_name(symbol);
            // The first definition of a name wins, as for a reader of the link map.
            if (!name.empty())
                symbols_.try_emplace(without_parameters(demangled(name)),
                                     Symbol{symbol.value, symbol.size});
        }
    } catch (const ElfError& error) {
        throw BenchError(path + ": " + error.what());
    }
    if (symbols_.empty())
        throw BenchError(path + ": no symbol table");
}

Symbol SymbolTable::find(const std::string& name) const
{
    const auto it = symbols_.find(name);
    if (it == symbols_.end())
        throw BenchError(path_ + ": no symbol " + name);
    return it->second;
}

board::AddressRange SymbolTable::code_range(const std::string& name) const
{
    const Symbol symbol = find(name);
    // An empty range would contain no instruction at which a run could be split.
    if (symbol.size == 0)
        throw BenchError(path_ + ": symbol " + name + " has no size");
    return {symbol.address, symbol.address + symbol.size};
}

} // namespace bench
