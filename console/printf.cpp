/*
 * Forwards the format and its argument words unchanged to the formatting engine.
 */
#include "console/printf.h"

#include "console/lp_print.h"

extern "C" void console_printf(const char* format, const uint32_t* words)
{
    lp_Print(format, words);
}
