// The decoding step on streams from real encoders, the SDK's and xz, at several lc, lp and pb:
// whole, with input left over, and cut short.
#include <gtest/gtest.h>

#include "boot/decode.h"
#include "tests/support/decode_run.h"
#include "tests/support/lzma_sdk.h"
#include "tests/support/sample_data.h"
#include "tests/support/xz_tool.h"

namespace decode_test {
namespace {

struct Sample {
    const char* name;
    std::vector<uint8_t> bytes;
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all = {
        {"MIPS library", mips_library(128 * 1024)},
        {"text", text_like(48 * 1024, 1)},
        {"random", random_bytes(6 * 1024, 2)},
        {"zeros", std::vector<uint8_t>(32 * 1024, 0)},
    };
    return all;
}

struct Stream {
    std::string name;
    Properties p;
    const std::vector<uint8_t>* data;
    std::vector<uint8_t> range_coded;
    bool end_marker;
};

uint32_t size_of(const std::vector<uint8_t>& v)
{
    return static_cast<uint32_t>(v.size());
}

// The fewest input bytes with which the stream still decodes, found by trying ever shorter
// inputs; the first that fails must be a data error that wrote the start of the data only.
uint32_t shortest_input(const Stream& s, uint32_t output_size)
{
    uint32_t length = size_of(s.range_coded);
    for (;; --length) {
        const DecodeRun run = run_decode(s.p, {s.range_coded.data(), length - 1}, output_size);
        if (run.outcome == DecodeOutcome::success)
            continue;
        EXPECT_TRUE(holds_prefix_of(run.output, *s.data)) << s.name << ", cut at " << length - 1;
        EXPECT_TRUE(run.output_guards_intact && run.cell_guards_intact) << s.name;
        return length;
    }
}

void check_stream(const Stream& s)
{
    SCOPED_TRACE(s.name);
    const uint32_t size = size_of(*s.data);

    const DecodeRun whole = run_decode(s.p, s.range_coded, size);
    EXPECT_EQ(whole.outcome, DecodeOutcome::success);
    EXPECT_TRUE(whole.output == *s.data) << "output differs from the data";
    EXPECT_TRUE(whole.output_guards_intact && whole.cell_guards_intact);

    std::vector<uint8_t> longer = s.range_coded;
    const std::vector<uint8_t> extra = random_bytes(64, size);
    longer.insert(longer.end(), extra.begin(), extra.end());
    const DecodeRun left_over = run_decode(s.p, longer, size);
    EXPECT_EQ(left_over.outcome, DecodeOutcome::success);
    EXPECT_TRUE(left_over.output == *s.data) << "input left over changed the output";

    if (!s.end_marker) {
        // The encoder emits exactly the bytes a decoder takes, the closing normalisation's included.
        EXPECT_EQ(shortest_input(s, size), s.range_coded.size());
        return;
    }
    // Decoding stops at the size, before the end marker, which is then not needed...
    EXPECT_LT(shortest_input(s, size), s.range_coded.size());
    // ...unless there is room for more: then the marker ends decoding, and every byte is needed.
    const DecodeRun room = run_decode(s.p, s.range_coded, size + 100);
    EXPECT_EQ(room.outcome, DecodeOutcome::success);
    EXPECT_TRUE(holds_exactly(room.output, *s.data));
    EXPECT_EQ(shortest_input(s, size + 100), s.range_coded.size());
}

TEST(DecodeEncoderStreams, FromTheSdkEncoder)
{
    const Properties properties[] = {{3, 0, 2}, {1, 2, 2}, {0, 0, 0},
                                     {0, 4, 4}, {8, 4, 4}, {2, 3, 1}};
    for (const Sample& sample : samples())
        for (const Properties p : properties)
            for (bool marker : {false, true})
                check_stream({std::string("SDK, ") + sample.name + ", " + to_string(p) +
                                  (marker ? ", end marker" : ""),
                              p, &sample.bytes, sdk_encode(sample.bytes, p, marker), marker});
}

TEST(DecodeEncoderStreams, FromXz)
{
    const Properties properties[] = {{3, 0, 2}, {1, 2, 2}, {0, 0, 0}, {0, 4, 4}, {4, 0, 3}};
    for (const Sample& sample : samples()) {
        for (const Properties p : properties) {
            const std::vector<uint8_t> file = xz_compress(sample.bytes, p);
            ASSERT_GT(file.size(), LZMA_HEADER_SIZE);
            ASSERT_EQ(file[0], properties_byte(p));
            check_stream({std::string("xz, ") + sample.name + ", " + to_string(p), p,
                          &sample.bytes,
                          std::vector<uint8_t>(file.begin() + LZMA_HEADER_SIZE, file.end()),
                          true});
        }
    }
}

} // namespace
} // namespace decode_test
