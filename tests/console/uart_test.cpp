#include <gtest/gtest.h>

#include "console/uart.h"
#include "platform/host/machine.h"
#include "tests/console/uart_events.h"

using console_test::putc_events;
using platform::host::machine;
using platform::host::reset;

namespace {

// k busy reads before the store and m after it give k + 1 loads, one store and m + 1 loads; a
// long wait has no time-out.
TEST(UartPutc, WaitsOnTheHoldingRegisterBeforeAndAfterTheStore)
{
    struct Case {
        unsigned k, m;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{3, 2}, Case{2, 7}, Case{5000, 5000}}) {
        reset(c.k, c.m);
        uart_putc('A');
        EXPECT_EQ(machine().events, putc_events({'A'}, c.k, c.m)) << "k " << c.k << ", m " << c.m;
        EXPECT_EQ(machine().uart.line, "A");
    }
}

// The word is stored as it comes: no masking of a sign-extended character.
TEST(UartPutc, StoresTheWordUnmasked)
{
    for (int32_t character : {0x00, 0x7F, -128, -1, -118}) {
        reset();
        uart_putc(character);
        EXPECT_EQ(machine().events, putc_events({static_cast<uint32_t>(character)}, 0, 0))
            << "character " << character;
    }
}

} // namespace
