// The linked console_printf of a real image, called as a C caller or a debugger would: the format
// in a0, the words in a1-a3 and then on the caller's stack after its 16-byte argument area.
#include <gtest/gtest.h>

#include "loader_image.h"

namespace {

// Where the call returns: a `b .` that the board stops at.
constexpr uint32_t RETURN_ADDRESS = 0x80100000;
constexpr uint32_t FORMAT_ADDRESS = 0x80100100;
constexpr uint32_t BRANCH_TO_SELF = 0x1000FFFF;

struct Case {
    const char* format;
    std::vector<uint32_t> words;
    const char* expected;
};

TEST(ConsolePrintfOnTheBoard, TakesTheWordsFromRegistersAndTheCallersStack)
{
    ScratchDir dir;
    const LoaderImage image = build_loader("--kernel", SAMPLE_KERNEL_BIN, dir.path("image"));
    const uint32_t entry = symbol_value(image.build.debug_elf, "console_printf");
    // The caller's frame, well inside the loader's stack.
    const uint32_t caller_sp = image.stack_top - 256;

    const Case cases[] = {
        {"plain\n", {}, "plain\n\r"},
        {"%x\n", {0x80060000}, "80060000\n\r"},
        {"%x %x %x\n", {0x1A1A1A1A, 0x2B2B2B2B, 0x3C3C3C3C}, "1a1a1a1a 2b2b2b2b 3c3c3c3c\n\r"},
        {"%x %x %x %x %x %x\n", {0x10000001, 0x20000002, 0x30000003, 0x40000004, 0x50000005, 0x60000006},
         "10000001 20000002 30000003 40000004 50000005 60000006\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        board::BoardConfig config;
        config.entry = RETURN_ADDRESS;
        config.return_address = RETURN_ADDRESS;
        config.stack_pointer = caller_sp;
        config.phase2 = {entry, entry + 4};
        config.instruction_limit = 1'000'000;
        std::array<uint32_t, 3> in_registers = {0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3};
        for (size_t i = 0; i < c.words.size() && i < 3; ++i)
            in_registers[i] = c.words[i];
        config.args = {FORMAT_ADDRESS, in_registers[0], in_registers[1], in_registers[2]};

        board::Board board(config);
        board.write_ram(RUN_ADDRESS, image.raw);
        board.write_word(RETURN_ADDRESS, BRANCH_TO_SELF);
        board.write_word(RETURN_ADDRESS + 4, 0);
        const std::string format = c.format;
        board.write_ram(FORMAT_ADDRESS, std::vector<uint8_t>(format.c_str(), format.c_str() + format.size() + 1));
        // The caller's argument area holds garbage: the routine itself must store a1-a3 there.
        for (uint32_t offset = 0; offset < 16; offset += 4)
            board.write_word(caller_sp + offset, 0xDEADBEEF);
        for (size_t i = 3; i < c.words.size(); ++i)
            board.write_word(caller_sp + 16 + 4 * static_cast<uint32_t>(i - 3), c.words[i]);
        // Loaded again from the routine on, so that the run starts at its first instruction.
        board.load_raw(std::span<const uint8_t>(image.raw).subspan(entry - RUN_ADDRESS), entry);

        const board::RunResult r = board.run();
        if (r.outcome != board::Outcome::hand_off) {
            ADD_FAILURE() << "no return: " << board::outcome_name(r.outcome)
                          << (r.fault ? ": " + r.fault->what : "") << "; printed \"" << r.console << '"';
            continue;
        }
        EXPECT_EQ(r.registers.pc, RETURN_ADDRESS);
        EXPECT_EQ(r.registers.gpr[29], caller_sp) << "the stack pointer is not restored";
        EXPECT_EQ(r.console, c.expected);
    }
}

} // namespace
