#pragma once

#include <stdint.h>

// A properties byte of 9 x 5 x 5 or more names no valid lc, lp, pb.
constexpr uint32_t FIRST_INVALID_PROPERTIES = 225;

struct LzmaProperties {
    uint32_t lc, lp, pb;
};

// Splits a properties byte below FIRST_INVALID_PROPERTIES by repeated subtraction (the target
// has no cheap division): pb = p div 45, lp = (p mod 45) div 9, lc = p mod 9.
constexpr LzmaProperties split_properties(uint32_t p)
{
    uint32_t pb = 0;
    while (p >= 45) {
        p -= 45;
        ++pb;
    }
    uint32_t lp = 0;
    while (p >= 9) {
        p -= 9;
        ++lp;
    }
    return LzmaProperties{p, lp, pb};
}
