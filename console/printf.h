#pragma once

#include <stdint.h>

#include "platform/hardware.h"

// Hands `format` and the array of argument words, in argument order, to lp_Print.
extern "C" void console_printf(const char* format, const uint32_t* words);

namespace console_detail {

inline uint32_t word(uint32_t value)
{
    return value;
}

inline uint32_t word(int32_t value)
{
    return static_cast<uint32_t>(value);
}

inline uint32_t word(const char* string)
{
    return platform::word_from_pointer(string);
}

} // namespace console_detail

// The C++ face of console_printf: each argument becomes one 32-bit word (a string becomes its
// address) and the words are laid out as one array, whatever registers the call would use.
template <typename... Args>
inline void console_printf(const char* format, Args... args)
{
    const uint32_t words[sizeof...(Args) + 1] = {console_detail::word(args)..., 0};
    console_printf(format, static_cast<const uint32_t*>(words));
}
