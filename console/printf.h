#pragma once

#include <stdint.h>

#include "platform/hardware.h"

#if defined(__mips__)

// Hands `format` and the argument words that follow it, one 32-bit word each and laid out as one
// array in argument order, to lp_Print. A C caller or a debugger calls it as any variadic
// routine; an address goes in as a word (platform::word_from_pointer).
extern "C" void console_printf(const char* format, ...);

#else

#include "console/lp_print.h"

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

// The host's face of console_printf. On x86-64 a variadic call passes its arguments as 64-bit
// register and stack slots that never form one array of 32-bit words, so here the words are
// laid out by the caller instead: each argument becomes one word (a string its address) and the
// array goes to lp_Print, as the target's routine hands it over.
template <typename... Args>
inline void console_printf(const char* format, Args... args)
{
    const uint32_t words[sizeof...(Args) + 1] = {console_detail::word(args)..., 0};
    lp_Print(format, words);
}

#endif
