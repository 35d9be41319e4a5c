// Host stand-ins for the platform layer. They record every hardware operation in order (see
// platform/host/machine.h) so that tests can check sequences, and they turn the halt and the
// hand-off into exceptions so that a test sees that the routine never returned normally.
#pragma once

#include <stdint.h>

namespace platform {

uint32_t mmio_read32(uint32_t address);
void mmio_write32(uint32_t address, uint32_t value);
void cache_writeback_invalidate_d(uint32_t address);
void cache_invalidate_i(uint32_t address);
[[noreturn]] void halt();
[[noreturn]] void enter_kernel(uint32_t entry, uint32_t stack, const uint32_t (&args)[4]);

// A host pointer is 64 bits and a loader word 32. Everything that the loader reaches through a
// word (format strings of 's', the stream, the probability cells) must therefore lie in the low
// 4 GiB: the host test programs are linked without PIE, so their statics do, and tests take
// buffers from host::allocate_low(). The conversion refuses any other pointer.
uint32_t word_from_pointer(const void* pointer);

template <typename T>
inline T* pointer_from_word(uint32_t word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

} // namespace platform
