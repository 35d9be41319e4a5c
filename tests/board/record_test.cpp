// What the board records beyond the console: coprocessor-0 writes, cache operations and
// barriers with faithful values, the lowest stack write, the fences, and words planted in RAM.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

constexpr uint32_t FIXTURE_STACK_TOP = RELOCATE_STACK_TOP;

// The fixture's symbols are linked at RUN_ADDRESS, so the distance of _end from there is the
// image's size wherever it is loaded.
uint32_t image_size()
{
    return fixture_symbol("relocate", "_end") - RUN_ADDRESS;
}

// The start-up part of relocate.S as it runs from LOAD_ADDRESS.
AddressRange startup_at_load_address()
{
    // startup_end is a linked address; its offset from RUN_ADDRESS is moved over to LOAD_ADDRESS,
    // where this part executes before the image is copied.
    return {LOAD_ADDRESS, LOAD_ADDRESS + (fixture_symbol("relocate", "startup_end") - RUN_ADDRESS)};
}

// For Status and Config, the value that mfc0 is made to return and the value the start-up must
// then write back.
struct Cp0Case {
    const char* name;
    uint32_t status_read;
    uint32_t status_written;
    uint32_t config_read;
    uint32_t config_written;
    friend void PrintTo(const Cp0Case& c, std::ostream* os) { *os << c.name; }
};

class Cp0Recording : public testing::TestWithParam<Cp0Case> { };

// The start-up's writes, in order, with the values its source registers held; mfc0 of Status and
// Config read what the test set.
TEST_P(Cp0Recording, RecordsEveryWriteCacheOperationAndBarrier)
{
    const Cp0Case& c = GetParam();
    BoardConfig config;
    config.cp0_range = startup_at_load_address();
    config.mfc0_values = {{CP0_STATUS, c.status_read}, {CP0_CONFIG, c.config_read}};
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);

    struct Expected {
        SystemOp op;
        Cp0Register reg;
        uint32_t value;
    };
    const std::vector<Expected> setup = {
        {SystemOp::mtc0, CP0_WATCHLO, 0},
        {SystemOp::mtc0, CP0_WATCHHI, 0},
        {SystemOp::mtc0, CP0_CAUSE, 0},
        {SystemOp::mfc0, CP0_STATUS, c.status_read},
        {SystemOp::mtc0, CP0_STATUS, c.status_written},
        {SystemOp::ehb, {}, 0},
        {SystemOp::mfc0, CP0_CONFIG, c.config_read},
        {SystemOp::mtc0, CP0_CONFIG, c.config_written},
        {SystemOp::mtc0, CP0_COUNT, 0},
        {SystemOp::mtc0, CP0_COMPARE, 0},
        {SystemOp::ehb, {}, 0},
    };
    const uint32_t lines = image_size() / CACHE_LINE_SIZE;
    ASSERT_EQ(result.cp0_events.size(), setup.size() + 2 * lines + 1);
    for (size_t i = 0; i < setup.size(); ++i) {
        const Cp0Event& event = result.cp0_events[i];
        EXPECT_EQ(event.op, setup[i].op) << i;
        if (event.op == SystemOp::mtc0 || event.op == SystemOp::mfc0) {
            EXPECT_EQ(event.reg, setup[i].reg) << i;
            EXPECT_EQ(event.value, setup[i].value) << i;
        }
        EXPECT_TRUE(config.cp0_range->contains(event.pc)) << i;
    }
    for (uint32_t line = 0; line < lines; ++line) {
        const Cp0Event& data = result.cp0_events[setup.size() + 2 * line];
        const Cp0Event& instruction = result.cp0_events[setup.size() + 2 * line + 1];
        EXPECT_EQ(data.op, SystemOp::cache);
        EXPECT_EQ(data.cache_op, CACHE_HIT_WRITEBACK_INV_D);
        EXPECT_EQ(data.address, RUN_ADDRESS + line * CACHE_LINE_SIZE);
        EXPECT_EQ(instruction.op, SystemOp::cache);
        EXPECT_EQ(instruction.cache_op, CACHE_HIT_INVALIDATE_I);
        EXPECT_EQ(instruction.address, RUN_ADDRESS + line * CACHE_LINE_SIZE);
    }
    EXPECT_EQ(result.cp0_events.back().op, SystemOp::sync);
}

