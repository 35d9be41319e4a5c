#include <gtest/gtest.h>

#include "console/uart.h"
#include "image/constants.h"
#include "platform/host/machine.h"

using platform::host::Event;
using platform::host::Op;

TEST(UartPutc, WaitsBeforeAndAfterTheStore)
{
    struct Case {
        unsigned busy_before, busy_after;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{3, 2}}) {
        platform::host::reset(c.busy_before, c.busy_after);
        uart_putc('A');
        std::vector<Event> expected;
        for (unsigned i = 0; i <= c.busy_before; ++i)
            expected.push_back({Op::load, UART_BASE + 0x14, i < c.busy_before ? 0xDFu : 0x60u});
        expected.push_back({Op::store, UART_BASE, 'A'});
        for (unsigned i = 0; i <= c.busy_after; ++i)
            expected.push_back({Op::load, UART_BASE + 0x14, i < c.busy_after ? 0xDFu : 0x60u});
        EXPECT_EQ(platform::host::machine().events, expected)
            << "busy " << c.busy_before << " before, " << c.busy_after << " after";
    }
}
