#include "console/uart.h"

#include "image/constants.h"
#include "platform/hardware.h"

namespace {

constexpr uint32_t UART_THR = UART_BASE + 0x00;
constexpr uint32_t UART_LSR = UART_BASE + 0x14;
constexpr uint32_t LSR_THR_EMPTY = 0x20;

inline void wait_for_holding_register()
{
    while ((platform::mmio_read32(UART_LSR) & LSR_THR_EMPTY) == 0) {
    }
}

} // namespace

extern "C" void uart_putc(int32_t character)
{
    wait_for_holding_register();
    platform::mmio_write32(UART_THR, static_cast<uint32_t>(character));
    // Waiting again here, on the same bit, means the next caller finds the register free.
    wait_for_holding_register();
}
