// Memory for the decoder's input, output and cells that shows any access outside them.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <span>
#include <vector>

namespace decode_test {

// The input ends at the last byte before a page that may not be touched, so a read past its end
// faults; it is read-only, so a write into it faults too. It lies below 4 GiB, where a loader
// word can address it.
class GuardedInput {
public:
    explicit GuardedInput(std::span<const uint8_t> bytes);
    ~GuardedInput();
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }

private:
    void* region_;
    std::size_t region_size_;
    const uint8_t* data_;
    uint32_t size_;
};

// The output range with guard bytes on both sides; every byte of the range starts as `fill`.
class GuardedOutput {
public:
    GuardedOutput(uint32_t size, uint8_t fill);

    uint8_t* data() { return buffer_.data() + GUARD_SIZE; }
    std::vector<uint8_t> bytes() const;
    bool guards_intact() const;

private:
    static constexpr std::size_t GUARD_SIZE = 256;
    static constexpr uint8_t GUARD = 0x3C;
    std::vector<uint8_t> buffer_;
    uint32_t size_;
};

// The probability cells, below 4 GiB, with guard words on both sides. Every cell starts with a
// value that no decoder leaves in a cell, so that a cell it failed to set shows.
class GuardedCells {
public:
    static constexpr uint32_t STALE = 0xDEADBEEF;

    explicit GuardedCells(uint32_t count);
    ~GuardedCells();
    GuardedCells(const GuardedCells&) = delete;
    GuardedCells& operator=(const GuardedCells&) = delete;

    uint32_t word() const; // the cells' address as a loader word
    std::span<const uint32_t> cells() const { return {words_ + GUARD_WORDS, count_}; }
    bool guards_intact() const;

private:
    static constexpr uint32_t GUARD_WORDS = 64;
    static constexpr uint32_t GUARD = 0x5AFE5AFE;
    uint32_t* words_;
    uint32_t count_;
};

} // namespace decode_test
