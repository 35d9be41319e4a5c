// run_board on an image that the image build wrote: the loader's stack comes from the
// loader.debug.elf beside the image, as the link fixed it, and is not guessed without one.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/hex.h"
#include "loader_image.h"

namespace {

TEST(RunBoardImage, TakesTheLoadersStackFromTheDebugElfBesideTheImage)
{
    ScratchDir dir;
    const LoaderImage image = build_loader("--kernel", SAMPLE_KERNEL_BIN, dir.path("image"));
    const std::string alone = dir.path("alone");
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(image.build.elf, alone + "/loader.elf");

    const std::string range = "[" + board::hex(image.bss_end) + ", " + board::hex(image.stack_top) + ")";
    struct Case {
        const char* what;
        std::string elf;
        bool stack_reported;
    } cases[] = {
        {"beside its loader.debug.elf", image.build.elf, true},
        {"alone", alone + "/loader.elf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = run_process(RUN_BOARD_PATH, {c.elf});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("Starting kernel at"), std::string::npos) << run.out;
        const bool reported = run.err.find("stack used:") != std::string::npos;
        EXPECT_EQ(reported, c.stack_reported) << run.err;
        if (c.stack_reported) {
            EXPECT_NE(run.err.find(" in " + range + ", the loader's, from loader.debug.elf)"),
                      std::string::npos)
                << run.err;
        }
    }
}

} // namespace
