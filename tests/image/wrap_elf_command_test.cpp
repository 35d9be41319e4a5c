// The wrap_elf command: its output, its refusals, and binutils' reading of the file it writes.
#include "layout/constants.h"
#include "image/elf_wrapper.h"
#include "tests/support/tool_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string WRAP_ELF = WRAP_ELF_PATH;
const std::string READELF = READELF_PATH;

TEST(WrapElfCommand, WritesTheWrappedImageAndNothingElse)
{
    ScratchDir dir;
    // 4099 is three bytes past 4096, so the image ends on neither a page nor a word boundary.
    const std::vector<uint8_t> raw = patterned_bytes(4099);
    const std::string input = dir.write("loader.bin", raw);
    const std::string output = dir.write("loader image.elf", patterned_bytes(10)); // replaced

    const ToolRun run = run_process(WRAP_ELF, {input, output});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The expected bytes come from wrap_loader_image, so this pins the command to that function;
    // the layout itself is checked through readelf further down.
    EXPECT_EQ(read_bytes(output), wrap_loader_image(raw));
    // Names sort by byte, and a space (0x20) comes before a dot (0x2E).
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"loader image.elf", "loader.bin"}));

    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // mkstemp creates files with mode 0600, so group read tells the two kinds apart. The check
    // relies on a umask that leaves group read on.
    EXPECT_NE(status.st_mode & S_IRGRP, 0u) << "an ordinary output file, not a private temporary";
}

struct Refusal {
    const char* name;
    // Prepares the folder and gives the two arguments.
    std::vector<std::string> (*prepare)(const ScratchDir& dir);
    std::string problem; // in the message, behind the file's name
    size_t named_argument; // the argument the message names
};

const Refusal REFUSALS[] = {
    {"missing_input",
     [](const ScratchDir& d) { return std::vector{d.path("none.bin"), d.path("out.elf")}; },
     "cannot open: No such file or directory", 0},
    {"input_is_a_directory",
     [](const ScratchDir& d) {
         std::filesystem::create_directory(d.path("folder"));
         return std::vector{d.path("folder"), d.path("out.elf")};
     },
     "is a directory", 0},
    {"empty_input",
     [](const ScratchDir& d) { return std::vector{d.write("empty.bin", {}), d.path("out.elf")}; },
     "raw image is empty (0 bytes)", 0},
    {"input_above_the_copy_limit",
     [](const ScratchDir& d) {
         std::string input = d.write("huge.bin", {});
         // resize_file extends the empty file with zeros, so no large buffer is built. The message
         // below spells the numbers out and must change with MAX_KERNEL_SIZE: 0x17A0000 is
         // 24772608, and one more is refused.
         std::filesystem::resize_file(input, MAX_KERNEL_SIZE + 1);
         return std::vector{input, d.path("out.elf")};
     },
     "raw image is " + above_the_limit_text(MAX_KERNEL_SIZE + 1), 0},
    {"output_folder_missing",
     [](const ScratchDir& d) {
         return std::vector{d.write("loader.bin", patterned_bytes(8)),
                            d.path("no such folder/out.elf")};
     },
     "cannot create: No such file or directory", 1},
    {"output_is_a_directory",
     [](const ScratchDir& d) {
         std::filesystem::create_directory(d.path("out.elf"));
         return std::vector{d.write("loader.bin", patterned_bytes(8)), d.path("out.elf")};
     },
     "cannot create: Is a directory", 1},
};

class WrapElfRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WrapElfRefusal, NamesTheFileAndLeavesNoOutput)
{
    ScratchDir dir;
    const std::vector<std::string> arguments = GetParam().prepare(dir);
    // Taken after prepare, so that the case's own files count as present and the last check shows
    // only what the command changed.
    const std::vector<std::string> before = dir.entries();

    const ToolRun run = run_process(WRAP_ELF, arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    const std::string expected =
        "wrap_elf: " + arguments[GetParam().named_argument] + ": " + GetParam().problem;
    // Only the start is compared, which leaves room for further text behind the problem. The next
    // two checks make the message exactly one complete line.
    EXPECT_TRUE(run.err.starts_with(expected)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n"));
    EXPECT_EQ(dir.entries(), before) << "no output and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Inputs, WrapElfRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapElfCommand, WrongArgumentCountPrintsUsage)
{
    // Zero, one and three arguments surround the accepted two. Exit code 2 sets misuse apart from
    // the refusals' 1.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"one"}, {"one", "two", "three"}}) {
        const ToolRun run = run_process(WRAP_ELF, arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "usage: wrap_elf RAW_IMAGE OUTPUT.elf\n");
    }
}

// readelf's output with runs of blanks folded to one and no blanks at either end.
std::vector<std::string> normalised_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string folded;
        for (char c : line) {
            if (c == ' ' || c == '\t') {
                // A blank is added only behind a non-blank, which drops leading blanks and folds
                // runs: "  [ 1]   .text" becomes "[ 1] .text".
                if (!folded.empty() && folded.back() != ' ')
                    folded += ' ';
            } else {
                folded += c;
            }
        }
        if (!folded.empty() && folded.back() == ' ')
            folded.pop_back();
        lines.push_back(folded);
    }
    return lines;
}

// The rows of the table whose heading line starts with `heading`, up to the first blank line or
// the next title.
std::vector<std::string> table_rows(const std::vector<std::string>& lines,
                                    const std::string& heading)
{
    auto row = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(heading); });
    std::vector<std::string> rows;
    if (row == lines.end())
        return rows;
    // readelf prints the flag key right below the section table with no blank line between, hence
    // the extra stop. A missing heading gives an empty list, which fails the callers' comparisons.
    for (++row; row != lines.end() && !row->empty() && !row->starts_with("Key to Flags"); ++row)
        rows.push_back(*row);
    return rows;
}

