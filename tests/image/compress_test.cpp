// The compress command: streams that decode to the kernel, their header, and the refusals.
#include "layout/constants.h"
#include "tests/support/sdk_allocator.h"
#include "tests/support/tool_process.h"

#include "LzmaDec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Runs the compress command as a separate process and judges it by its output file, exit code and
// messages. Accepted kernels are decoded again with the SDK, and real files with xz as well, then
// compared with the input; the header bytes are checked on their own. Refused inputs come from a
// table whose entries set up their files in a scratch directory, which must look the same after
// the run as before it.
const std::string COMPRESS = COMPRESS_PATH;
const std::string XZ = XZ_PATH;
// Five bytes of properties, then eight bytes of uncompressed size.
constexpr size_t HEADER_SIZE = 13;

// coded_bytes_taken leaves out the header, so it is compared with the stream size less 13.
struct SdkDecoding {
    SRes result;
    ELzmaStatus status;
    size_t coded_bytes_taken;
    std::vector<uint8_t> bytes;
};

// Decodes with the SDK's single-call decoder to exactly `size` bytes, as the loader does.
SdkDecoding decode_with_sdk(const std::vector<uint8_t>& stream, size_t size)
{
    SdkDecoding decoding{};
    decoding.bytes.resize(size);
    SizeT out_size = size;
    // The subtraction is unsigned, so the stream must hold at least the 13 header bytes. Both
    // sizes go in as limits and come back as the amounts really written and read.
    SizeT in_size = stream.size() - HEADER_SIZE;
    // The decoder sees the five property bytes and the coded data but not the size field, so a
    // wrong size in the header has to be caught by a separate check. LZMA_FINISH_END asks it to
    // end the stream at the given output size, which is how the status can tell whether a marker
    // was there.
    decoding.result = LzmaDecode(decoding.bytes.data(), &out_size, stream.data() + HEADER_SIZE,
                                 &in_size, stream.data(), LZMA_PROPS_SIZE, LZMA_FINISH_END,
                                 &decoding.status, decode_test::sdk_allocator());
    // Cut to what was written, so that a short decode differs from the kernel in length and is not
    // hidden by zero padding.
    decoding.bytes.resize(out_size);
    decoding.coded_bytes_taken = in_size;
    return decoding;
}

std::vector<uint8_t> decode_with_xz(const std::string& stream_path)
{
    const ToolRun run = run_process(XZ, {"--format=lzma", "--decompress", "--stdout", stream_path});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return std::vector<uint8_t>(run.out.begin(), run.out.end());
}

// Compresses the file with the command, which must succeed silently, and returns the stream.
std::vector<uint8_t> compress(const ScratchDir& dir, const std::string& kernel)
{
    // The space in the name shows that the command takes its output path as one argument. The
    // RealFile test opens the same name again for xz, so the two must change together.
    const std::string output = dir.path("kernel stream.lzma");
    const ToolRun run = run_process(COMPRESS, {kernel, output});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    return read_bytes(output);
}

class RealFile : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFile, StreamHasTheHeaderAndDecodesToTheFileWithoutEndMarker)
{
    ScratchDir dir;
    const std::vector<uint8_t> kernel = read_bytes(GetParam());
    ASSERT_GT(kernel.size(), 0u);
    const std::vector<uint8_t> stream = compress(dir, GetParam());
    ASSERT_GT(stream.size(), HEADER_SIZE);
    EXPECT_LT(stream.size(), kernel.size());

    const std::vector<uint8_t> properties(stream.begin(), stream.begin() + 5);
    // The first byte packs (pb * 5 + lp) * 9 + lc: with pb 2, lp 2 and lc 1 that is 109, or 0x6D.
    // The other four are the dictionary size, low byte first: 0x00800000, which is 8 MiB.
    EXPECT_EQ(properties, (std::vector<uint8_t>{0x6D, 0x00, 0x00, 0x80, 0x00}));
    for (int i = 0; i < 8; ++i) {
        // The upper four bytes are expected to be zero because these kernels are smaller than 4
        // GiB.
        const uint8_t expected = i < 4 ? static_cast<uint8_t>(kernel.size() >> (8 * i)) : 0;
        EXPECT_EQ(stream[5 + i], expected) << "size byte " << i;
    }

