// Counting, the instruction limit, phases and the hand-off.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

constexpr uint32_t FIXTURE_SP = RELOCATE_STACK_TOP - 16;

RunResult run_count(uint32_t iterations, uint64_t limit = 4'000'000'000)
{
    BoardConfig config;
    config.args[0] = iterations;
    config.instruction_limit = limit;
    Board board(config);
    board.load_elf(fixture_path("count.elf"));
    return board.run();
}

TEST(Counting, EveryExecutedInstructionIsCounted)
{
    const RunResult one = run_count(1);
    ASSERT_EQ(one.outcome, Outcome::halt);
    for (uint32_t n : {2u, 10u, 1000u, 100000u}) {
        const RunResult many = run_count(n);
        ASSERT_EQ(many.outcome, Outcome::halt) << n;
        EXPECT_EQ(many.registers.gpr[T1], 3 * n);
        EXPECT_EQ(many.instructions - one.instructions, 5ull * (n - 1)) << n;
        // Nothing ran at or above RUN_ADDRESS.
        EXPECT_EQ(many.phase1_instructions, many.instructions);
        EXPECT_EQ(many.phase2_instructions, 0u);
    }
}

TEST(Limit, StopsAtTheLastBlockWithinTheLimit)
{
    const uint32_t loop = fixture_symbol("count", "loop");
    for (uint64_t limit : {7ull, 1000ull, 12345ull, 1000001ull}) {
        const RunResult result = run_count(0xFFFFFFFF, limit);
        ASSERT_EQ(result.outcome, Outcome::limit) << limit;
        // The first block is 7 instructions, every later one the loop's 5.
        EXPECT_LE(result.instructions, limit);
        EXPECT_GT(result.instructions + 5, limit);
        // The count agrees with the work done: 2 + 5 per iteration completed.
        EXPECT_EQ(result.instructions, 2 + 5ull * (result.registers.gpr[T1] / 3)) << limit;
        EXPECT_EQ(result.registers.pc, loop);
    }
}

struct Start {
    const char* name;
    std::optional<uint32_t> load_address; // nothing: the segment's own, LOAD_ADDRESS
    friend void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }
};

class HandOff : public testing::TestWithParam<Start> { };

RunResult boot_relocate(std::optional<uint32_t> load_address, uint32_t bytes, BoardConfig config = {})
{
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"), load_address);
    board.write_word(P_COUNT, bytes);
    return board.run();
}

// From the load address, from RUN_ADDRESS (no copy), and from elsewhere: the fixture ends by
// jumping to LOAD_ADDRESS, which is the hand-off even when it started there itself.
TEST_P(HandOff, IsSeenWhenExecutionReturnsToTheEntry)
{
    BoardConfig config;
    config.args = {0x00000001, 0x80000000, 0xFFFFFFFF, 0x12345678};
    config.phase2 = {fixture_symbol("relocate", "high"), KSEG1};
    const RunResult result = boot_relocate(GetParam().load_address, 0, config);

    ASSERT_EQ(result.outcome, Outcome::hand_off) << (result.fault ? result.fault->what : "");
    EXPECT_EQ(result.registers.pc, LOAD_ADDRESS);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.registers.gpr[A0 + i], config.args[i]) << "a" << i;
    EXPECT_EQ(result.registers.gpr[SP], FIXTURE_SP);
    EXPECT_GT(result.phase1_instructions, 0u);
    EXPECT_GT(result.phase2_instructions, 0u);
    EXPECT_EQ(result.instructions, result.phase1_instructions + result.phase2_instructions);
}

INSTANTIATE_TEST_SUITE_P(Starts, HandOff,
    testing::Values(
        Start{"at_entry", std::nullopt}, Start{"at_run", RUN_ADDRESS}, Start{"elsewhere", 0x80100000}),
    [](const auto& info) { return std::string(info.param.name); });

struct Entering {
    const char* name;
    uint32_t way; // a0 of the fixture
    TransferKind kind;
    std::optional<uint32_t> link_register;
    friend void PrintTo(const Entering& e, std::ostream* os) { *os << e.name; }
};

class EnteredBy : public testing::TestWithParam<Entering> { };