std::string header_field(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& line : lines) {
        // The first match wins, which matters for Version, a label readelf prints twice in the
        // file header. Lines must be normalised: for "Class: ELF32" the name has 5 letters, and
        // skipping 7 passes the colon and its single blank.
        if (line.starts_with(name + ":"))
            return line.substr(name.size() + 2);
    }
    return "(missing)";
}

// A failed wrap is recorded without stopping, so callers check the returned exit code before they
// parse. -W keeps each table row on one line, as table_rows expects.
ToolRun readelf_on_wrapped(const ScratchDir& dir, uint32_t raw_size)
{
    const std::string input = dir.write("loader.bin", patterned_bytes(raw_size));
    const std::string output = dir.path("loader image.elf");
    const ToolRun wrap = run_process(WRAP_ELF, {input, output});
    EXPECT_EQ(wrap.exit_code, 0) << wrap.err;
    return run_process(READELF, {"-a", "-W", output});
}

bool mentions_a_problem(const std::string& text)
{
    std::string lower(text);
    // tolower is undefined for negative char values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("warning") != std::string::npos || lower.find("error") != std::string::npos;
}

TEST(WrapElfReadelf, AgreesWithTheWorkedExample)
{
    ScratchDir dir;
    const ToolRun run = readelf_on_wrapped(dir, 0x4CC146);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(mentions_a_problem(run.out)) << run.out;

    const std::vector<std::string> lines = normalised_lines(run.out);
    const std::pair<const char*, const char*> header[] = {
        {"Magic", "7f 45 4c 46 01 02 01 00 00 00 00 00 00 00 00 00"},
        {"Class", "ELF32"},
        {"Data", "2's complement, big endian"},
        {"Version", "1 (current)"},
        {"OS/ABI", "UNIX - System V"},
        {"ABI Version", "0"},
        {"Type", "EXEC (Executable file)"},
        {"Machine", "MIPS R3000"},
        {"Entry point address", "0x80060000"},
        {"Start of program headers", "52 (bytes into file)"},
        {"Start of section headers", "5034524 (bytes into file)"},
        {"Flags", "0x0"},
        {"Size of this header", "52 (bytes)"},
        {"Size of program headers", "32 (bytes)"},
        {"Number of program headers", "1"},
        {"Size of section headers", "40 (bytes)"},
        {"Number of section headers", "5"},
        {"Section header string table index", "4"},
    };
    for (const auto& [name, value] : header)
        EXPECT_EQ(header_field(lines, name), value) << name;

    // The offsets follow from the raw size. The .text section starts at 0x1000 and ends at
    // 0x4CD146, which rounds up to 0x4CD148 for .symtab. Six symbols of 16 bytes take 0x60, so
    // .strtab starts at 0x4CD1A8, and its 0x51 bytes lead to .shstrtab at 0x4CD1F9. That ends at
    // 0x4CD21A; rounded up to 0x4CD21C, it is the section header offset 5034524 above. In the
    // .symtab row, 3 links to .strtab and 2 is the first global symbol's index.
    EXPECT_EQ(table_rows(lines, "[Nr] Name"), (std::vector<std::string>{
                  "[ 0] NULL 00000000 000000 000000 00 0 0 0",
                  "[ 1] .text PROGBITS 80060000 001000 4cc146 00 AX 0 0 1",
                  "[ 2] .symtab SYMTAB 00000000 4cd148 000060 10 3 2 4",
                  "[ 3] .strtab STRTAB 00000000 4cd1a8 000051 00 0 0 1",
                  "[ 4] .shstrtab STRTAB 00000000 4cd1f9 000021 00 0 0 1",
              }));
    // File size and memory size are equal, so the segment has no zero-filled tail.
    EXPECT_EQ(table_rows(lines, "Type Offset VirtAddr"), (std::vector<std::string>{
                  "LOAD 0x001000 0x80060000 0x80060000 0x4cc146 0x4cc146 R E 0x1000",
              }));
    EXPECT_EQ(table_rows(lines, "Segment Sections"), (std::vector<std::string>{"00 .text"}));
    // The end symbol is the load address plus the size: 0x80060000 + 0x4CC146 = 0x8052C146. The
    // size symbol is ABS because it is a plain number, not an address in .text.
    EXPECT_EQ(table_rows(lines, "Num: Value"), (std::vector<std::string>{
                  "0: 00000000 0 NOTYPE LOCAL DEFAULT UND",
                  "1: 80060000 0 SECTION LOCAL DEFAULT 1 .text",
                  "2: 80060000 0 NOTYPE GLOBAL DEFAULT 1 startup",
                  "3: 004cc146 0 NOTYPE GLOBAL DEFAULT ABS _binary_loader_bin_size",
                  "4: 80060000 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_start",
                  "5: 8052c146 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_end",
              }));
}

TEST(WrapElfReadelf, FindsNothingWrongWithTheSmallestImage)
{
    ScratchDir dir;
    // One byte is the least that can be wrapped, since an empty input is refused.
    const ToolRun run = readelf_on_wrapped(dir, 1);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(mentions_a_problem(run.out)) << run.out;
    EXPECT_EQ(table_rows(normalised_lines(run.out), "Type Offset VirtAddr"),
              (std::vector<std::string>{
                  "LOAD 0x001000 0x80060000 0x80060000 0x00001 0x00001 R E 0x1000"}));
}

} // namespace
