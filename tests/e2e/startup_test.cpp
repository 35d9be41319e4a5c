// Start-up on the real image: entered at LOAD_ADDRESS, elsewhere, and at RUN_ADDRESS. The board
// stops at boot_kernel's first instruction, where start-up hands over.
#include <gtest/gtest.h>

#include "loader_image.h"

namespace {

using board::Cp0Event;
using board::SystemOp;

// Boots one shared loader image again and again and compares what the board recorded up to
// boot_kernel with what start-up must leave behind. Each run gets a fresh board, which run_startup
// fills with garbage before it starts, so a cleared variable or a copied byte can only be the
// loader's work. The tests then check registers and memory, and the recorded coprocessor 0 events,
// whose order matters as much as their content.
const LoaderImage& sample_image()
{
    // Declared before the image because the build writes into it, and static because every run
    // loads the ELF file from this directory again.
    static ScratchDir dir;
    static const LoaderImage image = build_loader("--kernel", SAMPLE_KERNEL_BIN, dir.path("image"));
    return image;
}

// The byte vectors are memory after the run: the 32 bytes from bss_start, the image at
// RUN_ADDRESS, and the gap between the image's end and bss_start. planted_tail is what that gap
// should hold after a copy.
struct StartupRun {
    board::RunResult result;
    std::vector<uint8_t> variables, copy, tail;
    std::vector<uint8_t> planted_tail;
};

// Boots the sample image from `load_address` up to boot_kernel, with garbage in the variables and
// in the bytes behind the image, and with what mfc0 reads of Status and Config set.
StartupRun run_startup(uint32_t load_address, uint32_t status, uint32_t config_register)
{
    const LoaderImage& image = sample_image();
    board::BoardConfig config = board_config(image);
    config.entry = image.boot_kernel;
    // Given at the load address, not at RUN_ADDRESS: for a load at 0x82000000 the range starts
    // there and is code_size() bytes long.
    config.cp0_range = board::AddressRange{load_address, load_address + image.code_size()};
    config.mfc0_values = {{board::CP0_STATUS, status}, {board::CP0_CONFIG, config_register}};
    board::Board board(config);
    board.load_elf(image.build.elf, load_address);

    StartupRun run;
    // The copy runs up to bss_start, which may lie past the last byte of loader.bin; this is the
    // difference. The fill counts up from 0xC0, so a shifted tail does not compare equal.
    const uint32_t tail_size = image.copy_size() - static_cast<uint32_t>(image.raw.size());
    for (uint32_t i = 0; i < tail_size; ++i)
        run.planted_tail.push_back(static_cast<uint8_t>(0xC0 + i));
    // At RUN_ADDRESS the source of the tail would also be its destination, so a match would prove
    // nothing.
    if (load_address != RUN_ADDRESS)
        board.write_ram(load_address + image.raw.size(), run.planted_tail);
    for (uint32_t a = image.bss_start; a < image.bss_end; a += 4)
        board.write_word(a, 0xDEADBEEF);

    run.result = board.run();
    run.variables = board.read_ram(image.bss_start, 32);
    run.copy = board.read_ram(RUN_ADDRESS, image.raw.size());
    run.tail = board.read_ram(RUN_ADDRESS + image.raw.size(), tail_size);
    return run;
}

std::vector<Cp0Event> of_kind(const std::vector<Cp0Event>& events, SystemOp op)
{
    // Keeps the recorded order, on which the pairing of neighbouring cache operations below
    // depends.
    std::vector<Cp0Event> out;
    for (const Cp0Event& e : events)
        if (e.op == op)
            out.push_back(e);
    return out;
}

TEST(Startup, MovesTheImageFromAnyLoadAddressAndEntersBootKernel)
{
    const LoaderImage& image = sample_image();
    for (uint32_t load : {LOAD_ADDRESS, 0x80100000u, 0x82000000u}) {
        const StartupRun run = run_startup(load, STATUS_BEV | STATUS_ERL, 0x80000082);
        ASSERT_EQ(run.result.outcome, board::Outcome::hand_off)
            << std::hex << load << ": " << (run.result.fault ? run.result.fault->what : "");
        EXPECT_EQ(run.result.registers.pc, image.boot_kernel);
        // Register 29 is the stack pointer; the 16 bytes above it are the argument save area of
        // the O32 calling convention. Registers 4 to 7 are a0 to a3.
        EXPECT_EQ(run.result.registers.gpr[29], image.stack_top - 16);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(run.result.registers.gpr[4 + i], board_config(image).args[i]);
        EXPECT_EQ(run.variables, std::vector<uint8_t>(32, 0)) << std::hex << load;
        EXPECT_TRUE(run.copy == image.raw) << std::hex << load;
        // Whatever followed the image at its load address is copied too, unchanged.
        EXPECT_EQ(run.tail, run.planted_tail) << std::hex << load;

        // Every line of the copy, data before instruction, then one sync.
        const std::vector<Cp0Event> caches = of_kind(run.result.cp0_events, SystemOp::cache);
        // Two operations a line: for i = 3, caches[6] and caches[7] must both name RUN_ADDRESS +
        // 96. The data line goes first, since an instruction fetch could otherwise refill from
        // memory that lacks the copied code.
        const uint32_t lines = image.copy_size() / 32;
        ASSERT_EQ(caches.size(), 2u * lines);
        for (uint32_t i = 0; i < lines; ++i) {
            EXPECT_EQ(caches[2 * i].cache_op, CACHE_HIT_WRITEBACK_INV_D);
            EXPECT_EQ(caches[2 * i].address, RUN_ADDRESS + 32 * i);
            EXPECT_EQ(caches[2 * i + 1].cache_op, CACHE_HIT_INVALIDATE_I);
            EXPECT_EQ(caches[2 * i + 1].address, RUN_ADDRESS + 32 * i);
        }
        const std::vector<Cp0Event> syncs = of_kind(run.result.cp0_events, SystemOp::sync);
        ASSERT_EQ(syncs.size(), 1u);
        EXPECT_GT(syncs[0].pc, caches.back().pc);
        // The last recorded event, so no cache operation or coprocessor write comes after the
        // sync.
        EXPECT_EQ(run.result.cp0_events.back().op, SystemOp::sync);
    }
}

TEST(Startup, AtTheRunAddressMakesNoCopyButStillClearsTheVariables)
{
    const LoaderImage& image = sample_image();
    const StartupRun run = run_startup(RUN_ADDRESS, STATUS_BEV | STATUS_ERL, 0x80000082);
    ASSERT_EQ(run.result.outcome, board::Outcome::hand_off);
    EXPECT_EQ(run.result.registers.gpr[29], image.stack_top - 16);
    EXPECT_EQ(run.variables, std::vector<uint8_t>(32, 0));
    EXPECT_TRUE(of_kind(run.result.cp0_events, SystemOp::cache).empty());
    EXPECT_TRUE(of_kind(run.result.cp0_events, SystemOp::sync).empty());
}

TEST(Startup, SetsCoprocessorZeroInOrder)
{
    struct Case {
        const char* what;
        uint32_t status, config, status_written, config_written;
    };
    // Status loses its low five bits and gains CU0, while the other bits stay: 0xFFFFFFFF becomes
    // 0xFFFFFFE0. Config gets 3 in its low three bits only, so 0xFFFFFFFF becomes 0xFFFFFFFB.
    const Case cases[] = {
        {"BEV and ERL, uncached kseg0", STATUS_BEV | STATUS_ERL, 0x80000082, STATUS_BEV | STATUS_CU0,
         0x80000083},
        {"CU0, IE, EXL, KSU and the mask, kseg0 already write-back", 0x1000FF1F, 0x80000083,
         0x1000FF00, 0x80000083},
        {"everything set", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFE0, 0xFFFFFFFB},
    };
    for (const Case& c : cases) {
        const StartupRun run = run_startup(LOAD_ADDRESS, c.status, c.config);
        std::vector<std::pair<board::Cp0Register, uint32_t>> writes;
        // Values and order are kept apart because an ehb has no register or value to compare;
        // mfc0, cache and sync events enter neither list.
        std::vector<SystemOp> order;
        for (const Cp0Event& e : run.result.cp0_events) {
            if (e.op == SystemOp::mtc0)
                writes.push_back({e.reg, e.value});
            if (e.op == SystemOp::mtc0 || e.op == SystemOp::ehb)
                order.push_back(e.op);
        }
        const std::vector<std::pair<board::Cp0Register, uint32_t>> expected = {
            {board::CP0_WATCHLO, 0}, {board::CP0_WATCHHI, 0}, {board::CP0_CAUSE, 0},
            {board::CP0_STATUS, c.status_written}, {board::CP0_CONFIG, c.config_written},
            {board::CP0_COUNT, 0}, {board::CP0_COMPARE, 0}};
        EXPECT_EQ(writes, expected) << c.what;
        // An ehb after the Status write and after the Compare write, and nowhere else.
        const std::vector<SystemOp> expected_order = {SystemOp::mtc0, SystemOp::mtc0, SystemOp::mtc0,
                                                      SystemOp::mtc0, SystemOp::ehb,  SystemOp::mtc0,
                                                      SystemOp::mtc0, SystemOp::mtc0, SystemOp::ehb};
        EXPECT_EQ(order, expected_order) << c.what;
    }
}

} // namespace
