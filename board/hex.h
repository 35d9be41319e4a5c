#pragma once

// "0x80060000": an address or a word as the board's messages and run_board's summary show it.

#include <cstdint>
#include <cstdio>
#include <string>

namespace board {

inline std::string hex(uint32_t value)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

} // namespace board
