/*
 * Runs the decoder once on guarded memory and judges the bytes it left. run_decode copies the
 * output, the guard results and, if asked, the cells into a plain record, because the guarded
 * blocks go away when it returns. The two holds_ checks then compare that output with expected
 * bytes, relying on OUTPUT_FILL to mark bytes that were not written.
 */
#include "tests/support/decode_run.h"

#include <algorithm>

#include "boot/variables.h"
#include "tests/support/guarded_memory.h"

namespace decode_test {

DecodeRun run_decode(Properties p, std::span<const uint8_t> input, uint32_t output_size,
                     bool keep_cells)
{
    GuardedInput in(input);
    GuardedOutput out(output_size, OUTPUT_FILL);
    GuardedCells cells(probability_cell_count(p.lc, p.lp));
    const LzmaDecoderState state{p.lc, p.lp, p.pb, cells.word()};
    // Kept for the comparison after the call: the decoder gets the address of state and must leave
    // all four fields as they were.
    const LzmaDecoderState before = state;

    DecodeRun run;
    run.outcome = decode_payload(&state, in.data(), in.size(), out.data(), output_size);
    run.output = out.bytes();
    run.output_guards_intact = out.guards_intact();
    run.cell_guards_intact = cells.guards_intact();
    if (keep_cells)
        run.cells.assign(cells.cells().begin(), cells.cells().end());
    EXPECT_TRUE(state.lc == before.lc && state.lp == before.lp && state.pb == before.pb &&
                state.probs == before.probs)
        << "the decoder changed its state record";
    return run;
}

namespace {

std::size_t first_difference(const std::vector<uint8_t>& output, std::span<const uint8_t> expected)
{
    // Stopping at the shorter length keeps mismatch from reading past expected; that length is
    // also the result when nothing differs.
    const std::size_t n = std::min(output.size(), expected.size());
    return static_cast<std::size_t>(
        std::mismatch(output.begin(), output.begin() + n, expected.begin()).first - output.begin());
}

::testing::AssertionResult fill_from(const std::vector<uint8_t>& output, std::size_t from)
{
    for (std::size_t i = from; i < output.size(); ++i)
        if (output[i] != OUTPUT_FILL)
            return ::testing::AssertionFailure()
                   << "output byte " << i << " is " << int{output[i]} << ": written, but it lies "
                   << "after the last byte that should have been written (" << from << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult holds_exactly(const std::vector<uint8_t>& output,
                                         std::span<const uint8_t> written)
{
    // Must come first: an output that is too short but matches so far would otherwise be indexed
    // at its own size below.
    if (written.size() > output.size())
        return ::testing::AssertionFailure() << "more bytes expected than the output holds";
    const std::size_t same = first_difference(output, written);
    if (same < written.size())
        return ::testing::AssertionFailure()
               << "output byte " << same << " is " << int{output[same]} << ", expected "
               << int{written[same]};
    return fill_from(output, written.size());
}

::testing::AssertionResult holds_prefix_of(const std::vector<uint8_t>& output,
                                           std::span<const uint8_t> expected)
{
    // Wherever the match ends, the rest must be fill. With 1 2 3 expected, 1 2 A5 A5 passes
    // because the match ends at index 2, while 1 9 A5 A5 fails at byte 1.
    return fill_from(output, first_difference(output, expected));
}

const char* to_string(DecodeOutcome outcome)
{
    return outcome == DecodeOutcome::success ? "success" : "data error";
}

} // namespace decode_test
