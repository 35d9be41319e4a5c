// The decoding step on streams made symbol by symbol: what it decodes, where it stops, and the
// exact set of data errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "boot/decode.h"
#include "tests/support/decode_run.h"
#include "tests/support/lzma_sdk.h"
#include "tests/support/sample_data.h"
#include "tests/support/symbol_encoder.h"
#include "tests/support/symbol_samples.h"

namespace decode_test {
namespace {

const Properties THIS_BUILD{1, 2, 2};

std::vector<uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

void expect_nothing_outside(const DecodeRun& run)
{
    EXPECT_TRUE(run.output_guards_intact) << "written outside the output range";
    EXPECT_TRUE(run.cell_guards_intact) << "written outside the cells";
}

TEST(DecodeSymbols, EveryKindOfSymbolAtManyProperties)
{
    // lc + lp above 4 included: the decoder tests no sum.
    const Properties properties[] = {{0, 0, 0}, {3, 0, 2}, {1, 2, 2}, {0, 4, 4}, {4, 0, 0},
                                     {8, 0, 0}, {3, 2, 0}, {1, 4, 3}, {5, 3, 1}, {8, 4, 4}};
    for (const Properties p : properties) {
        const EncodedSymbols enc = encode_symbols(p, every_kind_of_symbol());
        const DecodeRun run = run_decode(p, enc.data, static_cast<uint32_t>(enc.decoded.size()));
        EXPECT_EQ(run.outcome, DecodeOutcome::success) << to_string(p);
        EXPECT_EQ(run.output, enc.decoded) << to_string(p);
        expect_nothing_outside(run);
    }
}

TEST(DecodeSymbols, MatchDistanceUpToThePosition)
{
    const std::vector<uint8_t> five = bytes_of("ABCDE");
    struct Case {
        uint32_t distance;
        DecodeOutcome outcome;
        std::string written;
    };
    for (const Case& c : {Case{5, DecodeOutcome::success, "ABCDEABCDE"},
                         Case{6, DecodeOutcome::data_error, "ABCDE"}}) {
        const EncodedSymbols enc =
            encode_symbols(THIS_BUILD, after_literals(five, {Match{c.distance, 5}}));
        const DecodeRun run = run_decode(THIS_BUILD, enc.data, 10);
        EXPECT_EQ(run.outcome, c.outcome) << "distance " << c.distance;
        EXPECT_TRUE(holds_exactly(run.output, bytes_of(c.written))) << "distance " << c.distance;
        expect_nothing_outside(run);
    }
}

TEST(DecodeSymbols, RepeatAsTheFirstSymbolIsADataError)
{
    const std::vector<Symbol> firsts = {ShortRep{}, Rep{0, 2}, Rep{1, 2}, Rep{2, 2}, Rep{3, 9}};
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        // Literals follow, so that it is not the input that runs out.
        std::vector<Symbol> symbols{firsts[i]};
        for (uint8_t b : bytes_of("after"))
            symbols.push_back(Literal{b});
        const EncodedSymbols enc = encode_symbols(THIS_BUILD, symbols);
        const DecodeRun run = run_decode(THIS_BUILD, enc.data, 16);
        EXPECT_EQ(run.outcome, DecodeOutcome::data_error) << "case " << i;
        EXPECT_TRUE(holds_exactly(run.output, {})) << "case " << i;
        expect_nothing_outside(run);
    }
}

TEST(DecodeSymbols, EndMarkerEndsDecodingAtAnyPosition)
{
    struct Case {
        const char* name;
        std::vector<Symbol> symbols;
        std::string written;
    };
    const Case cases[] = {
        {"first", {EndMarker{}, Literal{'z'}}, ""},
        {"early", after_literals(bytes_of("abc"), {EndMarker{}, Literal{'d'}, Literal{'e'}}),
         "abc"},
        {"after a match", after_literals(bytes_of("ab"), {Match{2, 6}, EndMarker{}}), "abababab"},
        {"one byte short", after_literals(bytes_of("abcdefghi"), {EndMarker{}}), "abcdefghi"},
    };
    for (const Case& c : cases) {
        const EncodedSymbols enc = encode_symbols(THIS_BUILD, c.symbols);
        const DecodeRun run = run_decode(THIS_BUILD, enc.data, 10);
        EXPECT_EQ(run.outcome, DecodeOutcome::success) << c.name;
        // The rest of the output keeps what it held.
        EXPECT_TRUE(holds_exactly(run.output, bytes_of(c.written))) << c.name;
        expect_nothing_outside(run);
    }
}

TEST(DecodeSymbols, EndMarkerRightAfterTheSizeIsNeverDecoded)
{
    const std::vector<uint8_t> ten = bytes_of("abcdefghij");
    const EncodedSymbols enc = encode_symbols(THIS_BUILD, after_literals(ten, {EndMarker{}}));
    const uint32_t for_the_literals = enc.input_after[ten.size() - 1];
    ASSERT_LT(for_the_literals + 3, enc.data.size()); // the marker's direct bits alone take more

    const DecodeRun whole = run_decode(THIS_BUILD, enc.data, 10);
    EXPECT_EQ(whole.outcome, DecodeOutcome::success);
    EXPECT_EQ(whole.output, ten);
    // Without the marker's bytes (except what the closing normalisation takes) all is the same.
    const DecodeRun cut = run_decode(THIS_BUILD, {enc.data.data(), for_the_literals}, 10);
    EXPECT_EQ(cut.outcome, DecodeOutcome::success);
    EXPECT_EQ(cut.output, ten);
    expect_nothing_outside(cut);
}

// After the end marker the range code need not be 0: the last byte raised by one leaves the
// symbols as they were and the code above 0.
TEST(DecodeSymbols, EndMarkerWithARangeCodeOtherThanZero)
{
    EncodedSymbols enc =
        encode_symbols(THIS_BUILD, after_literals(bytes_of("abc"), {EndMarker{}}));
    ASSERT_LT(enc.data.back(), 0xFF);
    ++enc.data.back();
    const DecodeRun run = run_decode(THIS_BUILD, enc.data, 10);
    EXPECT_EQ(run.outcome, DecodeOutcome::success);
    EXPECT_TRUE(holds_exactly(run.output, bytes_of("abc")));
    // The SDK alone calls this a data error.
    const SdkDecodeResult sdk = sdk_decode(THIS_BUILD, 1u << 20, enc.data, 10, false);
    EXPECT_TRUE(sdk.data_error);
    EXPECT_EQ(sdk.output, bytes_of("abc"));
}

TEST(DecodeSymbols, MatchPastTheSizeIsCutThere)
{
    const EncodedSymbols enc = encode_symbols(THIS_BUILD, {Literal{'q'}, Match{1, 200}});
    const DecodeRun run = run_decode(THIS_BUILD, enc.data, 10);
    EXPECT_EQ(run.outcome, DecodeOutcome::success);
    EXPECT_EQ(run.output, std::vector<uint8_t>(10, 'q'));
    expect_nothing_outside(run);
}

TEST(DecodeSymbols, DistanceBeyondAnyDictionarySizeField)
{
    const std::vector<uint8_t> start = random_bytes(50000, 11);
    const EncodedSymbols enc = encode_symbols(
        THIS_BUILD, after_literals(start, {Match{50000, 273}, Literal{'!'}, Rep{0, 2}}));
    const DecodeRun run = run_decode(THIS_BUILD, enc.data, static_cast<uint32_t>(enc.decoded.size()));
    EXPECT_EQ(run.outcome, DecodeOutcome::success);
    EXPECT_EQ(run.output, enc.decoded);
    expect_nothing_outside(run);

    // The distance matters to a decoder that is given a dictionary size: the SDK alone refuses
    // it under a header field of 4096 or 0, and accepts it under 1 MiB.
    for (uint32_t field : {4096u, 0u})
        EXPECT_TRUE(sdk_decode(THIS_BUILD, field, enc.data, enc.decoded.size(), false).data_error)
            << "dictionary field " << field;
    EXPECT_EQ(sdk_decode(THIS_BUILD, 1u << 20, enc.data, enc.decoded.size(), false).output,
              enc.decoded);
}

TEST(DecodeSymbols, FirstInputByteHasNoEffect)
{
    struct Case {
        const char* name;
        std::vector<Symbol> symbols;
        uint32_t output_size;
    };
    const Case cases[] = {
        {"every kind", every_kind_of_symbol(), 0},
        {"bad distance", after_literals(bytes_of("ABCDE"), {Match{6, 5}}), 10},
        {"early end marker", after_literals(bytes_of("abc"), {EndMarker{}}), 10},
    };
    for (const Case& c : cases) {
        EncodedSymbols enc = encode_symbols(THIS_BUILD, c.symbols);
        const uint32_t size = c.output_size != 0 ? c.output_size
                                                 : static_cast<uint32_t>(enc.decoded.size());
        const DecodeRun with_zero = run_decode(THIS_BUILD, enc.data, size);
        for (uint8_t first : {0x01, 0x80, 0xFF}) {
            enc.data[0] = first;
            const DecodeRun run = run_decode(THIS_BUILD, enc.data, size);
            EXPECT_EQ(run.outcome, with_zero.outcome) << c.name << ", first byte " << int{first};
            EXPECT_EQ(run.output, with_zero.output) << c.name << ", first byte " << int{first};
        }
    }
    // The SDK alone would refuse such a stream.
    EncodedSymbols enc = encode_symbols(THIS_BUILD, every_kind_of_symbol());
    enc.data[0] = 0x80;
    EXPECT_TRUE(sdk_decode(THIS_BUILD, 1u << 20, enc.data, enc.decoded.size(), false).data_error);
}

::testing::AssertionResult all_cells_initial(const DecodeRun& run, Properties p)
{
    if (run.cells.size() != probability_cell_count(p.lc, p.lp))
        return ::testing::AssertionFailure() << "cells not kept";
    const auto stale = std::find_if(run.cells.begin(), run.cells.end(),
                                    [](uint32_t cell) { return cell != 1024; });
    if (stale != run.cells.end())
        return ::testing::AssertionFailure()
               << "cell " << stale - run.cells.begin() << " holds " << *stale;
    return ::testing::AssertionSuccess();
}

// The cells are set before the range decoder takes its first byte, so also when it has none.
TEST(DecodeSymbols, FewerThanFiveBytesAreADataErrorAfterTheCellsAreSet)
{
    const EncodedSymbols enc = encode_symbols(THIS_BUILD, {Literal{'a'}});
    for (const Properties p : {THIS_BUILD, Properties{8, 4, 4}}) {
        for (uint32_t size = 0; size < 5; ++size) {
            const DecodeRun run = run_decode(p, {enc.data.data(), size}, 16, true);
            EXPECT_EQ(run.outcome, DecodeOutcome::data_error) << size << " bytes";
            EXPECT_TRUE(holds_exactly(run.output, {})) << size << " bytes";
            EXPECT_TRUE(all_cells_initial(run, p)) << size << " bytes, " << to_string(p);
            expect_nothing_outside(run);
        }
    }
}

// Five bytes that run out within the first symbol: nothing decoded, so the cells show what the
// start left, every one of the 3,147,574 cells of properties byte 224 and none beyond them.
TEST(DecodeSymbols, EveryCellIsSetAtLc8Lp4)
{
    const Properties p{8, 4, 4};
    ASSERT_EQ(probability_cell_count(p.lc, p.lp), 3147574u);
    const std::vector<uint8_t> zeros(5, 0);
    const DecodeRun run = run_decode(p, zeros, 64, true);
    EXPECT_EQ(run.outcome, DecodeOutcome::data_error);
    EXPECT_TRUE(all_cells_initial(run, p));
    expect_nothing_outside(run);
}

// Every cut of a stream, wherever it falls (in a literal, in a length, in the direct bits of a
// long distance, before the closing normalisation), is a data error, and what was written is the
// start of the stream's output.
TEST(DecodeSymbols, InputRunningOutAnywhereIsADataError)
{
    for (const Properties p : {THIS_BUILD, Properties{0, 0, 0}}) {
        for (bool marker : {false, true}) {
            std::vector<Symbol> symbols = every_kind_of_symbol();
            if (marker)
                symbols.push_back(EndMarker{});
            const EncodedSymbols enc = encode_symbols(p, symbols);
            const auto size = static_cast<uint32_t>(enc.decoded.size() + (marker ? 64 : 0));
            const DecodeRun whole = run_decode(p, enc.data, size);
            ASSERT_EQ(whole.outcome, DecodeOutcome::success);
            ASSERT_TRUE(holds_exactly(whole.output, enc.decoded));
            for (uint32_t cut = 5; cut < enc.data.size(); ++cut) {
                const DecodeRun run = run_decode(p, {enc.data.data(), cut}, size);
                EXPECT_EQ(run.outcome, DecodeOutcome::data_error) << "cut at " << cut;
                EXPECT_TRUE(holds_prefix_of(run.output, enc.decoded)) << "cut at " << cut;
                expect_nothing_outside(run);
            }
        }
    }
}

// Streams whose last symbol is whole in the input and whose closing normalisation alone needs
// the last byte, found by trying lengths: without that byte they are a data error.
TEST(DecodeSymbols, ClosingNormalisationNeedsItsByte)
{
    const std::vector<uint8_t> text = text_like(400, 5);
    for (bool marker : {false, true}) {
        int found = 0;
        for (std::size_t n = 1; n <= text.size() && found < 3; ++n) {
            std::vector<Symbol> symbols = literals({text.data(), n});
            if (marker)
                symbols.push_back(EndMarker{});
            const EncodedSymbols enc = encode_symbols(THIS_BUILD, symbols);
            if (enc.input_before_closing == enc.data.size())
                continue; // here the last symbol itself needs the last byte
            ++found;
            // Room beyond the literals, so that the marker is decoded and ends decoding.
            const auto size = static_cast<uint32_t>(n + (marker ? 10 : 0));
            EXPECT_EQ(run_decode(THIS_BUILD, enc.data, size).outcome, DecodeOutcome::success);
            const DecodeRun cut =
                run_decode(THIS_BUILD, {enc.data.data(), enc.input_before_closing}, size);
            EXPECT_EQ(cut.outcome, DecodeOutcome::data_error)
                << n << " literals" << (marker ? " and an end marker" : "");
            EXPECT_TRUE(holds_prefix_of(cut.output, enc.decoded));
            expect_nothing_outside(cut);
        }
        EXPECT_EQ(found, 3) << "no stream of this kind among the lengths tried";
    }
}

} // namespace
} // namespace decode_test
