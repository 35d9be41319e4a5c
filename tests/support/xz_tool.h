// xz, run as a separate program: an independent encoder and a strict decoder for .lzma files.
#pragma once

#include <stdint.h>

#include <span>
#include <string>
#include <vector>

#include "tests/support/lzma_format.h"

namespace decode_test {

struct ToolRun {
    int exit_status; // -1 if it did not exit normally
    std::vector<uint8_t> output;
    std::string errors;
};

// Runs xz with `arguments`, `input` on its standard input.
ToolRun run_xz(const std::vector<std::string>& arguments, std::span<const uint8_t> input);

// A whole .lzma file from `xz --format=lzma` at preset 6 with the given properties. xz states no
// size in the header and always ends the data with an end marker.
std::vector<uint8_t> xz_compress(std::span<const uint8_t> data, Properties p);

// `xz --format=lzma -dc` on a whole .lzma file.
ToolRun xz_decompress(std::span<const uint8_t> file);

} // namespace decode_test
