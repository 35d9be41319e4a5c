// The two library routines that the compiler and the LZMA SDK may call. Built with
// -fno-tree-loop-distribute-patterns, so these loops are not turned back into calls of themselves.
#include <string.h>

extern "C" void* memcpy(void* destination, const void* source, size_t count)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- != 0)
        *d++ = *s++;
    return destination;
}

extern "C" void* memset(void* destination, int value, size_t count)
{
    auto* d = static_cast<unsigned char*>(destination);
    while (count-- != 0)
        *d++ = static_cast<unsigned char>(value);
    return destination;
}
