// The link layout and the image build, with the real link script and the real build script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "layout/constants.h"
#include "tests/support/image_builder.h"
#include "tests/support/lzma_format.h"

namespace {

std::string cross(const std::string& tool)
{
    return target_build().at("CROSS_COMPILE") + tool;
}

// env looks the tool up on PATH and passes the remaining arguments on unchanged.
ToolRun run_cross(const std::string& tool, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {cross(tool)};
    all.insert(all.end(), args.begin(), args.end());
    return run_process("/usr/bin/env", all);
}

// An object with `code` bytes of code (startup first), `strings` bytes of loader strings, the
// eight variables, and whatever `extra` assembles to.
std::string fixture_object(const ScratchDir& dir, const std::string& name, uint32_t code,
                           uint32_t strings, const std::string& extra = "")
{
    // The two .word entries take 8 bytes and .space supplies the rest, so code must be at least 8;
    // a smaller value would wrap, being unsigned. For 0x1600 the space is 0x15F8. The strings are
    // filled with 0x41 to tell them from zero padding.
    const std::string source = dir.path(name + ".S");
    // The code refers to the strings and the variables, as the loader's does, so that the
    // link's garbage collection keeps them.
    std::ofstream(source) << ".section .text.entry,\"ax\",@progbits\n.globl startup\nstartup:\n"
                          << ".word strings, variables\n.space " << code - 8 << "\n"
                          << ".section .rodata.loader_strings,\"a\",@progbits\nstrings:\n.space "
                          << strings << ", 0x41\n"
                          << ".section .bss.loader_variables,\"aw\",@nobits\nvariables:\n.space 32\n"
                          << extra << "\n";
    // The temporary ofstream above is closed at the end of its statement, so the source is
    // complete on disk before the assembler reads it.
    const std::string object = dir.path(name + ".o");
    const ToolRun as = run_cross("as", {"-EB", "-march=mips32r2", "-o", object, source});
    EXPECT_EQ(as.exit_code, 0) << as.err;
    return object;
}

// Makes a zero-filled file of the wanted length and turns it into an object. objcopy puts binary
// input into .data, which is renamed to .payload and made read-only. The contents do not matter to
// the layout tests, only the length, which is also part of the name, so streams of different
// lengths can share a folder.
std::string stream_object(const ScratchDir& dir, uint32_t length)
{
    const std::string name = "stream-" + std::to_string(length) + ".lzma";
    std::filesystem::resize_file(dir.write(name, {}), length);
    const std::string object = dir.path(name + ".o");
    const ToolRun copy = run_cross("objcopy", {"-I", "binary", "-O", "elf32-tradbigmips", "-B", "mips",
                                               "--rename-section",
                                               ".data=.payload,alloc,load,readonly,data,contents",
                                               dir.path(name), object});
    EXPECT_EQ(copy.exit_code, 0) << copy.err;
    return object;
}

// Returns the run unchecked, because some tests expect the link to fail. Unreferenced sections are
// dropped, and a section the script does not place is an error instead of being put somewhere by
// the linker's own rules.
ToolRun link(const ScratchDir& dir, const std::vector<std::string>& objects, const std::string& out)
{
    std::vector<std::string> args = {"-EB", "-nostdlib", "--gc-sections", "--orphan-handling=error",
                                     "-T", target_build().at("LINK_SCRIPT"), "-o", dir.path(out)};
    args.insert(args.end(), objects.begin(), objects.end());
    return run_cross("ld", args);
}

struct Layout {
    uint32_t payload_start, payload_end, bss_start, bss_end, stack_top;
};

Layout layout_of(const std::string& elf)
{
    return {symbol_value(elf, "PAYLOAD_START"), symbol_value(elf, "PAYLOAD_END"),
            symbol_value(elf, "BSS_START"), symbol_value(elf, "BSS_END"),
            symbol_value(elf, "STACK_TOP")};
}

TEST(LinkLayout, WorkedExampleOfAFiveMegabyteStream)
{
    ScratchDir dir;
    const std::string code = fixture_object(dir, "code", 0x1600, 9);
    ASSERT_EQ(link(dir, {code, stream_object(dir, 5024570)}, "loader.elf").exit_code, 0);
    const Layout l = layout_of(dir.path("loader.elf"));
    EXPECT_EQ(l.payload_start, RUN_ADDRESS + 0x160C);
    EXPECT_EQ(l.payload_end, RUN_ADDRESS + 0x4CC146);
    EXPECT_EQ(l.bss_start, RUN_ADDRESS + 0x4CC160);
    EXPECT_EQ(l.bss_end, RUN_ADDRESS + 0x4CC180);
    EXPECT_EQ(l.stack_top, RUN_ADDRESS + 0x4CE180);
    EXPECT_EQ(symbol_value(dir.path("loader.elf"), "probability_workspace"), RUN_ADDRESS + 0x4CE180);
    EXPECT_EQ(symbol_value(dir.path("loader.elf"), "variables"), RUN_ADDRESS + 0x4CC160);

    // The raw image: code, strings, three zero bytes, the stream; nothing behind it.
    const std::string bin = dir.path("loader.bin");
    ASSERT_EQ(run_cross("objcopy", {"-O", "binary", "-j", ".text", "-j", ".rodata", "-j", ".payload",
                                    dir.path("loader.elf"), bin}).exit_code, 0);
    const std::vector<uint8_t> raw = read_bytes(bin);
    ASSERT_EQ(raw.size(), 0x4CC146u);
    EXPECT_EQ(raw[0x1608], 0x41);
    EXPECT_EQ(raw[0x1609], 0);
    EXPECT_EQ(raw[0x160A], 0);
    EXPECT_EQ(raw[0x160B], 0);
}

TEST(LinkLayout, VariablesGoOnTheNextCacheLineBehindTheImage)
{
    // Offsets from RUN_ADDRESS.
    struct Case {
        uint32_t payload_end, bss_start;
    };
    ScratchDir dir;
    const std::string code = fixture_object(dir, "code", 0x1600, 9);
    for (Case c : {Case{0x4CC141, 0x4CC160}, Case{0x4CC142, 0x4CC160}, Case{0x4CC15F, 0x4CC160},
                   Case{0x4CC160, 0x4CC160}, Case{0x4CC161, 0x4CC180}}) {
        ASSERT_EQ(link(dir, {code, stream_object(dir, c.payload_end - 0x160C)}, "l.elf").exit_code, 0);
        const Layout l = layout_of(dir.path("l.elf"));
        EXPECT_EQ(l.payload_end, RUN_ADDRESS + c.payload_end);
        EXPECT_EQ(l.bss_start, RUN_ADDRESS + c.bss_start) << std::hex << c.payload_end;
        EXPECT_EQ(l.bss_end, RUN_ADDRESS + c.bss_start + 32);
        EXPECT_EQ(l.stack_top, RUN_ADDRESS + c.bss_start + 32 + STACK_SIZE);
    }
}

// 0x1600 + 8 is already a multiple of 4, so no padding comes between.
TEST(LinkLayout, StringsEndingOnAWordAreFollowedDirectlyByTheStream)
{
    ScratchDir dir;
    ASSERT_EQ(link(dir, {fixture_object(dir, "code", 0x1600, 8), stream_object(dir, 100)}, "l.elf").exit_code, 0);
    EXPECT_EQ(layout_of(dir.path("l.elf")).payload_start, RUN_ADDRESS + 0x1608);
}

TEST(LinkLayout, RefusesAnythingElseInTheImage)
{
    struct Case {
        const char* what;
        const char* section;
        const char* message;
    };
    const Case cases[] = {
        {"initialised data", ".data", "would land in the loader image"},
        {"small data", ".section .sdata,\"aw\"", "would land in the loader image"},
        {"other read-only data (a table)", ".section .rodata,\"a\"", "would land in the loader image"},
        {"a global offset table", ".section .got,\"aw\"", "would land in the loader image"},
        {"another variable", ".bss", "would land in the loader image"},
        {"a section of unknown kind", ".section .mystery,\"a\"", "orphan"},
    };
    ScratchDir dir;
    const std::string stream = stream_object(dir, 100);
    for (const Case& c : cases) {
        // Referenced from the code, so that the link's garbage collection keeps it.
        const std::string extra = std::string(c.section) + "\nbad_thing:\n.space 4\n" +
                                  ".section .text.entry\n.word bad_thing\n";
        const ToolRun r = link(dir, {fixture_object(dir, "bad", 0x100, 4, extra), stream}, "bad.elf");
        EXPECT_NE(r.exit_code, 0) << c.what;
        // Checking the text as well as the exit code keeps a link that fails for an unrelated
        // reason from passing.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

// A refused build says why, fails, and leaves nothing in the output folder.
TEST(ImageBuild, RefusesWhatCannotBootWithAMessageAndNoOutput)
{
    ScratchDir dir;
    const std::string empty = dir.write("empty.bin", {});
    const std::string short_stream = dir.write("short.lzma", std::vector<uint8_t>(12, 0x5D));
    const std::string too_big = dir.write("big.bin", {});
    std::filesystem::resize_file(too_big, MAX_KERNEL_SIZE + 1);
    // A stream of MAX_KERNEL_SIZE bytes: its image's copy would not fit below RUN_ADDRESS.
    const std::string huge_stream = dir.write("huge.lzma", std::vector<uint8_t>{0x6D, 0, 0, 0x80, 0, 1});
    std::filesystem::resize_file(huge_stream, MAX_KERNEL_SIZE);
    const std::string good_stream = dir.write("good.lzma", std::vector<uint8_t>{0x5D, 0, 0, 0x80, 0, 100, 0, 0, 0, 0, 0, 0, 0, 1, 2});
    const std::string a_file = dir.write("a file", std::vector<uint8_t>{1});
    std::filesystem::create_directory(dir.path("a folder"));

    struct Case {
        const char* what;
        std::string kind, input, out, message;
    };
    const Case cases[] = {
        {"missing kernel", "--kernel", dir.path("nothing.bin"), dir.path("out1"), "no such file"},
        {"a folder as kernel", "--kernel", dir.path("a folder"), dir.path("out2"), "is a directory"},
        {"empty kernel", "--kernel", empty, dir.path("out3"), "empty"},
        {"kernel above the limit", "--kernel", too_big, dir.path("out4"), std::to_string(MAX_KERNEL_SIZE)},
        {"stream shorter than its header", "--stream", short_stream, dir.path("out5"), "shorter than the 13-byte"},
        {"missing stream", "--stream", dir.path("nothing.lzma"), dir.path("out6"), "no such file"},
        {"output folder below a file", "--stream", good_stream, a_file + "/out", "cannot"},
        {"image too large to copy", "--stream", huge_stream, dir.path("out7"), "image too large"},
    };
    for (const Case& c : cases) {
        const ImageBuild b = build_image(c.kind, c.input, c.out);
        EXPECT_NE(b.run.exit_code, 0) << c.what;
        EXPECT_NE(b.run.err.find(c.message), std::string::npos) << c.what << ": " << b.run.err;
        if (std::filesystem::is_directory(c.out)) {
            EXPECT_TRUE(std::filesystem::is_empty(c.out)) << c.what << ": output left behind";
        }
    }
}

TEST(ImageBuild, BuildsAStreamTheLoaderWillRefuseButWarns)
{
    ScratchDir dir;
    std::vector<uint8_t> stream = decode_test::lzma_header(225, 0);
    stream.insert(stream.end(), {0, 1, 2, 3});
    const ImageBuild b = build_image("--stream", dir.write("bad.lzma", stream), dir.path("out"));
    ASSERT_EQ(b.run.exit_code, 0) << b.run.err;
    EXPECT_NE(b.run.err.find("properties byte 225: the loader will refuse"), std::string::npos) << b.run.err;
    EXPECT_NE(b.run.err.find("decoded size 0"), std::string::npos) << b.run.err;
    // The stream is linked unchanged, from PAYLOAD_START to the image's end.
    const std::vector<uint8_t> raw = read_bytes(b.bin);
    const uint32_t start = symbol_value(b.debug_elf, "PAYLOAD_START") - RUN_ADDRESS;
    ASSERT_EQ(raw.size(), start + stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), raw.begin() + start));
    for (const std::string& f : {b.elf, b.bin, b.debug_elf, b.map})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

// A .lzma header with `size` as its 8-byte decoded size, and some bytes of "coded data": enough for
// a link, which is all that these streams are built for.
std::vector<uint8_t> stream_with_size(uint8_t properties, uint64_t size)
{
    std::vector<uint8_t> s = decode_test::lzma_header(properties, size);
    s.resize(s.size() + 40, 0x5A);
    return s;
}

// Every file and folder below `root`, by its path from there, with the files' bytes.
std::map<std::string, std::vector<uint8_t>> folder_contents(const std::string& root)
{
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(e.path(), root).string();
        contents[name] = e.is_regular_file() ? read_bytes(e.path().string()) : std::vector<uint8_t>{};
    }
    return contents;
}

// An image that cannot boot safely is never built: the build says which file and what is wrong,
// fails, and leaves the output folder, with the good image already in it, as it was.
TEST(ImageBuild, RefusesStreamsAndKernelsTheLoaderCannotStartAndLeavesTheOutputAlone)
{
    ScratchDir dir;
    const std::string all_ones = dir.write("all ones.lzma", stream_with_size(0x5D, ~uint64_t{0}));
    const std::string zero = dir.write("zero.lzma", stream_with_size(0x5D, 0));
    const std::string above = dir.write("above.lzma", stream_with_size(0x6D, MAX_KERNEL_SIZE + 1));
    const std::string low_half_above = dir.write("low half above.lzma",
                                                 stream_with_size(0x6D, 0x100000000ull + MAX_KERNEL_SIZE + 1));
    std::vector<uint8_t> elf = patterned_bytes(200);
    const uint8_t elf_magic[] = {0x7F, 'E', 'L', 'F'};
    std::copy_n(elf_magic, 4, elf.begin());
    const std::string vmlinux = dir.write("vmlinux", elf);
    const std::string kernel = dir.write("kernel.bin", patterned_bytes(200));
    const std::string good_stream = dir.write("good.lzma", stream_with_size(0x5D, 100));

    const std::string good = dir.path("good");
    const ImageBuild first = build_image("--stream", good_stream, good);
    ASSERT_EQ(first.run.exit_code, 0) << first.run.err;
    const auto good_contents = folder_contents(good);

    struct Case {
        const char* what;
        bool through_make; // else build_image.sh itself
        std::vector<std::string> args; // before --out, or make's variables
        std::vector<std::string> message; // what the message must hold
    };
    const Case cases[] = {
        {"a stream that does not record its size", false, {"--stream", all_ones},
         {all_ones, "does not record its size", "KERNEL="}},
        {"a stream of decoded size 0", false, {"--stream", zero}, {zero, "decoded size 0"}},
        {"a stream one byte above the limit", false, {"--stream", above},
         {above, std::to_string(MAX_KERNEL_SIZE + 1), "overwrite the running loader"}},
        {"a stream above the limit in its low half alone", false, {"--stream", low_half_above},
         {low_half_above, std::to_string(MAX_KERNEL_SIZE + 1)}},
        {"an ELF file as kernel", false, {"--kernel", vmlinux}, {vmlinux, "ELF", "objcopy -O binary"}},
        {"both a kernel and a stream", true, {"KERNEL=" + kernel, "STREAM=" + good_stream},
         {kernel, good_stream, "both"}},
        {"KERNEL= given empty", true, {"KERNEL="}, {"KERNEL= names no file"}},
        {"STREAM= given empty", true, {"STREAM="}, {"STREAM= names no file"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir.path("out" + std::to_string(n++));
        std::filesystem::copy(good, out, std::filesystem::copy_options::recursive);
        ToolRun r;
        if (c.through_make) {
            r = make_image(c.args, out);
        } else {
            ASSERT_EQ(c.args.size(), 2u);
            r = build_image(c.args[0], c.args[1], out).run;
        }
        EXPECT_NE(r.exit_code, 0) << c.what;
        for (const std::string& words : c.message)
            EXPECT_NE(r.err.find(words), std::string::npos) << c.what << ": no \"" << words << "\" in: " << r.err;
        EXPECT_TRUE(folder_contents(out) == good_contents) << c.what << ": the output folder changed";
    }
}

// What the loader refuses safely, and sizes of which it takes the low half, are built, with a
// warning where the image will not boot as the stream's header suggests.
TEST(ImageBuild, BuildsWhatTheLoaderHandlesSafelyAndNamesItsInput)
{
    ScratchDir dir;
    std::vector<uint8_t> almost_elf = patterned_bytes(200);
    const uint8_t almost_magic[] = {0x7F, 'E', 'L', 0};
    std::copy_n(almost_magic, 4, almost_elf.begin());

    struct Case {
        const char* what;
        std::string kind;
        std::vector<uint8_t> input;
        const char* warning; // nullptr: no warning at all
    };
    const Case cases[] = {
        {"refused properties with no recorded size", "--stream", stream_with_size(225, ~uint64_t{0}),
         "properties byte 225: the loader will refuse"},
        {"refused properties with a size above the limit", "--stream",
         stream_with_size(255, MAX_KERNEL_SIZE + 1), "properties byte 255: the loader will refuse"},
        {"a high half of 1", "--stream", stream_with_size(0x6D, 0x100000000ull + 100),
         "only its low half, 100 bytes"},
        {"a high half of all ones", "--stream", stream_with_size(0x6D, 0xFFFFFFFF00000000ull + 100),
         "only its low half, 100 bytes"},
        {"a size of exactly the limit", "--stream", stream_with_size(0x6D, MAX_KERNEL_SIZE), nullptr},
        {"a size of 1", "--stream", stream_with_size(0x6D, 1), nullptr},
        {"a raw kernel that starts almost like an ELF file", "--kernel", almost_elf, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string input = dir.write("input" + std::to_string(n), c.input);
        const ImageBuild b = build_image(c.kind, input, dir.path("out" + std::to_string(n++)));
        ASSERT_EQ(b.run.exit_code, 0) << c.what << ": " << b.run.err;
        if (c.warning) {
            EXPECT_NE(b.run.err.find(c.warning), std::string::npos) << c.what << ": " << b.run.err;
        } else {
            EXPECT_EQ(b.run.err.find("warning"), std::string::npos) << c.what << ": " << b.run.err;
        }
        const std::string named = "input:            " + input + " (" + c.kind.substr(2) + ")\n";
        EXPECT_NE(b.run.out.find(named), std::string::npos) << c.what << ": " << b.run.out;
        for (const std::string& f : {b.elf, b.bin, b.debug_elf, b.map})
            EXPECT_TRUE(std::filesystem::exists(f)) << c.what << ": " << f;
    }
}

// About 16 MB of real big-endian MIPS code and data, like a kernel with its root file system.
TEST(ImageBuild, BuildsAKernelSizedPayload)
{
    ScratchDir dir;
    const std::string payload = dir.path("payload.bin");
    ASSERT_EQ(run_process("/usr/bin/env", {"bash", MAKE_PAYLOAD_SCRIPT, payload}).exit_code, 0);
    const ImageBuild b = build_image("--kernel", payload, dir.path("out"));
    ASSERT_EQ(b.run.exit_code, 0) << b.run.err;
    EXPECT_NE(b.run.out.find("kernel:           16000000 bytes"), std::string::npos) << b.run.out;
    EXPECT_NE(b.run.out.find("properties:       0x6D (lc 1, lp 2, pb 2)"), std::string::npos) << b.run.out;

    const std::vector<uint8_t> raw = read_bytes(b.bin);
    const std::vector<uint8_t> elf = read_bytes(b.elf);
    // Must hold before the comparison, which reads raw.size() bytes of the ELF file from 0x1000
    // on.
    ASSERT_GE(elf.size(), 0x1000 + raw.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), elf.begin() + 0x1000));
    EXPECT_EQ(symbol_value(b.debug_elf, "PAYLOAD_END"), RUN_ADDRESS + raw.size());
    EXPECT_EQ(symbol_value(b.debug_elf, "startup"), RUN_ADDRESS);
    // The header the compressor wrote: 0x6D, an 8 MiB dictionary, the exact size.
    const uint32_t start = symbol_value(b.debug_elf, "PAYLOAD_START") - RUN_ADDRESS;
    const std::vector<uint8_t> header(raw.begin() + start, raw.begin() + start + 13);
    // 16000000 is 0xF42400, stored low byte first as 00 24 F4 00 and followed by four zero bytes.
    EXPECT_EQ(header, (std::vector<uint8_t>{0x6D, 0, 0, 0x80, 0, 0x00, 0x24, 0xF4, 0x00, 0, 0, 0, 0}));
}

} // namespace
