/*
 * Sends a run of bytes to the UART one at a time, expanding line feeds.
 */
#include "console/console.h"

#include "console/uart.h"

extern "C" void console_write(const char* run, int32_t count)
{
    if (count == 1 && run[0] == '\0')
        return;
    if (count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Byte 0xE9 thus reaches uart_putc as 0xFFFFFFE9.
        const signed char byte = static_cast<signed char>(run[i]);
        uart_putc(byte);
        if (byte == '\n')
            uart_putc('\r');
    }
}
