#pragma once

// The symbols of a linked target program (loader.debug.elf, floor.elf), by the names the sources
// give them.

#include "board/address.h"

#include <cstdint>
#include <map>
#include <string>

namespace bench {

struct Symbol {
    uint32_t address = 0;
    uint32_t size = 0;
};

class SymbolTable {
public:
    // Throws BenchError if the file cannot be read or has no symbol table.
    explicit SymbolTable(const std::string& path);

    // C++ names are looked up demangled and without their parameter list ("write_back_kernel").
    // Throws BenchError if there is no such symbol.
    Symbol find(const std::string& name) const;
    // The routine's code, [address, address + size); throws if its size is 0.
    board::AddressRange code_range(const std::string& name) const;

private:
    std::string path_;
    std::map<std::string, Symbol> symbols_;
};

// "write_back_kernel" for "write_back_kernel(unsigned int, unsigned int)"; other text unchanged.
std::string without_parameters(const std::string& demangled);

} // namespace bench
