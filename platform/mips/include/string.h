/* The loader links no C library. The LZMA SDK's decoder includes <string.h> for memcpy; this
 * header, first on the target's include path, declares the loader's own (platform/mips/memory.cpp). */
#ifndef LOADER_STRING_H
#define LOADER_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memcpy(void* destination, const void* source, size_t count);
void* memset(void* destination, int value, size_t count);

#ifdef __cplusplus
}
#endif

#endif
