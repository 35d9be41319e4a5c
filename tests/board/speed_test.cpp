// A boot that decodes 16 MB runs hundreds of millions of instructions; counting them must keep it
// well under 15 s.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace board;
using namespace board_test;

TEST(Speed, HundredMillionInstructionsWithCounting)
{
    BoardConfig config;
    config.args[0] = 20'000'000; // five instructions each
    Board board(config);
    board.load_elf(fixture_path("count.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::halt);
    EXPECT_GE(result.instructions, 100'000'000u);
    std::printf("%llu instructions in %.2f s (%.0f million per second)\n",
        static_cast<unsigned long long>(result.instructions), result.seconds,
        result.instructions / result.seconds / 1e6);
    EXPECT_LT(result.seconds, 15.0);
}

// 16 MiB stored byte by byte into the watched output range, as a decoder writes a kernel.
TEST(Speed, SixteenMebibytesWrittenIntoTheWatchedOutput)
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
    std::printf("%llu instructions, %u bytes written, in %.2f s\n",
        static_cast<unsigned long long>(result.instructions), bytes, result.seconds);
    EXPECT_LT(result.seconds, 15.0);
}

} // namespace
