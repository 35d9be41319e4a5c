#pragma once

#include "platform/mips/segments.h"

#include <cstdint>

namespace board {

constexpr uint32_t KSEG0 = MIPS_KSEG0;
constexpr uint32_t KSEG1 = MIPS_KSEG1;
constexpr uint32_t KSEG2 = MIPS_KSEG2;
constexpr uint32_t SEGMENT_MASK = MIPS_PHYSICAL_MASK;

constexpr bool is_unmapped_segment(uint32_t address)
{
    return address >= KSEG0 && address < KSEG2;
}

// Physical address of a kseg0 or kseg1 address; other addresses are taken as physical already.
constexpr uint32_t physical_address(uint32_t address)
{
    return is_unmapped_segment(address) ? (address & SEGMENT_MASK) : address;
}

// A half-open range [begin, end) of addresses.
struct AddressRange {
    uint32_t begin = 0;
    uint32_t end = 0;

    constexpr bool contains(uint32_t address) const { return address >= begin && address < end; }
    constexpr bool overlaps(uint32_t first, uint32_t size) const
    {
        return size != 0 && first < end && begin < first + size;
    }
    constexpr bool empty() const { return end <= begin; }
    friend constexpr bool operator==(const AddressRange&, const AddressRange&) = default;
};

} // namespace board
