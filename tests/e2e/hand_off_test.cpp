// The sample kernel booted through the loader: the write-back over the kernel, the UART's busy
// pattern, and what the kernel finds at its entry.
#include <gtest/gtest.h>

#include "tests/support/sample_kernel_report.h"
#include "loader_image.h"

namespace {

// Built on the first call and shared by the tests below, so the build runs once per process. The
// image is const, and each test loads it into a board of its own.
const LoaderImage& sample_image()
{
    // Declared before the image because the build writes into this folder; being the older static,
    // it is also destroyed after the image.
    static ScratchDir dir;
    static const LoaderImage image = build_loader("--kernel", SAMPLE_KERNEL_BIN, dir.path("image"));
    return image;
}

TEST(HandOff, TheSampleKernelRunsWithTheEntryWords)
{
    const LoaderImage& image = sample_image();
    board::BoardConfig config = board_config(image);
    config.entry = 0; // run on through the hand-off into the kernel, until it halts
    board::Board board(config);
    board.load_elf(image.build.elf);
    const board::RunResult r = board.run();
    ASSERT_EQ(r.outcome, board::Outcome::halt) << (r.fault ? r.fault->what : "") << r.console;
    // This has to be an assertion that stops the test: the substr below throws when the console is
    // shorter than the success text.
    ASSERT_EQ(r.console.substr(0, SUCCESS_TEXT.size()), SUCCESS_TEXT);
    const auto report = board::parse_sample_kernel_report(r.console.substr(SUCCESS_TEXT.size()));
    ASSERT_TRUE(report.has_value()) << r.console;
    EXPECT_EQ(report->args, config.args);
    // The kernel starts with the stack pointer 16 bytes below STACK_TOP, the size of a MIPS O32
    // argument area.
    EXPECT_EQ(report->stack_pointer, image.stack_top - 16);
    const std::vector<uint8_t> kernel = read_bytes(SAMPLE_KERNEL_BIN);
    EXPECT_EQ(report->size, kernel.size());
    EXPECT_TRUE(board.read_ram(LOAD_ADDRESS, kernel.size()) == kernel);
}

// A jump, not a call: nothing in the loader expects control back, and no register but the
// argument words and the stack pointer is the kernel's to rely on.
TEST(HandOff, EntersTheKernelByAJumpRegisterThatLinksNothing)
{
    const LoaderImage& image = sample_image();
    board::Board board(board_config(image));
    board.load_elf(image.build.elf);
    const board::RunResult r = board.run();
    ASSERT_EQ(r.outcome, board::Outcome::hand_off) << (r.fault ? r.fault->what : "") << r.console;
    ASSERT_TRUE(r.hand_off->entered_by.has_value()) << "execution ran on into the kernel";
    const board::EntryTransfer& by = *r.hand_off->entered_by;
    EXPECT_EQ(by.transfer.kind, board::TransferKind::jump_register)
        << board::transfer_kind_name(by.transfer.kind) << " at 0x" << std::hex << by.pc;
    EXPECT_EQ(by.transfer.link_register, std::nullopt);
    // A linking jump at pc would leave pc + 8 in ra, past the jump and its delay slot: 0x80000100
    // would give 0x80000108.
    EXPECT_NE(r.registers.gpr[31], by.pc + 8) << "ra holds the jump's return address";
    // From the loader's code at its run address.
    EXPECT_GE(by.pc, RUN_ADDRESS);
    EXPECT_LT(by.pc, image.payload_start);
}

TEST(HandOff, WritesBackEveryLineOfTheKernelAndNothingMore)
{
    const LoaderImage& image = sample_image();
    board::BoardConfig config = board_config(image);
    // Limits the recorded events to the loader's code at its run address, which keeps start-up's
    // own coprocessor 0 writes out of the checks below.
    config.cp0_range = board::AddressRange{RUN_ADDRESS, image.payload_start};
    board::Board board(config);
    board.load_elf(image.build.elf);
    const board::RunResult r = board.run();
    ASSERT_EQ(r.outcome, board::Outcome::hand_off);

    const uint32_t size = static_cast<uint32_t>(read_bytes(SAMPLE_KERNEL_BIN).size());
    // Index of the last 32-byte line touched, minus that of the first, plus one. From an aligned
    // LOAD_ADDRESS, 32 bytes give 1 line and 33 give 2.
    const uint32_t lines = ((LOAD_ADDRESS + size - 1) / 32) - LOAD_ADDRESS / 32 + 1;
    std::vector<board::Cp0Event> caches;
    for (const board::Cp0Event& e : r.cp0_events) {
        EXPECT_NE(e.op, board::SystemOp::mtc0) << "only start-up writes coprocessor 0";
        EXPECT_NE(e.op, board::SystemOp::sync) << "no barrier after the write-back";
        if (e.op == board::SystemOp::cache)
            caches.push_back(e);
    }
    // Stops here on a wrong count, since the loop indexes two events per line and back() needs at
    // least one.
    ASSERT_EQ(caches.size(), 2u * lines);
    // Each line takes a pair in this order: the data cache is written back first, so that an
    // instruction fetch after the invalidate finds the new bytes in memory.
    for (uint32_t i = 0; i < lines; ++i) {
        EXPECT_EQ(caches[2 * i].cache_op, CACHE_HIT_WRITEBACK_INV_D) << i;
        EXPECT_EQ(caches[2 * i + 1].cache_op, CACHE_HIT_INVALIDATE_I) << i;
        EXPECT_EQ(caches[2 * i].address, LOAD_ADDRESS + 32 * i);
        EXPECT_EQ(caches[2 * i + 1].address, LOAD_ADDRESS + 32 * i);
    }
    EXPECT_EQ(caches.back().address, (LOAD_ADDRESS + size - 1) & ~31u);
}

TEST(HandOff, EveryByteWaitsForTheHoldingRegisterBeforeAndAfter)
{
    const LoaderImage& image = sample_image();
    // With k 2 and m 3 each byte costs 3 loads, 1 store and 4 loads, so 8 accesses.
    for (auto [k, m] : {std::pair{0u, 0u}, std::pair{2u, 3u}}) {
        board::BoardConfig config = board_config(image);
        config.busy = {k, m};
        board::Board board(config);
        board.load_elf(image.build.elf);
        const board::RunResult r = board.run();
        ASSERT_EQ(r.outcome, board::Outcome::hand_off);
        ASSERT_EQ(r.console, SUCCESS_TEXT);
        // For each byte: k + 1 status loads, one 32-bit store, m + 1 status loads.
        std::size_t at = 0;
        for (char byte : r.console) {
            for (uint32_t i = 0; i <= k; ++i, ++at) {
                ASSERT_LT(at, r.uart.size());
                EXPECT_FALSE(r.uart[at].store);
                EXPECT_EQ(r.uart[at].offset, 0x14u);
                EXPECT_EQ(r.uart[at].size, 4u);
            }
            ASSERT_LT(at, r.uart.size());
            EXPECT_TRUE(r.uart[at].store);
            EXPECT_EQ(r.uart[at].offset, 0u);
            EXPECT_EQ(r.uart[at].size, 4u);
            // Going through signed char fixes the sign extension whatever the host's plain char
            // is: 0x41 stays 0x41, while 0x80 would become 0xFFFFFF80.
            EXPECT_EQ(r.uart[at].value, static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte))));
            ++at;
            for (uint32_t i = 0; i <= m; ++i, ++at) {
                ASSERT_LT(at, r.uart.size());
                EXPECT_FALSE(r.uart[at].store);
            }
        }
        // The index has run on across all bytes, so equality rules out any further UART access.
        EXPECT_EQ(at, r.uart.size());
    }
}

} // namespace
