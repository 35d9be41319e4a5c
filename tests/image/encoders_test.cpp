// The encoder behind compress: its range-coded data, for each match search, decodes to the
// kernel as the loader decodes it (lc 1, lp 2, pb 2, no end marker, every byte used), and
// compress_kernel keeps the shorter of its two searches behind the header.
#include "image/liblzma_encoder.h"
#include "image/lzma_encoder.h"
#include "tests/support/sdk_allocator.h"
#include "tests/support/tool_process.h"

#include "LzmaDec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

const uint8_t PROPERTIES[LZMA_PROPS_SIZE] = {0x6D, 0x00, 0x00, 0x80, 0x00};

// Decodes `coded` to exactly `size` bytes with the properties of this build.
void expect_decodes_to(const std::vector<uint8_t>& coded, const std::vector<uint8_t>& kernel)
{
    std::vector<uint8_t> decoded(kernel.size());
    SizeT out_size = decoded.size();
    SizeT in_size = coded.size();
    ELzmaStatus status;
    const SRes result =
        LzmaDecode(decoded.data(), &out_size, coded.data(), &in_size, PROPERTIES, LZMA_PROPS_SIZE,
                   LZMA_FINISH_END, &status, decode_test::sdk_allocator());
    EXPECT_EQ(result, SZ_OK);
    EXPECT_EQ(status, LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) << "an end marker, or no flush";
    EXPECT_EQ(in_size, coded.size()) << "the coded data must end the stream";
    EXPECT_EQ(out_size, kernel.size());
    EXPECT_TRUE(decoded == kernel);
}

struct Kernel {
    const char* name;
    std::vector<uint8_t> (*make)();
};

const Kernel KERNELS[] = {
    {"one_byte", [] { return std::vector<uint8_t>{0x42}; }},
    {"patterned_100000", [] { return patterned_bytes(100000); }},
    // The shorter search wins on the first, 9e's on the second.
    {"mips_library", [] { return read_bytes("/usr/mips-linux-gnu/lib/libm.so.6"); }},
    {"c_source", [] { return read_bytes(LZMA_SDK_DIR "/LzmaDec.c"); }},
};

void PrintTo(const Kernel& kernel, std::ostream* out)
{
    *out << kernel.name;
}

class Encoders : public ::testing::TestWithParam<Kernel> {};

// compress_kernel's second search.
constexpr MatchSearch SHORTER_SEARCH = {128, 256};

TEST_P(Encoders, ExtremeSearchDecodesToTheKernel)
{
    const std::vector<uint8_t> kernel = GetParam().make();
    expect_decodes_to(liblzma_encode(kernel, EXTREME_SEARCH), kernel);
}

TEST_P(Encoders, ShorterSearchDecodesToTheKernel)
{
    const std::vector<uint8_t> kernel = GetParam().make();
    expect_decodes_to(liblzma_encode(kernel, SHORTER_SEARCH), kernel);
}

TEST_P(Encoders, StreamCarriesTheShorterData)
{
    const std::vector<uint8_t> kernel = GetParam().make();
    const std::vector<uint8_t> extreme = liblzma_encode(kernel, EXTREME_SEARCH);
    const std::vector<uint8_t> shorter = liblzma_encode(kernel, SHORTER_SEARCH);
    const std::vector<uint8_t> stream = compress_kernel(kernel);
    ASSERT_GE(stream.size(), 13u);
    const std::vector<uint8_t> coded(stream.begin() + 13, stream.end());
    EXPECT_TRUE(coded == (shorter.size() < extreme.size() ? shorter : extreme));
}

INSTANTIATE_TEST_SUITE_P(Kernels, Encoders, ::testing::ValuesIn(KERNELS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