    const SdkDecoding sdk = decode_with_sdk(stream, kernel.size());
    EXPECT_EQ(sdk.result, SZ_OK);
    EXPECT_EQ(sdk.status, LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
    // Equality means that no stray bytes follow the coded data.
    EXPECT_EQ(sdk.coded_bytes_taken, stream.size() - HEADER_SIZE) << "coded data end the stream";
    EXPECT_TRUE(sdk.bytes == kernel);

    EXPECT_TRUE(decode_with_xz(dir.path("kernel stream.lzma")) == kernel);
}

INSTANTIATE_TEST_SUITE_P(Files, RealFile,
                         ::testing::Values("/usr/mips-linux-gnu/lib/ld.so.1",
                                           "/usr/mips-linux-gnu/lib/libgcc_s.so.1",
                                           "/usr/mips-linux-gnu/lib/libm.so.6",
                                           LZMA_SDK_DIR "/LzmaEnc.c"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // ld.so.1 becomes ld_so_1. Two paths with the same file name would
                             // collide, as the directory is dropped.
                             std::string name = std::filesystem::path(info.param).filename();
                             for (char& c : name) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

struct SizeCase {
    size_t size;
    std::vector<uint8_t> size_field;
};

class KernelSize : public ::testing::TestWithParam<SizeCase> {};

// The sizes are the smallest kernel that is not empty and 0x0203F1, whose three low bytes all
// differ, so a swapped byte order would show as 02 03 F1.
TEST_P(KernelSize, HeaderGivesTheExactSizeLittleEndian)
{
    ScratchDir dir;
    const std::vector<uint8_t> kernel = patterned_bytes(GetParam().size);
    const std::vector<uint8_t> stream = compress(dir, dir.write("kernel", kernel));
    ASSERT_GE(stream.size(), HEADER_SIZE);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 5, stream.begin() + 13), GetParam().size_field);

    const SdkDecoding sdk = decode_with_sdk(stream, kernel.size());
    EXPECT_EQ(sdk.result, SZ_OK);
    EXPECT_EQ(sdk.status, LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
    EXPECT_TRUE(sdk.bytes == kernel);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KernelSize,
                         ::testing::Values(SizeCase{1, {0x01, 0, 0, 0, 0, 0, 0, 0}},
                                           SizeCase{0x0203F1, {0xF1, 0x03, 0x02, 0, 0, 0, 0, 0}}),
                         [](const auto& info) {
                             return "size_" + std::to_string(info.param.size);
                         });

TEST(CompressCommand, AcceptsAKernelOfExactlyTheLimit)
{
    ScratchDir dir;
    const std::string kernel = dir.write("kernel", {});
    // Growing an empty file fills it with zeros, which is why the decoded kernel is compared with
    // a vector of zeros. The table of refusals holds the matching case one byte larger.
    std::filesystem::resize_file(kernel, MAX_KERNEL_SIZE);
    const std::vector<uint8_t> stream = compress(dir, kernel);
    ASSERT_GE(stream.size(), HEADER_SIZE);
    // The shift binds tighter than the mask, so each entry is shifted first and then cut to one
    // byte. The top byte has no mask and relies on the limit fitting in 32 bits.
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 5, stream.begin() + 13),
              (std::vector<uint8_t>{MAX_KERNEL_SIZE & 0xFF, MAX_KERNEL_SIZE >> 8 & 0xFF, MAX_KERNEL_SIZE >> 16 & 0xFF,
                                    MAX_KERNEL_SIZE >> 24, 0, 0, 0, 0}));
    const SdkDecoding sdk = decode_with_sdk(stream, MAX_KERNEL_SIZE);
    EXPECT_EQ(sdk.result, SZ_OK);
    EXPECT_TRUE(sdk.bytes == std::vector<uint8_t>(MAX_KERNEL_SIZE, 0));
}

