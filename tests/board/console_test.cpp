// The UART: bytes reach the line, and the busy pattern shows both of a sender's waits. Also the
// halt that ends the fixture.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

const std::string MESSAGE("ok\n\x80\x00!", 6);

struct Busy {
    uint32_t before;
    uint32_t after;
    friend void PrintTo(const Busy& b, std::ostream* os) { *os << "busy " << b.before << "/" << b.after; }
};

class ConsoleBusy : public testing::TestWithParam<Busy> { };

// Per byte the sender makes k + 1 status loads, one store and m + 1 status loads; the status
// reads THRE clear k times before the store and m times after it.
TEST_P(ConsoleBusy, EachByteWaitsBeforeAndAfterItsStore)
{
    const Busy busy = GetParam();
    BoardConfig config;
    config.busy = {busy.before, busy.after};
    std::string echoed;
    config.on_console_byte = [&](uint8_t byte) { echoed.push_back(static_cast<char>(byte)); };
    Board board(config);
    board.load_elf(fixture_path("console.elf"));
    const RunResult result = board.run();

    ASSERT_EQ(result.outcome, Outcome::halt);
    EXPECT_EQ(result.console, MESSAGE);
    EXPECT_EQ(echoed, MESSAGE);

    std::vector<UartAccess> expected;
    for (char c : MESSAGE) {
        for (uint32_t i = 0; i < busy.before; ++i)
            expected.push_back({false, UART_LSR, 4, 0});
        expected.push_back({false, UART_LSR, 4, LSR_THRE | LSR_TEMT});
        // lb sign-extends, and the whole word reaches the register.
        expected.push_back(
            {true, UART_THR, 4, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)))});
        for (uint32_t i = 0; i < busy.after; ++i)
            expected.push_back({false, UART_LSR, 4, 0});
        expected.push_back({false, UART_LSR, 4, LSR_THRE});
    }
    EXPECT_EQ(result.uart, expected);
}

// A long wait is a loop that repeats one block too, but it reads the UART: not a halt.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ConsoleBusy, testing::Values(Busy{0, 0}, Busy{1, 0}, Busy{0, 2}, Busy{3, 5}, Busy{5000, 5000}));

TEST(Halt, IsSeenAtTheLoopThatChangesNothing)
{
    Board board;
    board.load_elf(fixture_path("console.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::halt);
    EXPECT_EQ(result.registers.pc, result.registers.gpr[S7]);
    EXPECT_EQ(result.registers.pc, fixture_symbol("console", "halt"));
    EXPECT_EQ(result.registers.gpr[S0], result.registers.gpr[S1]); // the whole message went out
    EXPECT_FALSE(result.fault);
}

} // namespace
