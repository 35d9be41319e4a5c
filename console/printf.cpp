#include "console/printf.h"

#if defined(__mips__)

#include <stdarg.h>

#include "console/lp_print.h"

#if !defined(_MIPS_SIM) || _MIPS_SIM != _ABIO32
#error "console_printf relies on the O32 calling convention"
#endif

// On O32 the caller reserves 16 bytes at its stack pointer for a0-a3, and the fifth argument
// word on follows them. va_start stores a1-a3 into that area, so that they stand right before
// the words that came on the stack, and the va_list is a plain pointer to the first of them:
// the argument words, as one array.
static_assert(__is_same(va_list, void*), "the O32 va_list is a plain pointer to the argument words");

extern "C" void console_printf(const char* format, ...)
{
    va_list words;
    va_start(words, format);
    lp_Print(format, static_cast<const uint32_t*>(words));
    va_end(words);
}

#endif
