// Probability cells below 4 GiB that show any access outside them.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <span>

namespace fuzz {

// The last cell ends against a PROT_NONE page and a PROT_NONE page lies below the first; the
// bytes between that lower page and the first cell are poisoned for ASan. ASan does not watch
// mmap memory by itself, so the guard pages are what catch a stray access that instrumentation
// would miss.
class CellRegion {
public:
    explicit CellRegion(uint32_t count);
    ~CellRegion();
    CellRegion(const CellRegion&) = delete;
    CellRegion& operator=(const CellRegion&) = delete;

    std::span<uint32_t> cells() const { return {cells_, count_}; }

private:
    uint8_t* region_;
    std::size_t region_size_;
    uint32_t* cells_;
    uint32_t count_;
};

} // namespace fuzz
