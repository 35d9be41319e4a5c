/* The chosen constants of the build. Everything else in the memory layout follows from these and
 * from the image's size, and is computed by the link (layout/loader.ld.S).
 *
 * This file is read by C++, by the assembler and by the link script's preprocessor, so the values
 * are plain macros; C++ code uses the constexpr names below. */
#ifndef LAYOUT_CONSTANTS_H
#define LAYOUT_CONSTANTS_H

#include "platform/mips/segments.h"
#include "platform/uart.h"

#define LOADER_LOAD_ADDRESS     0x80060000
#define LOADER_RUN_ADDRESS      0x81800000
#define LOADER_UART_BASE        KSEG1ADDR(SOC_UART_PHYSICAL)
#define LOADER_CACHE_LINE_SIZE  32
#define LOADER_STACK_SIZE       0x2000
#define LOADER_VARIABLES_SIZE   32
#define LOADER_STACK_RESERVE    16

#if defined(__cplusplus)
#include <stdint.h>

constexpr uint32_t LOAD_ADDRESS = LOADER_LOAD_ADDRESS;
constexpr uint32_t RUN_ADDRESS = LOADER_RUN_ADDRESS;
constexpr uint32_t MAX_KERNEL_SIZE = RUN_ADDRESS - LOAD_ADDRESS;
constexpr uint32_t UART_BASE = LOADER_UART_BASE;
constexpr uint32_t CACHE_LINE_SIZE = LOADER_CACHE_LINE_SIZE;
constexpr uint32_t STACK_SIZE = LOADER_STACK_SIZE;
constexpr uint32_t VARIABLES_SIZE = LOADER_VARIABLES_SIZE;
// The stack pointer starts this many bytes below STACK_TOP; the bytes above it are never written.
constexpr uint32_t STACK_RESERVE = LOADER_STACK_RESERVE;

static_assert(RUN_ADDRESS > LOAD_ADDRESS, "the kernel is decoded below the running loader");
static_assert(RUN_ADDRESS % CACHE_LINE_SIZE == 0, "the copy starts on a cache line");
#endif

#endif
