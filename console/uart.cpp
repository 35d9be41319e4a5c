#include "console/uart.h"

#include "layout/constants.h"
#include "platform/hardware.h"

namespace {

inline void wait_for_holding_register()
{
    while ((platform::mmio_read32(UART_BASE + UART_LSR) & LSR_THRE) == 0) {
    }
}

} // namespace

extern "C" void uart_putc(int32_t character)
{
    wait_for_holding_register();
    platform::mmio_write32(UART_BASE + UART_THR, static_cast<uint32_t>(character));
    // Waiting again here, on the same bit, means the next caller finds the register free.
    wait_for_holding_register();
}