// Status gets bit 28 set and its low five bits cleared: 0x00400004 becomes 0x10400000, with bit 22
// kept. Config gets 3 in its low three bits: 0x80008482 becomes 0x80008483, while 0x80000003
// already has it and is written back unchanged.
INSTANTIATE_TEST_SUITE_P(Values, Cp0Recording,
    testing::Values(Cp0Case{"bev_erl_k0_uncached", 0x00400004, 0x10400000, 0x80008482, 0x80008483},
        Cp0Case{"all_low_bits_k0_cached", 0x1000FF1F, 0x1000FF00, 0x80000003, 0x80000003}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a value set, mfc0 records what the emulated processor holds, and the write that
// follows carries the value computed from it.
TEST(Cp0Recording, RecordsTheProcessorsOwnValuesWhenNoneIsSet)
{
    BoardConfig config;
    config.cp0_range = startup_at_load_address();
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);
    // Indexes 3 and 4 are read next; the three writes that clear WatchLo, WatchHi and Cause come
    // before them.
    ASSERT_GE(result.cp0_events.size(), 5u);
    const Cp0Event& read = result.cp0_events[3];
    const Cp0Event& write = result.cp0_events[4];
    ASSERT_EQ(read.op, SystemOp::mfc0);
    ASSERT_EQ(write.op, SystemOp::mtc0);
    // The OR sets the low five bits whatever they were, so that the XOR surely clears them; bit 28
    // stays set. A read of 0x00400004 gives 0x1040001F and then 0x10400000.
    EXPECT_EQ(write.value, (read.value | 0x1000001F) ^ 0x1F);
    EXPECT_EQ(result.registers.status & 0x1000001F, 0x10000000u); // and the processor took it
}

TEST(Stack, LowestWriteWithinTheRange)
{
    BoardConfig config;
    config.stack_range = AddressRange{FIXTURE_STACK_TOP - 0x2000, FIXTURE_STACK_TOP};
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"));
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);
    ASSERT_TRUE(result.stack.written);
    // The pushes cover top - 32 to top - 17, that is 0x81EFFFE0 to 0x81EFFFEF. Both ends are byte
    // addresses that were written, so the highest is the last byte of the uppermost word and not
    // the start of it.
    EXPECT_EQ(result.stack.lowest, FIXTURE_STACK_TOP - 32); // four words pushed below sp = top - 16
    EXPECT_EQ(result.stack.highest, FIXTURE_STACK_TOP - 17);

    // The same program watched over the 0x2000 bytes below the first range: its pushes do not
    // reach there, so nothing may be reported as written.
    BoardConfig elsewhere;
    elsewhere.stack_range = AddressRange{FIXTURE_STACK_TOP - 0x4000, FIXTURE_STACK_TOP - 0x2000};
    Board other(elsewhere);
    other.load_elf(fixture_path("relocate.elf"));
    EXPECT_FALSE(other.run().stack.written);
}

// One run of the fixture with at most one stray access. The last two fields are compared when
// exactly one violation is expected.
struct FenceCase {
    const char* name;
    uint32_t poke;       // 0: none
    uint32_t extra_read; // 0: none
    uint64_t violations;
    bool write;
    uint32_t address;
    friend void PrintTo(const FenceCase& c, std::ostream* os) { *os << c.name; }
};

class Fences : public testing::TestWithParam<FenceCase> { };

TEST_P(Fences, ReportWritesOutsideAndReadsInside)
{
    const FenceCase& c = GetParam();
    constexpr uint32_t bytes = 64;
    BoardConfig config;
    // What a correct run writes: the image copied to RUN_ADDRESS, the output at LOAD_ADDRESS and
    // the stack. The parameter words lie outside all three, yet the first case expects no
    // violation, so the test's own write_word calls do not count.
    config.allowed_writes = std::vector<AddressRange>{{RUN_ADDRESS, RUN_ADDRESS + image_size()},
        {LOAD_ADDRESS, LOAD_ADDRESS + bytes}, {FIXTURE_STACK_TOP - 0x2000, FIXTURE_STACK_TOP}};
    // A single word, so the cases can probe the words on either side of it.
    config.forbidden_reads = {{0x81000100, 0x81000104}};
    Board board(config);
    board.load_elf(fixture_path("relocate.elf"));
    board.write_word(P_COUNT, bytes);
    board.write_word(P_POKE, c.poke);
    board.write_word(P_EXTRA_READ, c.extra_read);
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);
    EXPECT_EQ(result.fence_violation_count, c.violations);
    ASSERT_EQ(result.fence_violations.size(), c.violations);
    if (c.violations == 1) {
        EXPECT_EQ(result.fence_violations[0].write, c.write);
        EXPECT_EQ(result.fence_violations[0].address, c.address);
        EXPECT_EQ(result.fence_violations[0].size, 4u);
        // The access comes from the code at or after `high`, not from the start-up's copy.
        EXPECT_GE(result.fence_violations[0].block, fixture_symbol("relocate", "high"));
    }
}

// The ranges exclude their end: a write at LOAD_ADDRESS + 64 is the first one outside the output,
// and a read at 0x81000104 is already allowed. The word at 0x810000FC ends just before the
// forbidden one. A write through kseg1 is reported with the address the program used, 0xA1000000,
// not with its kseg0 alias 0x81000000.
INSTANTIATE_TEST_SUITE_P(Cases, Fences,
    testing::Values(FenceCase{"clean", 0, 0, 0, false, 0},
        FenceCase{"write_outside", 0x81000000, 0, 1, true, 0x81000000},
        FenceCase{"write_through_kseg1", 0xA1000000, 0, 1, true, 0xA1000000},
        FenceCase{"write_just_past_the_output", LOAD_ADDRESS + 64, 0, 1, true, LOAD_ADDRESS + 64},
        FenceCase{"read_inside", 0, 0x81000100, 1, false, 0x81000100},
        FenceCase{"read_just_past", 0, 0x81000104, 0, false, 0},
        FenceCase{"read_just_before", 0, 0x810000FC, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Words written before the boot are what the program finds: garbage planted in its variables, or
// here a word it loads into v1.
TEST(Planting, TheProgramReadsWhatTheTestPlanted)
{
    Board board;
    board.load_elf(fixture_path("relocate.elf"));
    board.write_word(0x80800000, 0xDEADBEEF);
    // The parameter holds the address of the word, not the word itself: the program loads
    // 0x80800000 from P_PEEK and then 0xDEADBEEF from there.
    board.write_word(P_PEEK, 0x80800000);
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::hand_off);
    EXPECT_EQ(result.registers.gpr[V1], 0xDEADBEEFu);
}

} // namespace
