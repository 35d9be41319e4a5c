// The refusal road and the data-error roads: the exact text, a halt, no write-back over the
// kernel and, on refusal, nothing written at LOAD_ADDRESS.
#include <gtest/gtest.h>

#include "boot/decode.h"
#include "loader_image.h"
#include "tests/support/lzma_format.h"
#include "tests/support/symbol_encoder.h"
#include "tests/support/symbol_samples.h"

namespace {

using decode_test::lzma_header;

std::vector<board::Cp0Event> cache_operations(const board::RunResult& r, uint32_t from)
{
    std::vector<board::Cp0Event> ops;
    for (const board::Cp0Event& e : r.cp0_events)
        if (e.op == board::SystemOp::cache && e.pc >= from)
            ops.push_back(e);
    return ops;
}

struct Boot {
    LoaderImage image;
    board::BoardConfig config;
    board::RunResult result;
    Variables variables;
};

// Boots `stream` from LOAD_ADDRESS with garbage in the variables, recording the cache operations
// of the loader's code at its run address and every write outside the copy, the variables and
// the stack, and, unless the stream gets to the decoding (`decodes`), outside the kernel's range
// and the probability cells (lc 1 + lp 2 here).
Boot boot_stream(const ScratchDir& dir, const std::string& name, const std::vector<uint8_t>& stream,
                 bool decodes)
{
    Boot b{build_loader("--stream", dir.write(name, stream), dir.path(name + ".out")), {}, {}, {}};
    b.config = board_config(b.image);
    b.config.cp0_range = board::AddressRange{RUN_ADDRESS, b.image.payload_start};
    std::vector<board::AddressRange> allowed = {{RUN_ADDRESS, b.image.stack_top}};
    if (decodes) {
        allowed.push_back({LOAD_ADDRESS, RUN_ADDRESS});
        allowed.push_back({b.image.stack_top, b.image.stack_top + 4 * probability_cell_count(1, 2)});
    }
    b.config.allowed_writes = allowed;
    board::Board board(b.config);
    board.load_elf(b.image.build.elf);
    for (uint32_t a = b.image.bss_start; a < b.image.bss_end; a += 4)
        board.write_word(a, 0xDEADBEEF);
    b.result = board.run();
    b.variables = read_variables(board, b.image);
    return b;
}

TEST(RefusalRoad, PropertiesOf225AndAboveHaltWithTheirMessage)
{
    ScratchDir dir;
    for (uint8_t properties : {225, 255}) {
        std::vector<uint8_t> stream = lzma_header(properties, 0x100000000ull + 1000);
        stream.resize(stream.size() + 40, 0x5A);
        const Boot b = boot_stream(dir, "p" + std::to_string(properties) + ".lzma", stream, false);
        ASSERT_EQ(b.result.outcome, board::Outcome::halt) << int(properties);
        EXPECT_EQ(b.result.console, REFUSAL_TEXT) << int(properties);
        EXPECT_EQ(b.result.fence_violation_count, 0u) << "something was written at LOAD_ADDRESS";
        EXPECT_FALSE(b.result.output.written);
        EXPECT_TRUE(cache_operations(b.result, RUN_ADDRESS).empty());
        // kernel_size holds the header's size (its low half); the decoder's record still holds
        // the zeros that startup left over the garbage.
        SCOPED_TRACE("properties " + std::to_string(properties));
        expect_variables(b.variables, {.payload_remaining = static_cast<uint32_t>(stream.size() - 13),
                                       .payload_cursor = b.image.payload_start + 13,
                                       .lc = 0, .lp = 0, .pb = 0, .probs = 0,
                                       .kernel_size = 1000,
                                       .kernel_load_address = LOAD_ADDRESS});
    }
}

TEST(DataErrorRoad, TruncatedAndShortStreamsHaltAfterTheirMessages)
{
    ScratchDir dir;
    // A real stream of the sample kernel, compressed by the image build.
    const LoaderImage full = build_loader("--kernel", SAMPLE_KERNEL_BIN, dir.path("full"));
    std::vector<uint8_t> truncated = full.stream();
    truncated.pop_back();

    // A stream whose symbols are all whole and whose closing normalisation alone lacks its byte.
    using namespace decode_test;
    std::vector<uint8_t> closing;
    std::size_t closing_size = 0;
    const std::vector<uint8_t> text(std::begin("kernel text, kernel text."), std::end("kernel text, kernel text.") - 1);
    for (std::size_t n = 1; n <= text.size() && closing.empty(); ++n) {
        const EncodedSymbols enc = encode_symbols(Properties{1, 2, 2}, literals({text.data(), n}));
        if (enc.input_before_closing < enc.data.size()) {
            closing = lzma_header(0x6D, n);
            closing_size = n;
            closing.insert(closing.end(), enc.data.begin(), enc.data.begin() + enc.input_before_closing);
        }
    }
    ASSERT_FALSE(closing.empty());

    std::vector<uint8_t> four_bytes = lzma_header(0x6D, 100);
    four_bytes.insert(four_bytes.end(), {0, 1, 2, 3});

    ASSERT_EQ(truncated[0], 0x6D) << "the image build's properties";
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        uint32_t kernel_size; // the header's
    };
    const uint32_t sample_size = static_cast<uint32_t>(read_bytes(SAMPLE_KERNEL_BIN).size());
    for (const Case& c : {Case{"truncated by one byte", truncated, sample_size},
                          Case{"only the closing normalisation lacks its byte", closing,
                               static_cast<uint32_t>(closing_size)},
                          Case{"four bytes of range-coded data", four_bytes, 100}}) {
        const Boot b = boot_stream(dir, std::string(c.what).substr(0, 8) + ".lzma", c.stream, true);
        ASSERT_EQ(b.result.outcome, board::Outcome::halt) << c.what;
        EXPECT_EQ(b.result.console, DATA_ERROR_TEXT) << c.what;
        EXPECT_TRUE(cache_operations(b.result, RUN_ADDRESS).empty()) << c.what << ": a write-back";
        EXPECT_EQ(b.result.fence_violation_count, 0u) << c.what;
        SCOPED_TRACE(c.what);
        expect_variables(b.variables, {.payload_remaining = static_cast<uint32_t>(c.stream.size() - 13),
                                       .payload_cursor = b.image.payload_start + 13,
                                       .lc = 1, .lp = 2, .pb = 2,
                                       .probs = b.image.stack_top,
                                       .kernel_size = c.kernel_size,
                                       .kernel_load_address = LOAD_ADDRESS});
    }
}

} // namespace