// The instruction that took execution to the entry is reported with what it writes: the emulated
// processor's registers at the entry agree.
TEST_P(EnteredBy, IsTheJumpOrBranchThatReachedTheEntry)
{
    const Entering& e = GetParam();
    constexpr uint32_t RA = 31, T9 = 25;
    BoardConfig config;
    config.args[0] = e.way;
    Board board(config);
    board.load_elf(fixture_path("enter.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off) << (result.fault ? result.fault->what : "");
    ASSERT_TRUE(result.hand_off->entered_by.has_value());
    const EntryTransfer& by = *result.hand_off->entered_by;
    EXPECT_EQ(by.pc, fixture_symbol("enter", std::string("by_") + e.name));
    EXPECT_EQ(by.word, board.read_word(by.pc));
    EXPECT_EQ(by.transfer.kind, e.kind) << transfer_kind_name(by.transfer.kind);
    EXPECT_EQ(by.transfer.link_register, e.link_register);
    if (e.kind == TransferKind::jump_register || e.kind == TransferKind::jump_and_link_register)
        EXPECT_EQ(by.transfer.target_register, T9);
    const auto& gpr = result.registers.gpr;
    EXPECT_EQ(gpr[RA], e.link_register == RA ? by.pc + 8 : config.return_address);
    if (e.link_register && *e.link_register != RA)
        EXPECT_EQ(gpr[*e.link_register], by.pc + 8);
}

INSTANTIATE_TEST_SUITE_P(Ways, EnteredBy,
    testing::Values(Entering{"jr", 0, TransferKind::jump_register, std::nullopt},
        Entering{"jr_hb", 1, TransferKind::jump_register, std::nullopt},
        Entering{"jalr", 2, TransferKind::jump_and_link_register, 31},
        Entering{"jalr_t1", 3, TransferKind::jump_and_link_register, T1},
        Entering{"j", 4, TransferKind::jump, std::nullopt},
        Entering{"jal", 5, TransferKind::jump_and_link, 31},
        Entering{"b", 6, TransferKind::branch, std::nullopt},
        Entering{"bal", 7, TransferKind::branch_and_link, 31}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Phases, SplitAtTheFirstInstructionInTheSecondPhasesRange)
{
    const uint32_t high = fixture_symbol("relocate", "high");
    const uint32_t image = fixture_symbol("relocate", "_end") - RUN_ADDRESS;
    BoardConfig at_high;
    at_high.phase2 = {high, KSEG1};

    const RunResult moved = boot_relocate(std::nullopt, 0, at_high);
    const RunResult moved_default = boot_relocate(std::nullopt, 0);
    const RunResult elsewhere = boot_relocate(0x80100000, 0, at_high);
    const RunResult in_place = boot_relocate(RUN_ADDRESS, 0, at_high);
    const RunResult writing = boot_relocate(std::nullopt, 100, at_high);
    for (const RunResult* r : {&moved, &moved_default, &elsewhere, &in_place, &writing})
        ASSERT_EQ(r->outcome, Outcome::hand_off);

    // The default boundary, RUN_ADDRESS, is first crossed at `high` by an image that moves.
    EXPECT_EQ(moved_default.phase1_instructions, moved.phase1_instructions);
    EXPECT_EQ(moved_default.phase2_instructions, moved.phase2_instructions);
    // Phase 2 does not depend on where the image started.
    EXPECT_EQ(elsewhere.phase2_instructions, moved.phase2_instructions);
    EXPECT_EQ(in_place.phase2_instructions, moved.phase2_instructions);
    // Phase 1 differs by the copy (7 per word), the cache loop (6 per line) and 10 more.
    EXPECT_EQ(elsewhere.phase1_instructions, moved.phase1_instructions);
    EXPECT_EQ(
        moved.phase1_instructions - in_place.phase1_instructions, 10 + 7 * (image / 4) + 6 * (image / 32));
    // Phase 2 grows by the 5-instruction loop per byte written; phase 1 does not.
    EXPECT_EQ(writing.phase1_instructions, moved.phase1_instructions);
    EXPECT_EQ(writing.phase2_instructions - moved.phase2_instructions, 5u * 100);
}

TEST(Output, DecodedBytesAreReadBackAndCounted)
{
    Board board;
    board.load_elf(fixture_path("relocate.elf"));
    board.write_word(P_COUNT, 1000);
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);

    const std::vector<uint8_t> bytes = board.read_ram(LOAD_ADDRESS, 1000);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7)) << i;
    EXPECT_TRUE(result.output.written);
    EXPECT_EQ(result.output.lowest, LOAD_ADDRESS);
    EXPECT_EQ(result.output.highest, LOAD_ADDRESS + 999);
    EXPECT_EQ(bytes_decoded(result, board.config()), 1000u);
    // Physical and kseg1 addresses reach the same RAM.
    EXPECT_EQ(board.read_word(physical_address(LOAD_ADDRESS)), board.read_word(LOAD_ADDRESS));
    EXPECT_EQ(board.read_word(LOAD_ADDRESS - KSEG0 + KSEG1), board.read_word(LOAD_ADDRESS));
}

} // namespace
