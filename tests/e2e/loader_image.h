// A loader image built for a test, with the addresses its link fixed, and a board set up to boot
// it the way the boot firmware would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "tests/support/image_builder.h"

struct LoaderImage {
    ImageBuild build;
    std::vector<uint8_t> raw; // loader.bin
    uint32_t payload_start = 0, payload_end = 0, bss_start = 0, bss_end = 0, stack_top = 0;
    uint32_t boot_kernel = 0;

    uint32_t code_size() const { return payload_start - RUN_ADDRESS; }
    uint32_t copy_size() const { return bss_start - RUN_ADDRESS; }
    std::vector<uint8_t> stream() const;
};

// Builds from a kernel image or a stream (kind "--kernel" or "--stream") into `out_dir`; fails
// the test if the build fails.
LoaderImage build_loader(const std::string& kind, const std::string& input, const std::string& out_dir);

// A board configured for this image: stack watched, phase 2 from boot_kernel's first instruction.
board::BoardConfig board_config(const LoaderImage& image);

// What the loader puts on the line, each line feed followed by a carriage return.
extern const std::string BANNER;
extern const std::string SUCCESS_TEXT;
extern const std::string REFUSAL_TEXT;
extern const std::string DATA_ERROR_TEXT;

// The loader's eight variables as a run left them, in their order from BSS_START.
struct Variables {
    uint32_t payload_remaining = 0;
    uint32_t payload_cursor = 0;
    uint32_t lc = 0, lp = 0, pb = 0, probs = 0; // lzma_decoder_state
    uint32_t kernel_size = 0;
    uint32_t kernel_load_address = 0;
};

Variables read_variables(const board::Board& board, const LoaderImage& image);

// Compares all eight, each by its name; the caller's SCOPED_TRACE names the road.
void expect_variables(const Variables& actual, const Variables& expected);

