/* The SoC's UART: a 16550-compatible device whose registers lie four bytes apart and are accessed
 * as 32-bit words. Only what the loader, the sample kernel and the emulated board use is named.
 *
 * This file is read by C++ and by the assembler, so the values are plain macros; C++ code uses the
 * constexpr names below. */
#ifndef PLATFORM_UART_H
#define PLATFORM_UART_H

#define SOC_UART_PHYSICAL   0x18020000
#define SOC_UART_THR        0x00    /* transmit holding register */
#define SOC_UART_LSR        0x14    /* line status register */
#define SOC_UART_LSR_THRE   0x20    /* the holding register is empty */
#define SOC_UART_LSR_TEMT   0x40    /* the shift register is empty too */

#if defined(__cplusplus)
#include <stdint.h>

constexpr uint32_t UART_PHYSICAL = SOC_UART_PHYSICAL;
constexpr uint32_t UART_THR = SOC_UART_THR;
constexpr uint32_t UART_LSR = SOC_UART_LSR;
constexpr uint32_t LSR_THRE = SOC_UART_LSR_THRE;
constexpr uint32_t LSR_TEMT = SOC_UART_LSR_TEMT;
#endif

#endif
