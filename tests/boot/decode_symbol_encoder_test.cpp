// The test-only symbol encoder is the oracle of the symbol-level decoding tests, so it is checked
// here against two independent decoders: the SDK's one-call LzmaDecode and xz. Its count of the
// input bytes a decoder takes is checked against the SDK too.
#include <gtest/gtest.h>

#include "tests/support/lzma_sdk.h"
#include "tests/support/sample_data.h"
#include "tests/support/symbol_encoder.h"
#include "tests/support/symbol_samples.h"
#include "tests/support/xz_tool.h"

namespace decode_test {
namespace {

constexpr uint32_t DICTIONARY = 1u << 20;

const Properties all_properties[] = {{0, 0, 0}, {3, 0, 2}, {1, 2, 2}, {0, 4, 4},
                                     {4, 0, 1}, {5, 3, 1}, {8, 4, 4}};

std::vector<std::vector<Symbol>> symbol_lists()
{
    return {every_kind_of_symbol(), literals(random_bytes(300, 7)),
            literals(text_like(300, 3))};
}

TEST(SymbolEncoder, AgreesWithTheSdkDecoder)
{
    for (const Properties p : all_properties) {
        for (const auto& symbols : symbol_lists()) {
            const EncodedSymbols plain = encode_symbols(p, symbols);
            ASSERT_TRUE(plain.valid);
            EXPECT_EQ(plain.data.at(0), 0);
            // The encoder's flush leaves exactly the bytes a decoder takes.
            EXPECT_EQ(plain.data.size(), plain.input_after.back()) << to_string(p);

            const SdkDecodeResult sdk =
                sdk_decode(p, DICTIONARY, plain.data, plain.decoded.size(), true);
            EXPECT_TRUE(sdk.finished_cleanly) << to_string(p);
            EXPECT_EQ(sdk.output, plain.decoded) << to_string(p);
            EXPECT_EQ(sdk.input_used, plain.data.size()) << to_string(p);

            std::vector<Symbol> marked = symbols;
            marked.push_back(EndMarker{});
            const EncodedSymbols with_marker = encode_symbols(p, marked);
            EXPECT_EQ(with_marker.decoded, plain.decoded);
            const SdkDecodeResult sdk_marked =
                sdk_decode(p, DICTIONARY, with_marker.data, plain.decoded.size() + 100, false);
            EXPECT_TRUE(sdk_marked.with_end_marker) << to_string(p);
            EXPECT_EQ(sdk_marked.output, plain.decoded) << to_string(p);
        }
    }
}

TEST(SymbolEncoder, AgreesWithXz)
{
    for (const Properties p : all_properties) {
        if (p.lc + p.lp > 4)
            continue; // xz refuses these
        for (const auto& symbols : symbol_lists()) {
            const EncodedSymbols plain = encode_symbols(p, symbols);
            const ToolRun known_size =
                xz_decompress(lzma_file(p, DICTIONARY, plain.decoded.size(), plain.data));
            EXPECT_EQ(known_size.exit_status, 0) << to_string(p) << ": " << known_size.errors;
            EXPECT_EQ(known_size.output, plain.decoded) << to_string(p);

            std::vector<Symbol> marked = symbols;
            marked.push_back(EndMarker{});
            const EncodedSymbols with_marker = encode_symbols(p, marked);
            const ToolRun unknown_size =
                xz_decompress(lzma_file(p, DICTIONARY, UNKNOWN_SIZE, with_marker.data));
            EXPECT_EQ(unknown_size.exit_status, 0) << to_string(p) << ": " << unknown_size.errors;
            EXPECT_EQ(unknown_size.output, plain.decoded) << to_string(p);
        }
    }
}

// input_after[i] bytes are enough for the SDK to decode symbol i with its normalisation after
// it, and one byte fewer is not. The SDK decodes only whole symbols, each with the normalisation
// that follows it, so the output length shows how far it got.
TEST(SymbolEncoder, CountsTheInputThatADecoderTakes)
{
    const Properties p{3, 0, 2};
    const std::vector<Symbol> symbols = every_kind_of_symbol();
    const EncodedSymbols enc = encode_symbols(p, symbols);

    std::vector<std::size_t> produced_after; // output bytes once symbol i is decoded
    for (std::size_t i = 0, copied = 0; i < symbols.size(); ++i) {
        if (const auto* m = std::get_if<Match>(&symbols[i]))
            copied += m->length;
        else if (const auto* r = std::get_if<Rep>(&symbols[i]))
            copied += r->length;
        else
            copied += 1;
        produced_after.push_back(copied);
    }
    ASSERT_EQ(produced_after.back(), enc.decoded.size());

    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::span<const uint8_t> enough(enc.data.data(), enc.input_after[i]);
        EXPECT_GE(sdk_decode(p, DICTIONARY, enough, enc.decoded.size(), false).output.size(),
                  produced_after[i])
            << "symbol " << i;
        const bool first_to_need_the_byte = i == 0 || enc.input_after[i] > enc.input_after[i - 1];
        if (first_to_need_the_byte) {
            const std::span<const uint8_t> short_one(enc.data.data(), enc.input_after[i] - 1);
            EXPECT_LT(sdk_decode(p, DICTIONARY, short_one, enc.decoded.size(), false).output.size(),
                      produced_after[i])
                << "symbol " << i;
        }
    }
}

} // namespace
} // namespace decode_test
