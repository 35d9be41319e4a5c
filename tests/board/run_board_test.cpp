// run_board: console on stdout, summary on stderr, and an exit code for each outcome.

#include "board/hex.h"
#include "board/run_board_options.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace board;
using namespace board_test;

// Runs the run_board program as a child process and checks what a caller sees: exit code, standard
// output and standard error. Each run goes through the shell with both streams redirected to files
// in the test temp directory, which are then read back whole into one result. A parameterised
// suite takes one command line per case and compares the exit code and a piece of text from each
// stream. A separate test looks closer at the counts in the summary.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that can't be opened gives an empty string, not an error, so it shows up as a failed text
// check in the caller.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Call this only while a test is running: the file names come from the current test, and outside
// one there is no test info to read.
CommandRun run_board(const std::string& arguments)
{
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name holds a slash, as in ExitsWithTheOutcomesCode/halt, which would
    // otherwise name a directory that doesn't exist.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string base = testing::TempDir() + "run_board_" + name;
    const std::string command
        = std::string(run_board_path()) + " " + arguments + " >" + base + ".out 2>" + base + ".err";
    const int status = std::system(command.c_str());
    CommandRun run;
    // A child ended by a signal has no exit code; -1 lies outside 0 to 255, so it can't match an
    // expected one.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(base + ".out");
    run.err = slurp(base + ".err");
    return run;
}

struct CliCase {
    // Also the suffix of the gtest name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::string arguments;
    int status;
    // Matched as a substring anywhere in the stream, so a case pins only the part it is about.
    std::string err_has;
    std::string out_has;
    friend void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
};

class RunBoard : public testing::TestWithParam<CliCase> { };

// Addresses as run_board's options take them and its summary prints them.
const std::string LOAD = hex(LOAD_ADDRESS);
const std::string RUN = hex(RUN_ADDRESS);

TEST_P(RunBoard, ExitsWithTheOutcomesCode)
{
    const CliCase& c = GetParam();
    const CommandRun run = run_board(c.arguments);
    // Expectations rather than assertions, so one run reports a wrong code and wrong text
    // together.
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
}

// A fence violation decides the exit code even when the program halts or hands off; the outcome
// line still tells how it ended. The write fence cases differ only in their upper bound: the stack
// write at 0x81efffe0 is below 0x81f00000 but above 0x81eff000.
INSTANTIATE_TEST_SUITE_P(Cases, RunBoard,
    testing::Values(CliCase{"hand_off", fixture_path("relocate.elf"), EXIT_HAND_OFF,
                        "outcome: hand-off to " + LOAD + "\n", ""},
        CliCase{"entered_by", fixture_path("relocate.elf"), EXIT_HAND_OFF, "entered by: jr at " + RUN.substr(0, 5), ""},
        CliCase{"hand_off_from_run_address", fixture_path("relocate.elf") + " --load-address " + RUN,
            EXIT_HAND_OFF, "registers: a0=0x0a0a0a0a a1=0x0b0b0b0b a2=0x0c0c0c0c a3=0x0d0d0d0d", ""},
        CliCase{"halt", fixture_path("console.elf") + " --busy 2 3", EXIT_HALT, "outcome: halt at", "ok\n"},
        CliCase{"fault", fixture_path("faults.elf") + " --args 0 0 0 0", EXIT_FAULT,
            "outcome: fault: read of unmapped address 0x84000008 at pc", ""},
        CliCase{"limit", fixture_path("count.elf") + " --args 0xffffffff 0 0 0 --limit 1000", EXIT_LIMIT,
            "outcome: limit of 1000 instructions", ""},
        CliCase{"raw_kernel", "--raw " + LOAD + " " + sample_kernel_path() + " --args 1 2 3 4",
            EXIT_HALT, "instructions: ", "kernel: a0=00000001 a1=00000002 a2=00000003 a3=00000004"},
        CliCase{"recording",
            fixture_path("relocate.elf") + " --record " + LOAD + " " + hex(LOAD_ADDRESS + 16)
                + " --mfc0 12 0 0x400004",
            EXIT_HAND_OFF, "  " + LOAD + " mtc0 $18,0 0x00000000\n", ""},
        CliCase{"fences_kept",
            fixture_path("relocate.elf") + " --allow-write " + RUN + " 0x81f00000 --forbid-read 0x81f80010 0x81f80020",
            EXIT_HAND_OFF, "fence violations: 0\n", ""},
        CliCase{"write_fence_on_a_hand_off", fixture_path("relocate.elf") + " --allow-write " + RUN + " 0x81eff000",
            EXIT_FENCE, "fence violations: 4\n  write of 4 bytes at 0x81efffe0", ""},
        CliCase{"read_fence_on_a_hand_off", fixture_path("relocate.elf") + " --forbid-read 0x81f80000 0x81f80004",
            EXIT_FENCE, "fence violations: 1\n  read of 4 bytes at 0x81f80000", ""},
        CliCase{"read_fence_on_a_halt", fixture_path("console.elf") + " --forbid-read " + LOAD + " " + hex(LOAD_ADDRESS + 0x1000),
            EXIT_FENCE, "outcome: halt at", "ok\n"},
        CliCase{"missing_file", "/nonexistent/image.elf", EXIT_BAD_INPUT,
            "/nonexistent/image.elf: cannot open", ""},
        CliCase{"not_elf", sample_kernel_path(), EXIT_BAD_INPUT, "not an ELF file", ""},
        CliCase{"load_address_outside_ram", fixture_path("count.elf") + " --load-address 0x84000000",
            EXIT_BAD_INPUT, "do not fit in 64 MiB of RAM", ""},
        CliCase{
            "unknown_option", fixture_path("count.elf") + " --fast", EXIT_USAGE, "unknown option --fast", ""},
        CliCase{"no_image", "--limit 5", EXIT_USAGE, "no image given", ""},
        CliCase{"bad_number", fixture_path("count.elf") + " --limit lots", EXIT_USAGE,
            "--limit: 'lots' is not a number", ""},
        CliCase{"mfc0_without_record", fixture_path("count.elf") + " --mfc0 12 0 0", EXIT_USAGE,
            "--mfc0 needs --record", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunBoardSummary, CountsStackAndDecodedBytes)
{
    const CommandRun run
        = run_board(fixture_path("relocate.elf") + " --stack-range 0x81efe000 0x81f00000 --quiet");
    // Stops here on any other outcome, since the counts below hold only for a completed hand-off.
    ASSERT_EQ(run.status, EXIT_HAND_OFF) << run.err;
    EXPECT_EQ(run.out, "");
    // The depth runs from the top of the range to the lowest write: 0x81f00000 - 0x81efffe0 =
    // 0x20, or 32 bytes.
    EXPECT_NE(run.err.find("stack used: 32 bytes (lowest write 0x81efffe0 in [0x81efe000, 0x81f00000))"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("bytes decoded: 0 ("), std::string::npos) << run.err;
    // Only the label is checked, so a change in the fixture's length doesn't break this test.
    EXPECT_NE(run.err.find("instructions: "), std::string::npos) << run.err;
}

} // namespace
