#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/lp_print.h"
#include "platform/host/machine.h"
#include "tests/console/printed.h"

using console_test::LowString;
using console_test::printed_words;
using platform::host::Halted;
using platform::host::machine;

namespace {

// Expected strings end with this text because the message goes out on the same UART line as the
// output.
const std::string FATAL = "fatal error in lp_Print!";

// Runs `format` and expects the halt; gives what reached the line before it.
std::string printed_until_halt(const std::string& format, const std::vector<uint32_t>& words)
{
    platform::host::reset();
    EXPECT_THROW(lp_Print(format.c_str(), words.data()), Halted)
        << "format \"" << format.substr(0, 40) << "...\"";
    return machine().uart.line;
}

TEST(LpPrintLimits, AcceptsARunOf256Bytes)
{
    // The limit holds for each run, not for the whole output: the last format here prints 258
    // bytes.
    const std::string run(256, 'x');
    EXPECT_EQ(printed_words(run.c_str(), {}), run);
    EXPECT_EQ(printed_words((run + "%d").c_str(), {5}), run + "5");
    EXPECT_EQ(printed_words(("%d" + run + "%d").c_str(), {1, 2}), "1" + run + "2");
}

// The message is its 24 bytes, no NUL after it and no line end, and nothing follows it.
TEST(LpPrintLimits, HaltsOnARunOf257Bytes)
{
    // No 'x' is expected on the line, so the run is refused whole. In the last case a conversion
    // separates 256 bytes from 257, and only the second run halts.
    const std::string run(257, 'x');
    EXPECT_EQ(printed_until_halt(run, {}), FATAL);
    EXPECT_EQ(printed_until_halt(run + "%d tail", {5}), FATAL);
    EXPECT_EQ(printed_until_halt("ab%d" + run, {5}), "ab5" + FATAL);
    EXPECT_EQ(printed_until_halt(std::string(256, 'y') + "%c" + run, {'z'}),
              std::string(256, 'y') + "z" + FATAL);
}

TEST(LpPrintLimits, AcceptsAFieldOf256Bytes)
{
    // The table keeps only the address of each string, so these objects must outlive the loop.
    const LowString abc("abc");
    const LowString long_string(std::string(256, 's'));
    struct Case {
        const char* format;
        uint32_t word;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"%256d", 5, std::string(255, ' ') + "5"},
        {"%0256d", static_cast<uint32_t>(-5), "-" + std::string(254, '0') + "5"},
        {"%-256x", 0xAB, "ab" + std::string(254, ' ')},
        {"%256c", 'A', std::string(255, ' ') + "A"},
        {"%-256c", 'A', "A" + std::string(255, ' ')},
        {"%256s", abc.word(), std::string(253, ' ') + "abc"},
        {"%-256s", abc.word(), "abc" + std::string(253, ' ')},
        {"%s", long_string.word(), std::string(256, 's')},
        {"%256s", long_string.word(), std::string(256, 's')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed_words(c.format, {c.word}), c.expected) << "format \"" << c.format << '"';
}

// A field longer than 256 bytes is refused before any of it is built or written; what the
// format wrote before it stays on the line.
TEST(LpPrintLimits, HaltsOnAFieldOf257Bytes)
{
    const LowString abc("abc");
    const LowString long_string(std::string(257, 's'));
    struct Case {
        const char* format;
        uint32_t word;
        std::string expected;
    };
    // A field gets too long through its width or through its string; "%-10s" shows that a smaller
    // width does not shorten a 257-byte string.
    const std::vector<Case> cases = {
        {"%257d", 5, FATAL},
        {"%0257d", static_cast<uint32_t>(-5), FATAL},
        {"%-257b", 0xFFFFFFFF, FATAL},
        {"%257x", 0, FATAL},
        {"%257c", 'A', FATAL},
        {"%-257c", 'A', FATAL},
        {"%257c", 0, FATAL},
        {"%257s", abc.word(), FATAL},
        {"%s", long_string.word(), FATAL},
        {"%-10s", long_string.word(), FATAL},
        {"x%300d", 5, "x" + FATAL},
        {"x%300d y%d", 5, "x" + FATAL},
        {"%99999d", 5, FATAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed_until_halt(c.format, {c.word, 0}), c.expected)
            << "format \"" << c.format << '"';
}

} // namespace
