// One run of the decoding step with guarded input, output and cells.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <ostream>
#include <span>
#include <vector>

#include "boot/decode.h"
#include "tests/support/lzma_format.h"

namespace decode_test {

// What every output byte holds before decoding.
constexpr uint8_t OUTPUT_FILL = 0xA5;

struct DecodeRun {
    DecodeOutcome outcome;
    std::vector<uint8_t> output;  // the whole output range afterwards
    bool output_guards_intact;    // nothing written just before or after the output range
    bool cell_guards_intact;      // nothing written just before or after the cells
    std::vector<uint32_t> cells;  // the cells afterwards, when asked for
};

// Decodes `input` (range-coded data only) into `output_size` bytes. A read past the input's end
// faults, and so does any write into the input.
DecodeRun run_decode(Properties p, std::span<const uint8_t> input, uint32_t output_size,
                     bool keep_cells = false);

// The output holds exactly `written` from its start and OUTPUT_FILL after it.
::testing::AssertionResult holds_exactly(const std::vector<uint8_t>& output,
                                         std::span<const uint8_t> written);

// The output holds some prefix of `expected` and OUTPUT_FILL after it: what a decoder that
// stopped early may leave. (An expected byte equal to OUTPUT_FILL simply lengthens the prefix.)
::testing::AssertionResult holds_prefix_of(const std::vector<uint8_t>& output,
                                           std::span<const uint8_t> expected);

const char* to_string(DecodeOutcome outcome);

} // namespace decode_test

// For GoogleTest's messages.
inline void PrintTo(DecodeOutcome outcome, std::ostream* os)
{
    *os << decode_test::to_string(outcome);
}
