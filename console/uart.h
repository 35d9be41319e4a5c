#pragma once

#include <stdint.h>

// Sends one character: `character` is a signed 8-bit character widened to a word with its sign,
// and is stored into the holding register as it comes. Waits, without time-out, for the holding
// register to be empty before the store and again after it.
extern "C" void uart_putc(int32_t character);
