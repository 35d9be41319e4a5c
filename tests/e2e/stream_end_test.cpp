// Streams that end within the first bytes of their range-coded data, booted on the board with a
// read fence from the stream's last byte on: the decoding step must take each byte only after it
// has seen that one remains, so whatever the length, nothing at or past PAYLOAD_END is read. The
// image is linked anew for each length, so that PAYLOAD_END lies at every offset within a word.
#include <gtest/gtest.h>

#include <sstream>

#include "loader_image.h"
#include "tests/support/lzma_sdk.h"
#include "tests/support/symbol_encoder.h"
#include "tests/support/symbol_samples.h"

namespace {

using namespace decode_test;

constexpr Properties PROPERTIES{1, 2, 2};

// A function's code in a linked file.
board::AddressRange function_code(const std::string& elf, const std::string& name)
{
    const ElfSymbol symbol = find_symbol(elf, name);
    return {symbol.value, symbol.value + symbol.size};
}

TEST(StreamEnd, NothingAtOrPastTheEndOfTheStreamIsRead)
{
    ScratchDir dir;
    // Literals whose coded data run to about ten bytes: the shorter lengths end before the range
    // decoder has its five bytes, inside the first symbols or before the closing normalisation;
    // the longer ones decode the text, and the rest of the input is left unread.
    const std::vector<uint8_t> text = {'b', 'o', 'o', 't'};
    std::vector<uint8_t> coded = encode_symbols(PROPERTIES, literals(text)).data;
    ASSERT_LT(coded.size(), 12u);
    coded.resize(12, 0x5A);

    for (std::size_t length = 0; length <= 12; ++length) {
        SCOPED_TRACE("range-coded data of " + std::to_string(length) + " bytes");
        const std::span<const uint8_t> data(coded.data(), length);
        std::vector<uint8_t> stream = lzma_header(properties_byte(PROPERTIES), text.size());
        stream.insert(stream.end(), data.begin(), data.end());
        const std::string name = "len" + std::to_string(length);
        const LoaderImage image = build_loader("--stream", dir.write(name + ".lzma", stream), dir.path(name));
        // The stream is the image's last byte, with no padding behind it that would let a load
        // past its end go unseen.
        ASSERT_EQ(image.payload_end, image.payload_start + stream.size());

        // The fence runs from PAYLOAD_END over the filler up to the variables and over the first
        // two of them, the cursor and the count (when the stream ends on a cache line, they
        // follow it directly). Only the boot sequence and the header's byte reader may read those
        // two; the decoding step reads nothing there.
        board::BoardConfig config = board_config(image);
        config.forbidden_reads = {{image.payload_end, image.bss_start + 8}};
        board::Board board(config);
        board.load_elf(image.build.elf);
        const board::RunResult r = board.run();
        ASSERT_LT(r.fence_violations.size(), board::MAX_FENCE_VIOLATIONS);

        const board::AddressRange variable_readers[] = {function_code(image.build.debug_elf, "boot_kernel"),
                                                        function_code(image.build.debug_elf, "payload_read_byte")};
        std::ostringstream past_the_end;
        for (const board::FenceViolation& v : r.fence_violations) {
            const bool variable_read = v.address >= image.bss_start &&
                (variable_readers[0].contains(v.block) || variable_readers[1].contains(v.block));
            if (!variable_read)
                past_the_end << std::hex << " " << v.size << " byte(s) at 0x" << v.address << " by the block at 0x"
                             << v.block << ";";
        }
        EXPECT_EQ(past_the_end.str(), "") << "reads at or past PAYLOAD_END 0x" << std::hex << image.payload_end;

        const SdkDecodeResult reference = sdk_decode(PROPERTIES, 1u << 23, data, text.size(), false);
        if (reference.ok) {
            EXPECT_EQ(r.outcome, board::Outcome::hand_off) << board::outcome_name(r.outcome);
            EXPECT_EQ(r.console, SUCCESS_TEXT);
            EXPECT_EQ(board.read_ram(LOAD_ADDRESS, static_cast<uint32_t>(text.size())), text);
        } else {
            EXPECT_EQ(r.outcome, board::Outcome::halt) << board::outcome_name(r.outcome);
            EXPECT_EQ(r.console, DATA_ERROR_TEXT);
        }
    }
}

} // namespace
