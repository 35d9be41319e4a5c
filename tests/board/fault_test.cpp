// Faults: unmapped accesses and exceptions stop the run with the faulting instruction's address
// (found inside its block) and the address it accessed.

#include "board/board.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

struct FaultCase {
    const char* name;
    uint32_t selector; // a0 of faults.S
    FaultKind kind;
    // -1 for the unmapped kinds, which are not processor exceptions.
    int32_t exception;
    // Empty where the instruction accesses no memory, as for break; the address is then not
    // compared.
    std::optional<uint32_t> address;
    const char* what;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class Faults : public testing::TestWithParam<FaultCase> { };

TEST_P(Faults, ReportTheInstructionAndTheAddress)
{
    const FaultCase& c = GetParam();
    BoardConfig config;
    // The first argument word reaches the program in a0, where the fixture picks the case to run.
    config.args[0] = c.selector;
    Board board(config);
    board.load_elf(fixture_path("faults.elf"));
    const RunResult result = board.run();

    ASSERT_EQ(result.outcome, Outcome::fault);
    ASSERT_TRUE(result.fault);
    const Fault& fault = *result.fault;
    EXPECT_EQ(fault.kind, c.kind) << fault.what;
    EXPECT_EQ(fault.exception, c.exception) << fault.what;
    // The fixture keeps the address of the instruction that is to fault in s7. For jump_unmapped
    // that is the jump's target, since the fetch there is what fails.
    EXPECT_EQ(fault.pc, result.registers.gpr[S7]) << fault.what;
    EXPECT_EQ(result.registers.pc, fault.pc);
    if (c.address)
        EXPECT_EQ(fault.address, *c.address) << fault.what;
    EXPECT_NE(fault.what.find(c.what), std::string::npos) << fault.what;
    // 7 instructions of dispatch and 3 of the case completed; the faulting one did not.
    EXPECT_EQ(result.instructions, 10u);
    // The total again, so no instruction was counted in phase 2.
    EXPECT_EQ(result.phase1_instructions, 10u);
}

// The exception numbers are not the codes of the MIPS Cause register, where a break is 9, a load
// address error 4 and a reserved instruction 10. The unaligned address 0x80100002 is a multiple of
// 2 but not of 4, so a halfword load there would not fault. A new case must keep to three
// completed instructions before its fault, or the count of 10 no longer holds.
INSTANTIATE_TEST_SUITE_P(Cases, Faults,
    testing::Values(FaultCase{"read_unmapped", 0, FaultKind::read_unmapped, -1, 0x84000008,
                        "read of unmapped address 0x84000008"},
        FaultCase{"write_unmapped", 1, FaultKind::write_unmapped, -1, 0x84000010,
            "write to unmapped address 0x84000010"},
        FaultCase{"break", 2, FaultKind::exception, 18, std::nullopt, "break"},
        FaultCase{"unaligned_load", 3, FaultKind::exception, 12, 0x80100002, "address error on load"},
        FaultCase{"jump_unmapped", 4, FaultKind::fetch_unmapped, -1, 0x84000000,
            "fetch from unmapped address 0x84000000"},
        FaultCase{"reserved_instruction", 5, FaultKind::exception, 20, std::nullopt, "reserved instruction"}),
    [](const auto& info) { return std::string(info.param.name); });

// A return to the boot firmware ends at its (unmapped) ROM.
TEST(Faults, ReturnToTheFirmwareFaultsAtItsReturnAddress)
{
    // The words 0x03E00008 (jr ra) and 0 (a nop for the delay slot), in big-endian bytes.
    const uint8_t jr_ra[] = {0x03, 0xE0, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00};
    Board board;
    board.load_raw(jr_ra, LOAD_ADDRESS);
    const RunResult result = board.run();
    ASSERT_EQ(result.outcome, Outcome::fault);
    EXPECT_EQ(result.fault->kind, FaultKind::fetch_unmapped);
    // The fault's pc is the address that could not be fetched, not that of the jr. It equals the
    // configured return address because the board starts the program with that value in ra.
    EXPECT_EQ(result.fault->pc, board.config().return_address);
}

} // namespace
