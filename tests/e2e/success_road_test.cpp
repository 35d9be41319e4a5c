// A kernel-sized payload (about 16 MB of real big-endian MIPS code and data) booted from
// LOAD_ADDRESS, as the boot firmware starts it.
#include <gtest/gtest.h>

#include "loader_image.h"

namespace {

// Boots the large payload once for the whole suite and lets each test examine one side of the
// finished run: console, memory, registers, variables or stack. The suite's set-up leaves the
// board and its result in static pointers, and the tests only read them, so they can run in any
// order.
class SuccessRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir;
        const std::string payload = dir_->path("payload.bin");
        // A failed assertion returns from here at once and leaves the later pointers null, which
        // the deletes in TearDownTestSuite accept.
        ASSERT_EQ(run_process("/usr/bin/env", {"bash", MAKE_PAYLOAD_SCRIPT, payload}).exit_code, 0);
        payload_ = new std::vector<uint8_t>(read_bytes(payload));
        image_ = new LoaderImage(build_loader("--kernel", payload, dir_->path("image")));
        board_ = new board::Board(board_config(*image_));
        board_->load_elf(image_->build.elf);
        result_ = new board::RunResult(board_->run());
        std::printf("16 MB boot: %llu instructions (start-up %llu, the rest %llu), %.2f s, "
                    "deepest stack use %u bytes\n",
                    static_cast<unsigned long long>(result_->instructions),
                    static_cast<unsigned long long>(result_->phase1_instructions),
                    static_cast<unsigned long long>(result_->phase2_instructions), result_->seconds,
                    image_->stack_top - result_->stack.lowest);
    }
    static void TearDownTestSuite()
    {
        delete result_;
        delete board_;
        delete image_;
        delete payload_;
        delete dir_;
    }

    static ScratchDir* dir_;
    static std::vector<uint8_t>* payload_;
    static LoaderImage* image_;
    static board::Board* board_;
    static board::RunResult* result_;
};

ScratchDir* SuccessRoad::dir_;
std::vector<uint8_t>* SuccessRoad::payload_;
LoaderImage* SuccessRoad::image_;
board::Board* SuccessRoad::board_;
board::RunResult* SuccessRoad::result_;

TEST_F(SuccessRoad, HandsOffWithTheExactConsoleText)
{
    ASSERT_EQ(result_->outcome, board::Outcome::hand_off)
        << (result_->fault ? result_->fault->what : "") << "\n" << result_->console;
    EXPECT_EQ(result_->console, SUCCESS_TEXT);
    EXPECT_EQ(result_->registers.pc, LOAD_ADDRESS);
}

TEST_F(SuccessRoad, TheKernelIsTheOriginal)
{
    ASSERT_EQ(board::bytes_decoded(*result_, board_->config()), payload_->size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two vectors of 16 MB.
    EXPECT_TRUE(board_->read_ram(LOAD_ADDRESS, payload_->size()) == *payload_);
}

TEST_F(SuccessRoad, TheKernelGetsTheEntryWordsAndTheStack)
{
    const auto& gpr = result_->registers.gpr;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gpr[4 + i], board_->config().args[i]) << "a" << i;
    EXPECT_EQ(gpr[29], image_->stack_top - 16);
}

TEST_F(SuccessRoad, VariablesHoldTheirFinalValues)
{
    // Only the 13 header bytes move the cursor and the count; decoding the rest leaves both as
    // they were. The model's probabilities start at stack_top, directly above the stack.
    const uint32_t stream_length = image_->payload_end - image_->payload_start;
    expect_variables(read_variables(*board_, *image_),
                     {.payload_remaining = stream_length - 13,
                      .payload_cursor = image_->payload_start + 13,
                      .lc = 1, .lp = 2, .pb = 2,
                      .probs = image_->stack_top,
                      .kernel_size = 16000000,
                      .kernel_load_address = LOAD_ADDRESS});
}

TEST_F(SuccessRoad, StackStaysWithinItsEightKilobytes)
{
    // Without a write the lowest and highest addresses would mean nothing. A lowest address under
    // bss_end would mean that the stack had run into the variables.
    ASSERT_TRUE(result_->stack.written);
    EXPECT_GE(result_->stack.lowest, image_->bss_end);
    // The 16 bytes above the initial stack pointer are never written.
    EXPECT_LT(result_->stack.highest, image_->stack_top - 16);
}

} // namespace
