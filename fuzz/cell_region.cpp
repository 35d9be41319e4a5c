/*
 * Maps room for the cells so that they end exactly at an inaccessible page, poisons the unused
 * bytes in front of them, and lifts the poison before giving the memory back.
 */
#include "fuzz/cell_region.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/machine.h"

namespace fuzz {

CellRegion::CellRegion(uint32_t count) : count_(count)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = std::size_t{count} * sizeof(uint32_t);
    const std::size_t cell_pages = (bytes + page - 1) / page;
    region_size_ = (cell_pages + 2) * page;
    region_ = static_cast<uint8_t*>(platform::host::allocate_low(region_size_));
    uint8_t* const upper_guard = region_ + (cell_pages + 1) * page;
    if (mprotect(region_, page, PROT_NONE) != 0 || mprotect(upper_guard, page, PROT_NONE) != 0) {
        std::perror("CellRegion: mprotect");
        std::abort();
    }
    // Counting back from the upper guard leaves the rounding slack below the cells: with 4096-byte
    // pages and 1846 cells, bytes is 7384, cell_pages is 2 and the slack is 808 bytes.
    cells_ = reinterpret_cast<uint32_t*>(upper_guard - bytes);
    uint8_t* const slack = region_ + page;
    ASAN_POISON_MEMORY_REGION(slack, reinterpret_cast<std::size_t>(cells_) -
                                         reinterpret_cast<std::size_t>(slack));
}

CellRegion::~CellRegion()
{
    // Poison sticks to addresses, so a later mapping here would inherit it.
    ASAN_UNPOISON_MEMORY_REGION(region_, region_size_);
    platform::host::free_low(region_, region_size_);
}

} // namespace fuzz
