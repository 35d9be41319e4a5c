// The sample kernel, started as a loader would leave it: its raw bytes at LOAD_ADDRESS, entered at
// the first one. It reports its entry registers and the checksum of the bytes it finds there.

#include "board/board.h"
#include "tests/support/fnv1a.h"
#include "tests/support/sample_kernel_report.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace board;
using namespace board_test;

RunResult start_kernel(const std::vector<uint8_t>& image, const BoardConfig& config)
{
    Board board(config);
    board.load_raw(image, LOAD_ADDRESS);
    return board.run();
}

TEST(SampleKernel, ReportsItsEntryRegistersAndItsChecksum)
{
    const std::vector<uint8_t> image = file_bytes(sample_kernel_path());
    BoardConfig config;
    config.args = {0x11111111, 0x22222222, 0xFFFFFFFF, 0x00000000};
    config.stack_pointer = 0x81CCE170;
    const RunResult result = start_kernel(image, config);

    // It ends in its own halt loop; entering at LOAD_ADDRESS is not a hand-off.
    ASSERT_EQ(result.outcome, Outcome::halt) << result.console;
    const auto report = parse_sample_kernel_report(result.console);
    ASSERT_TRUE(report) << result.console;
    EXPECT_EQ(report->args, config.args);
    EXPECT_EQ(report->stack_pointer, config.stack_pointer);
    EXPECT_EQ(report->size, image.size());
    EXPECT_EQ(report->checksum, fnv1a_32(image));
    EXPECT_EQ(result.console.substr(0, 11), "kernel: a0=");
    EXPECT_EQ(result.console.substr(result.console.size() - 2), "\n\r");
}

// One changed byte of the image (its halt loop's delay slot nop becomes ssnop) changes the
// checksum it prints: a decoding error anywhere shows.
TEST(SampleKernel, ChecksumsTheBytesInMemory)
{
    std::vector<uint8_t> image = file_bytes(sample_kernel_path());
    ASSERT_GE(image.size(), 0x20u);
    // halt: b halt; nop -- at offsets 0x18 and 0x1c, as entry.S lays them out.
    ASSERT_EQ(image[0x18], 0x10);
    ASSERT_EQ(image[0x1F], 0x00);
    image[0x1F] = 0x40;
    const RunResult result = start_kernel(image, {});
    ASSERT_EQ(result.outcome, Outcome::halt);
    const auto report = parse_sample_kernel_report(result.console);
    ASSERT_TRUE(report) << result.console;
    EXPECT_EQ(report->checksum, fnv1a_32(image));
    EXPECT_NE(report->checksum, fnv1a_32(file_bytes(sample_kernel_path())));
}

TEST(Fnv1a, KnownValues)
{
    const uint8_t a[] = {'a'};
    const uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(fnv1a_32({}), 0x811C9DC5u);
    EXPECT_EQ(fnv1a_32(a), 0xE40C292Cu);
    EXPECT_EQ(fnv1a_32(foobar), 0xBF9CF968u);
}

} // namespace
