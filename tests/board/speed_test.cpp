// Runs of the size a boot has: counting stays exact over a hundred million instructions, and the
// output watch sees every one of 16 MiB of byte stores. How fast the board runs is a figure of
// `make bench`, not something a test can hold a shared machine to.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

RunResult run_count(uint32_t iterations)
{
    BoardConfig config;
    config.args[0] = iterations;
    Board board(config);
    board.load_elf(fixture_path("count.elf"));
    return board.run();
}

TEST(LongRuns, HundredMillionInstructionsAreCountedExactly)
{
    constexpr uint32_t iterations = 20'000'000; // five instructions each
    const RunResult one = run_count(1);
    const RunResult result = run_count(iterations);
    ASSERT_EQ(one.outcome, Outcome::halt);
    ASSERT_EQ(result.outcome, Outcome::halt);
    EXPECT_EQ(result.registers.gpr[T1], 3 * iterations);
    EXPECT_EQ(result.instructions - one.instructions, 5ull * (iterations - 1));
}

// 16 MiB stored byte by byte into the watched output range, as a decoder writes a kernel.
TEST(LongRuns, SixteenMebibytesWrittenIntoTheWatchedOutput)
{
    constexpr uint32_t bytes = 16u << 20;
    BoardConfig config;
    config.stack_range = AddressRange{RELOCATE_STACK_TOP - 0x2000, RELOCATE_STACK_TOP};
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"));
    board.write_word(P_COUNT, bytes);
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);
    EXPECT_EQ(bytes_decoded(result, board.config()), bytes);
    std::vector<uint8_t> expected(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        expected[i] = static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(board.read_ram(LOAD_ADDRESS, bytes) == expected);
}

} // namespace
