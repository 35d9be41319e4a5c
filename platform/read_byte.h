#pragma once

#include <stdint.h>

namespace platform {

// One byte of memory, read on its own: the volatile access keeps the compiler from merging it
// with the reads of its neighbours into a word load, which would reach past the last byte of a
// buffer whose length was tested byte by byte.
inline uint32_t read_byte(const uint8_t* address)
{
    return *static_cast<const volatile uint8_t*>(address);
}

} // namespace platform
