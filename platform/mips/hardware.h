#pragma once

#include <stdint.h>

#include "platform/mips/cp0.h"

// A macro's value as text, for the instructions below, which are strings.
#define PLATFORM_MIPS_TEXT(value) PLATFORM_MIPS_TEXT_OF(value)
#define PLATFORM_MIPS_TEXT_OF(value) #value

namespace platform {

inline uint32_t mmio_read32(uint32_t address)
{
    return *reinterpret_cast<volatile uint32_t*>(address);
}

inline void mmio_write32(uint32_t address, uint32_t value)
{
    *reinterpret_cast<volatile uint32_t*>(address) = value;
}

// Primary data cache, Hit_Writeback_Inv_D: the line reaches memory and leaves the cache.
inline void cache_writeback_invalidate_d(uint32_t address)
{
    asm volatile("cache " PLATFORM_MIPS_TEXT(MIPS_CACHE_HIT_WRITEBACK_INV_D) ", 0(%0)"
                 : : "r"(address) : "memory");
}

// Primary instruction cache, Hit_Invalidate_I.
inline void cache_invalidate_i(uint32_t address)
{
    asm volatile("cache " PLATFORM_MIPS_TEXT(MIPS_CACHE_HIT_INVALIDATE_I) ", 0(%0)"
                 : : "r"(address) : "memory");
}

// An endless loop that touches nothing; interrupts are off, so only a reset ends it.
[[noreturn]] inline void halt()
{
    asm volatile(".set push\n\t.set noreorder\n"
                 "1:\tb 1b\n\t nop\n\t.set pop" : : : "memory");
    __builtin_unreachable();
}

// Jumps (no link) to `entry` with the four words in a0..a3 and the stack pointer at `stack`.
// Nothing returns here, so the caller's frame is simply abandoned.
[[noreturn]] inline void enter_kernel(uint32_t entry, uint32_t stack, const uint32_t (&args)[4])
{
    register uint32_t a0 asm("$4") = args[0];
    register uint32_t a1 asm("$5") = args[1];
    register uint32_t a2 asm("$6") = args[2];
    register uint32_t a3 asm("$7") = args[3];
    asm volatile(".set push\n\t.set noreorder\n\t"
                 "move $sp, %4\n\t"
                 "jr %5\n\t"
                 " nop\n\t"
                 ".set pop"
                 : : "r"(a0), "r"(a1), "r"(a2), "r"(a3), "r"(stack), "r"(entry) : "memory");
    __builtin_unreachable();
}

// Target words and addresses are both 32 bits: the conversions are plain casts.
inline uint32_t word_from_pointer(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

template <typename T>
inline T* pointer_from_word(uint32_t word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

} // namespace platform
