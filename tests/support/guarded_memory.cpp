/*
 * Gives the decoder memory that exposes accesses outside its bounds. The input ends right against
 * an inaccessible page, so a read past it faults at once. The output and the cells lie between
 * guard values instead, and a stray write shows only when guards_intact is called after the run.
 */
#include "tests/support/guarded_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/hardware.h"
#include "platform/host/machine.h"

namespace decode_test {

namespace {

std::size_t page_size()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

GuardedInput::GuardedInput(std::span<const uint8_t> bytes) : size_(static_cast<uint32_t>(bytes.size()))
{
    const std::size_t page = page_size();
    // With 4096-byte pages, 5000 bytes take 2 data pages plus the guard page: end is at offset
    // 8192 and the data starts at 3192. Empty input gets no data page, so data_ points at the
    // guard page itself.
    const std::size_t data_pages = (bytes.size() + page - 1) / page;
    region_size_ = (data_pages + 1) * page;
    // MAP_32BIT keeps the mapping in the low 2 GiB, so its addresses fit in 32 bits.
    region_ = mmap(nullptr, region_size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (region_ == MAP_FAILED)
        throw std::runtime_error("GuardedInput: mmap failed");
    auto* end = static_cast<uint8_t*>(region_) + data_pages * page;
    std::copy(bytes.begin(), bytes.end(), end - bytes.size());
    data_ = end - bytes.size();
    // Must follow the copy, which needs the pages writable.
    if (mprotect(region_, data_pages * page, PROT_READ) != 0 ||
        mprotect(end, page, PROT_NONE) != 0)
        throw std::runtime_error("GuardedInput: mprotect failed");
}

GuardedInput::~GuardedInput()
{
    munmap(region_, region_size_);
}

GuardedOutput::GuardedOutput(uint32_t size, uint8_t fill)
    : buffer_(GUARD_SIZE + size + GUARD_SIZE, GUARD), size_(size)
{
    // The whole buffer starts as GUARD; only the middle takes the fill.
    std::fill_n(data(), size, fill);
}

std::vector<uint8_t> GuardedOutput::bytes() const
{
    return {buffer_.begin() + GUARD_SIZE, buffer_.begin() + GUARD_SIZE + size_};
}

bool GuardedOutput::guards_intact() const
{
    auto is_guard = [](uint8_t b) { return b == GUARD; };
    return std::all_of(buffer_.begin(), buffer_.begin() + GUARD_SIZE, is_guard) &&
           std::all_of(buffer_.end() - GUARD_SIZE, buffer_.end(), is_guard);
}

GuardedCells::GuardedCells(uint32_t count) : count_(count)
{
    const std::size_t total = std::size_t{count} + 2 * GUARD_WORDS;
    words_ = static_cast<uint32_t*>(platform::host::allocate_low(total * sizeof(uint32_t)));
    std::fill_n(words_, GUARD_WORDS, GUARD);
    // Cells hold STALE until the decoder sets them, so nothing here prepares them on its behalf.
    std::fill_n(words_ + GUARD_WORDS, count, STALE);
    std::fill_n(words_ + GUARD_WORDS + count, GUARD_WORDS, GUARD);
}

GuardedCells::~GuardedCells()
{
    // The byte count must match the one allocated in the constructor.
    platform::host::free_low(words_, (std::size_t{count_} + 2 * GUARD_WORDS) * sizeof(uint32_t));
}

// The first cell's address, past the front guard, as the 32-bit word that the decoder state takes.
uint32_t GuardedCells::word() const
{
    return platform::word_from_pointer(words_ + GUARD_WORDS);
}

bool GuardedCells::guards_intact() const
{
    auto is_guard = [](uint32_t w) { return w == GUARD; };
    return std::all_of(words_, words_ + GUARD_WORDS, is_guard) &&
           std::all_of(words_ + GUARD_WORDS + count_, words_ + 2 * GUARD_WORDS + count_, is_guard);
}

} // namespace decode_test