// The same check on a stream that does carry an end marker, so that it is seen to tell the two
// apart: xz writes .lzma streams of unknown size, ended by the marker.
TEST(CompressEndMarkerCheck, TellsAStreamWithAMarkerApart)
{
    ScratchDir dir;
    const std::vector<uint8_t> kernel = read_bytes("/usr/mips-linux-gnu/lib/ld.so.1");
    const ToolRun run =
        run_process(XZ, {"--format=lzma", "--stdout", "/usr/mips-linux-gnu/lib/ld.so.1"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> stream(run.out.begin(), run.out.end());

    // The output size comes from the original file, since a stream of unknown size does not state
    // it.
    const SdkDecoding sdk = decode_with_sdk(stream, kernel.size());
    EXPECT_EQ(sdk.result, SZ_OK);
    EXPECT_EQ(sdk.status, LZMA_STATUS_FINISHED_WITH_MARK);
}

// prepare creates the files a case needs and returns the command's arguments. named_argument is
// the index of the one that the message must name: 0 for the kernel, 1 for the output. problem is
// only the start of the text after that name, so the message may go on.
struct Refusal {
    const char* name;
    std::vector<std::string> (*prepare)(const ScratchDir& dir);
    std::string problem;
    size_t named_argument;
};

const Refusal REFUSALS[] = {
    {"missing_input",
     [](const ScratchDir& d) { return std::vector{d.path("no kernel"), d.path("out.lzma")}; },
     "cannot open: No such file or directory", 0},
    {"input_is_a_directory",
     [](const ScratchDir& d) {
         std::filesystem::create_directory(d.path("folder"));
         return std::vector{d.path("folder"), d.path("out.lzma")};
     },
     "is a directory", 0},
    {"empty_kernel",
     [](const ScratchDir& d) { return std::vector{d.write("kernel", {}), d.path("out.lzma")}; },
     "kernel image is empty (0 bytes)", 0},
    {"kernel_above_the_limit",
     [](const ScratchDir& d) {
         std::string kernel = d.write("kernel", {});
         std::filesystem::resize_file(kernel, MAX_KERNEL_SIZE + 1);
         return std::vector{kernel, d.path("out.lzma")};
     },
     "kernel image is " + above_the_limit_text(MAX_KERNEL_SIZE + 1),
     0},
    {"output_folder_missing",
     [](const ScratchDir& d) {
         // The kernel itself is acceptable here, so the missing folder is the only reason to
         // refuse.
         return std::vector{d.write("kernel", patterned_bytes(100)), d.path("no folder/out.lzma")};
     },
     "cannot create: No such file or directory", 1},
};

class CompressRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CompressRefusal, NamesTheFileAndLeavesNoOutput)
{
    ScratchDir dir;
    const std::vector<std::string> arguments = GetParam().prepare(dir);
    // Taken after prepare, so that the files it made count as present and only what the command
    // leaves behind shows up as a difference.
    const std::vector<std::string> before = dir.entries();

    const ToolRun run = run_process(COMPRESS, arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    // For the directory case this gives "compress: ", the path of the folder, then ": is a
    // directory".
    const std::string expected =
        "compress: " + arguments[GetParam().named_argument] + ": " + GetParam().problem;
    EXPECT_TRUE(run.err.starts_with(expected)) << run.err;
    // One line feed in all, and at the very end, means exactly one line of message.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n"));
    EXPECT_EQ(dir.entries(), before) << "no output and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Inputs, CompressRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressCommand, WrongArgumentCountPrintsUsage)
{
    // None, one and three arguments surround the two that are right. The first list is spelled out
    // because the braced ones after it take their type from it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"one"}, {"one", "two", "three"}}) {
        const ToolRun run = run_process(COMPRESS, arguments);
        // Wrong usage exits with 2, which keeps it apart from a refused file, which exits with 1.
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "usage: compress KERNEL OUTPUT.lzma\n");
    }
}

} // namespace
