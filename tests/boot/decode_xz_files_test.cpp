// The xz project's hand-made .lzma files, decided by the loader's rules rather than xz's: the
// size from the header bounds the output, an end marker ends decoding early, input left over is
// ignored. Each holds "Hello\nWorld!\n" or a variant under lc 3, lp 0, pb 2.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <string>

#include "boot/decode.h"
#include "boot/variables.h"
#include "tests/support/decode_run.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/lzma_format.h"
#include "tests/support/sample_data.h"

namespace decode_test {
namespace {

struct XzFile {
    Properties p;
    uint64_t size_field;
    std::vector<uint8_t> range_coded;
};

XzFile read_xz_file(const std::string& name)
{
    const std::vector<uint8_t> file = read_file(std::string(XZ_LZMA_TESTDATA_DIR) + "/" + name);
    EXPECT_GT(file.size(), LZMA_HEADER_SIZE) << name;
    const unsigned props = file.at(0);
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | file.at(5 + i);
    return {{props % 9, props / 9 % 5, props / 45}, size,
            {file.begin() + LZMA_HEADER_SIZE, file.end()}};
}

std::vector<uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(DecodeXzFiles, KnownSizes)
{
    struct Case {
        const char* file;
        uint64_t size_field;
        DecodeOutcome outcome;
        const char* written;
    };
    const Case cases[] = {
        // The size is met exactly and the closing normalisation has its byte.
        {"good-known_size-without_eopm.lzma", 13, DecodeOutcome::success, "Hello\nWorld!\n"},
        // Decoding stops at the size, before the end marker, which is never decoded.
        {"good-known_size-with_eopm.lzma", 13, DecodeOutcome::success, "Hello\nWorld!\n"},
        // xz refuses an end marker before the stated size; here it simply ends decoding, and the
        // 14th byte keeps what it held.
        {"bad-too_big_size-with_eopm.lzma", 14, DecodeOutcome::success, "Hello\nWorld!\n"},
        // xz refuses data that go on past the size; here they are input left over.
        {"bad-too_small_size-without_eopm-1.lzma", 12, DecodeOutcome::success, "Hello\nWorld!"},
        {"bad-too_small_size-without_eopm-2.lzma", 3, DecodeOutcome::success, "Hel"},
        // The size ends within a match: the rest of the match is dropped.
        {"bad-too_small_size-without_eopm-3.lzma", 9, DecodeOutcome::success, "Hello\nYel"},
    };
    for (const Case& c : cases) {
        const XzFile f = read_xz_file(c.file);
        ASSERT_EQ(f.size_field, c.size_field) << c.file;
        ASSERT_EQ(properties_byte(f.p), 0x5D) << c.file;
        const auto size = static_cast<uint32_t>(f.size_field);
        const DecodeRun run = run_decode(f.p, f.range_coded, size);
        EXPECT_EQ(run.outcome, c.outcome) << c.file;
        EXPECT_TRUE(holds_exactly(run.output, bytes_of(c.written))) << c.file;
        EXPECT_TRUE(run.output_guards_intact && run.cell_guards_intact) << c.file;
    }
}

// A size field of all ones lies outside the loader's limits, which nothing tests at run time:
// kernel_size becomes 0xFFFFFFFF and the decoding step goes on until the stream itself ends it.
// The output here is a 4 GiB mapping of which only the touched pages ever exist.
TEST(DecodeXzFiles, SizeFieldOfAllOnes)
{
    constexpr uint32_t ALL_ONES = 0xFFFFFFFF;
    const std::size_t mapping_size = std::size_t{ALL_ONES} + 1;
    void* mapping = mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED) << "cannot reserve a 4 GiB output range";
    auto* output = static_cast<uint8_t*>(mapping);

    struct Case {
        const char* file;
        DecodeOutcome outcome;
    };
    const Case cases[] = {
        // The end marker ends decoding after 13 bytes.
        {"good-unknown_size-with_eopm.lzma", DecodeOutcome::success},
        // Without an end marker decoding goes on past the text until the input runs out.
        {"bad-unknown_size-without_eopm.lzma", DecodeOutcome::data_error},
    };
    const std::vector<uint8_t> text = bytes_of("Hello\nWorld!\n");
    for (const Case& c : cases) {
        const XzFile f = read_xz_file(c.file);
        ASSERT_EQ(f.size_field, UNKNOWN_SIZE) << c.file;
        std::fill_n(output, 4096, OUTPUT_FILL);
        GuardedInput in(f.range_coded);
        GuardedCells cells(probability_cell_count(f.p.lc, f.p.lp));
        const LzmaDecoderState state{f.p.lc, f.p.lp, f.p.pb, cells.word()};
        EXPECT_EQ(decode_payload(&state, in.data(), in.size(), output, ALL_ONES), c.outcome)
            << c.file;
        EXPECT_TRUE(std::equal(text.begin(), text.end(), output)) << c.file;
        if (c.outcome == DecodeOutcome::success) {
            EXPECT_TRUE(holds_exactly(std::vector<uint8_t>(output, output + 4096), text))
                << c.file;
        }
    }
    munmap(mapping, mapping_size);
}

} // namespace
} // namespace decode_test
