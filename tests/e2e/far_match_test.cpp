// Matches that reach further back than 8 MiB and than the header's dictionary field, decoded on
// the board: the kernel's own output is the whole dictionary, back to its first byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "loader_image.h"
#include "tests/support/lzma_sdk.h"
#include "tests/support/sample_data.h"
#include "tests/support/symbol_encoder.h"
#include "tests/support/symbol_samples.h"

namespace {

using namespace decode_test;

constexpr Properties THIS_BUILD{1, 2, 2};
constexpr uint32_t BLOCK = 256;
constexpr uint32_t EIGHT_MIB = 8u << 20;
constexpr uint32_t HEADER_DICTIONARY = 4096;
constexpr uint32_t MAX_LENGTH = 273;

TEST(FarMatch, CopiesFromTheKernelsFirstByteFromMoreThanEightMebibytesOn)
{
    // A random block, filler (its last byte, repeated at distance 1) to past 8 MiB, then the block
    // again from the first byte, and a repeated match at the same distance.
    const std::vector<uint8_t> block = random_bytes(BLOCK, 23);
    std::vector<Symbol> symbols = literals(block);
    uint32_t position = BLOCK;
    while (position <= EIGHT_MIB + (64u << 10)) {
        symbols.push_back(Rep{0, MAX_LENGTH});
        position += MAX_LENGTH;
    }
    const uint32_t distance = position;
    symbols.insert(symbols.end(), {Match{distance, BLOCK}, Literal{'!'}, Rep{0, 2}});
    const EncodedSymbols enc = encode_symbols(THIS_BUILD, symbols);
    ASSERT_TRUE(enc.valid);
    const uint32_t size = static_cast<uint32_t>(enc.decoded.size());
    ASSERT_TRUE(std::equal(block.begin(), block.end(), enc.decoded.begin() + distance));

    // The distance is what a decoder given a dictionary size refuses: the SDK alone rejects the
    // stream under 8 MiB and decodes it under 16 MiB.
    ASSERT_GT(distance, EIGHT_MIB);
    ASSERT_TRUE(sdk_decode(THIS_BUILD, EIGHT_MIB, enc.data, size, false).data_error);
    ASSERT_EQ(sdk_decode(THIS_BUILD, 2 * EIGHT_MIB, enc.data, size, false).output, enc.decoded);

    ScratchDir dir;
    const std::vector<uint8_t> stream = lzma_file(THIS_BUILD, HEADER_DICTIONARY, size, enc.data);
    const LoaderImage image = build_loader("--stream", dir.write("far.lzma", stream), dir.path("image"));
    board::Board board(board_config(image));
    board.load_elf(image.build.elf);
    const board::RunResult r = board.run();
    ASSERT_EQ(r.outcome, board::Outcome::hand_off) << (r.fault ? r.fault->what : "") << r.console;
    EXPECT_EQ(r.console, SUCCESS_TEXT);
    EXPECT_EQ(board::bytes_decoded(r, board.config()), size);
    EXPECT_TRUE(board.read_ram(LOAD_ADDRESS, size) == enc.decoded);
}

} // namespace
