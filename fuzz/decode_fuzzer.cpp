// Fuzzes the decoding step: any properties, any output size up to OUTPUT_BOUND, any range-coded
// data. Decoding must end, give success or a data error, and touch nothing outside its input,
// output and cells (ASan watches the exactly sized input and output; the cells lie between
// guard pages). Each input is decoded twice, and what the decoding rules make certain between
// the two runs is checked.
//
// Input: a 13-byte prefix laid out as a .lzma header, so a real stream is a seed as it is:
//   byte 0      properties, taken modulo 225 and split as the loader splits them;
//   bytes 1-4   the second run's variant (little-endian): its top 8 bits are a count of bytes
//               added to the input, its low 24 bits, modulo the output size + 1, how much
//               shorter the second output is (a .lzma file's dictionary size goes here);
//   bytes 5-12  the size field: its low 32 bits, modulo OUTPUT_BOUND + 1, are the output size.
// The rest is the range-coded data.
#include <stdint.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boot/decode.h"
#include "fuzz/cell_region.h"
#include "platform/hardware.h"

namespace {

constexpr uint32_t OUTPUT_BOUND = 1u << 20;
constexpr std::size_t PREFIX_SIZE = 13;
constexpr uint32_t RANGE_INIT_SIZE = 5;
constexpr uint32_t INITIAL_PROBABILITY = 1024;
constexpr uint32_t PROBABILITY_SCALE = 2048;
// No decoder leaves this in a cell, so a cell that was not set shows.
constexpr uint32_t STALE = 0xDEADBEEF;

uint32_t little_endian32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

[[noreturn]] void fail(const char* what, const LzmaDecoderState& state, uint32_t input_size,
                       uint32_t output_size)
{
    std::fprintf(stderr, "decode fuzzer: %s (lc %u lp %u pb %u, %u input bytes, output %u)\n", what,
                 state.lc, state.lp, state.pb, input_size, output_size);
    std::abort();
}

// One region per value of lc + lp, kept for the whole run.
fuzz::CellRegion& cells_for(uint32_t lc, uint32_t lp)
{
    static std::array<std::unique_ptr<fuzz::CellRegion>, 13> regions;
    auto& region = regions[lc + lp];
    if (!region)
        region = std::make_unique<fuzz::CellRegion>(probability_cell_count(lc, lp));
    return *region;
}

struct Run {
    DecodeOutcome outcome;
    std::unique_ptr<uint8_t[]> output;
};

// Decodes `input` into a fresh output of exactly `output_size` zero bytes, with stale cells.
Run decode(LzmaDecoderState state, const uint8_t* input, uint32_t input_size, uint32_t output_size)
{
    const std::span<uint32_t> cells = cells_for(state.lc, state.lp).cells();
    std::fill(cells.begin(), cells.end(), STALE);
    state.probs = platform::word_from_pointer(cells.data());

    Run run{DecodeOutcome::data_error, std::unique_ptr<uint8_t[]>(new uint8_t[output_size]())};
    run.outcome = decode_payload(&state, input, input_size, run.output.get(), output_size);
    if (run.outcome != DecodeOutcome::success && run.outcome != DecodeOutcome::data_error)
        fail("outcome is neither success nor data error", state, input_size, output_size);

    // Every cell is set before the first input byte and then holds a probability on a scale of
    // 2048; when no bit can have been decoded, every cell still holds its starting value.
    const bool no_bit_decoded = input_size < RANGE_INIT_SIZE || output_size == 0;
    for (const uint32_t cell : cells) {
        if (no_bit_decoded ? cell != INITIAL_PROBABILITY : cell == 0 || cell >= PROBABILITY_SCALE)
            fail(no_bit_decoded ? "a cell does not hold 1024 although no bit was decoded"
                                : "a cell holds no probability",
                 state, input_size, output_size);
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < PREFIX_SIZE)
        return -1;
    const uint32_t properties = data[0] % 225u;
    const LzmaDecoderState state{properties % 9, properties % 45 / 9, properties / 45, 0};
    const uint32_t variant = little_endian32(data + 1);
    const uint32_t output_size = little_endian32(data + 5) % (OUTPUT_BOUND + 1);
    const auto input_size = static_cast<uint32_t>(size - PREFIX_SIZE);

    // The input in a buffer of exactly its size, so a read past it is reported.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[input_size]);
    std::memcpy(input.get(), data + PREFIX_SIZE, input_size);
    const Run first = decode(state, input.get(), input_size, output_size);

    if (input_size < RANGE_INIT_SIZE && first.outcome != DecodeOutcome::data_error)
        fail("fewer than five input bytes decode with success", state, input_size, output_size);
    if (input_size >= RANGE_INIT_SIZE && output_size == 0 &&
        first.outcome != DecodeOutcome::success)
        fail("an empty output gives a data error", state, input_size, output_size);

    // The second run: the first input byte changed, which has no effect; `extra` bytes more,
    // which are never needed by a run that succeeded without them; and an output `shrink` bytes
    // shorter, whose bytes are the first ones of the longer output, since decoding writes in
    // order and stops no later for a larger size.
    const uint32_t extra = variant >> 24;
    const uint32_t shrink = (variant & 0xFFFFFF) % (output_size + 1);
    const uint32_t second_size = output_size - shrink;
    const uint32_t second_input_size = input_size + extra;
    const std::unique_ptr<uint8_t[]> second_input(new uint8_t[second_input_size]);
    for (uint32_t i = 0; i < second_input_size; ++i)
        second_input[i] = input_size != 0 ? input[i % input_size] : 0;
    if (second_input_size != 0)
        second_input[0] ^= 0xA5;
    const Run second = decode(state, second_input.get(), second_input_size, second_size);

    const bool same_bytes =
        std::memcmp(first.output.get(), second.output.get(), second_size) == 0;
    if (first.outcome == DecodeOutcome::success) {
        if (second.outcome != DecodeOutcome::success)
            fail("a shorter output, more input or another first byte turned success into a data "
                 "error", state, input_size, output_size);
        if (!same_bytes)
            fail("the second run wrote other bytes", state, input_size, output_size);
    } else if (extra == 0) {
        // With the same input, the second run stops at the same symbol or sooner.
        if (shrink == 0 && second.outcome != DecodeOutcome::data_error)
            fail("another first byte turned a data error into success", state, input_size,
                 output_size);
        if (!same_bytes)
            fail("the second run wrote other bytes before the data error", state, input_size,
                 output_size);
    }
    return 0;
}
