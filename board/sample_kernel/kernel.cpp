// The sample kernel's report: the registers it was entered with and a checksum of its own image,
// so that a boot test can see that the loader handed over the right words and decoded every byte.

#include "layout/constants.h"

#include <stdint.h>

// Bounds of the image, from the link script.
extern "C" const uint8_t kernel_image_start[];
extern "C" const uint8_t kernel_image_end[];

namespace {

constexpr uint32_t FNV1A_OFFSET_BASIS = 0x811C9DC5;
constexpr uint32_t FNV1A_PRIME = 0x01000193;

void uart_putc(char c)
{
    while ((*reinterpret_cast<volatile uint32_t*>(UART_BASE + UART_LSR) & LSR_THRE) == 0) {
    }
    *reinterpret_cast<volatile uint32_t*>(UART_BASE + UART_THR) = static_cast<uint8_t>(c);
}

void put(char c)
{
    uart_putc(c);
    if (c == '\n')
        uart_putc('\r');
}

void put_string(const char* text)
{
    while (*text != '\0')
        put(*text++);
}

void put_hex(uint32_t value)
{
    for (int shift = 28; shift >= 0; shift -= 4)
        put("0123456789abcdef"[(value >> shift) & 15]);
}

} // namespace

extern "C" void kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t entry_sp)
{
    put_string("kernel: a0=");
    put_hex(a0);
    put_string(" a1=");
    put_hex(a1);
    put_string(" a2=");
    put_hex(a2);
    put_string(" a3=");
    put_hex(a3);
    put_string(" sp=");
    put_hex(entry_sp);
    put('\n');

    const uint32_t size = reinterpret_cast<uintptr_t>(kernel_image_end) - reinterpret_cast<uintptr_t>(kernel_image_start);
    uint32_t hash = FNV1A_OFFSET_BASIS;
    for (uint32_t i = 0; i < size; ++i) {
        hash ^= kernel_image_start[i];
        hash *= FNV1A_PRIME;
    }
    put_string("kernel: size=");
    put_hex(size);
    put_string(" fnv1a=");
    put_hex(hash);
    put('\n');
}
