#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/printf.h"
#include "platform/host/machine.h"
#include "tests/console/printed.h"

using console_test::printed;
using console_test::printed_words;
using platform::host::machine;

namespace {

uint32_t s(const char* literal)
{
    return platform::word_from_pointer(literal);
}

struct Case {
    const char* format;
    std::vector<uint32_t> words;
    std::string expected;
};

void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(printed_words(c.format, c.words), c.expected) << "format \"" << c.format << '"';
        // Each byte on the line is one ready read, one store and one ready read; nothing else
        // touches the UART, not even for output that comes to nothing.
        EXPECT_EQ(machine().events.size(), 3 * machine().uart.line.size())
            << "format \"" << c.format << '"';
    }
}

TEST(LpPrint, WritesLiteralTextAsItStands)
{
    check({
        {"", {}, ""},
        {"Starting kernel at %08x...\n\n", {0x80060000}, "Starting kernel at 80060000...\n\r\n\r"},
        {"done!\n", {}, "done!\n\r"},
        {"\xE9t\xE9 \x8A", {}, "\xE9t\xE9 \x8A"},
        {"abc%", {}, "abc"},
        {"abc%-5", {}, "abc"},
        {"%l", {}, ""},
        {"%-", {}, ""},
        {"%05.3", {}, ""},
        {"a%%b", {}, "a%b"},
        {"%5%", {}, "%"},
        {"%5q", {}, "q"},
        {"%..", {}, "."},
        {"%\x80", {}, "\x80"},
        {"%-05\xFF", {}, "\xFF"},
    });
}

// The flags are taken only as 'l', '-', '0', width, '.' and digits, one each, in that order;
// the byte after them is the conversion character whatever it is.
TEST(LpPrint, ParsesTheFlagsInTheirOneOrder)
{
    check({
        {"%ld", {5}, "5"},
        {"%l5d", {9}, "    9"},
        {"%lld", {}, "ld"},
        {"%-ld", {}, "ld"},
        {"%-l5d", {}, "l5d"},
        {"%l-5d", {7}, "7    "},
        {"%0-5d", {}, "-5d"},
        {"%--5d", {}, "-5d"},
        {"%5.2.3d", {}, ".3d"},
        {"%00005d", {3}, "00003"},
        {"%-05d", {42}, "42   "},
        {"%12d", {5}, "           5"},
        {"%5.3d", {17}, "   17"},
        {"%.d", {4}, "4"},
        {"%.2s", {s("hello")}, "hello"},
        // bytes of 0x80 and above are never flags or digits, whatever their low seven bits
        {"%\xB9" "d", {}, "\xB9" "d"},
        {"%\xAD" "5d", {}, "\xAD" "5d"},
        {"%\xEC" "d", {}, "\xEC" "d"},
    });
}

TEST(LpPrint, ConvertsNumbers)
{
    const std::string ones(32, '1');
    check({
        {"%d", {0xFFFFFFF6}, "-10"},
        {"%D", {0xFFFFFFF6}, "-10"},
        {"%d", {2147483647}, "2147483647"},
        {"%u", {0xFFFFFFFF}, "4294967295"},
        {"%U", {0xFFFFFFFF}, "4294967295"},
        {"%o", {15}, "17"},
        {"%O", {15}, "17"},
        {"%O", {0xFFFFFFFF}, "37777777777"},
        {"%x", {0x1A2B3C4D}, "1a2b3c4d"},
        {"%X", {0x1A2B3C4D}, "1A2B3C4D"},
        {"%b", {5}, "101"},
        {"%b", {0xFFFFFFFF}, ones},
        {"%33b", {0xFFFFFFFF}, " " + ones},
        {"%033b", {0xFFFFFFFF}, "0" + ones},
        {"%d", {0x80000000}, "-2147483648"},
        {"%012d", {0x80000000}, "-02147483648"},
        {"%08d", {0x80000000}, "-2147483648"},
        {"%u", {0x80000000}, "2147483648"},
        {"%d", {0}, "0"},
        {"%b", {0}, "0"},
        {"%o", {0}, "0"},
        {"%u", {0}, "0"},
        {"%x", {0}, "0"},
        {"%X", {0}, "0"},
        {"%5d", {0}, "    0"},
        {"%05d", {0}, "00000"},
        {"%-3d", {0}, "0  "},
        {"%2d", {12345}, "12345"},
        {"%08x", {0x80060000}, "80060000"},
        {"%x", {0xABCDEF}, "abcdef"},
        {"%X", {0xABCDEF}, "ABCDEF"},
        {"%08X", {0xABC}, "00000ABC"},
        {"%-6x", {0xABC}, "abc   "},
        {"%-06X", {0xABC}, "ABC   "},
    });
}

TEST(LpPrint, PlacesTheSignOfANegativeNumber)
{
    const uint32_t minus_42 = static_cast<uint32_t>(-42);
    check({
        {"%05d", {minus_42}, "-0042"},
        {"%5d", {minus_42}, "  -42"},
        {"%-5d", {minus_42}, "-42  "},
        {"%-05d", {minus_42}, "-42  "},
        {"%04d", {minus_42}, "-042"},
        {"%03d", {minus_42}, "-42"},
        {"%02d", {minus_42}, "-42"},
        {"%07d", {static_cast<uint32_t>(-123)}, "-000123"},
        {"%5u", {minus_42}, "4294967254"},
    });
}

TEST(LpPrint, ConvertsCharactersAndStrings)
{
    check({
        {"%c", {'A'}, "A"},
        {"%-c", {'A'}, "A"},
        {"%3c", {'A'}, "  A"},
        {"%-3c", {'A'}, "A  "},
        {"%03c", {'D'}, "  D"},
        {"%c", {0x12345641}, "A"},
        {"%c", {0x0A}, "\n\r"},
        {"%c", {0xC9}, "\xC9"},
        // a one-byte NUL field is dropped; a wider one goes out whole
        {"%c", {0}, ""},
        {"%c", {0x100}, ""},
        {"%3c", {0}, std::string("  \0", 3)},
        {"%-2c", {0}, std::string("\0 ", 2)},
        {"%s", {s("abc")}, "abc"},
        {"%s", {s("")}, ""},
        {"%3s", {s("")}, "   "},
        {"%1s", {s("abc")}, "abc"},
        {"%08s", {s("abc")}, "     abc"},
        {"%-5s|", {s("abc")}, "abc  |"},
        {"%s", {s("a\nb")}, "a\n\rb"},
        {"%s", {s("%d")}, "%d"},
    });
}

// Each argument-taking conversion takes the next word, one each; nothing else takes one.
TEST(LpPrint, ConsumesTheWordsInOrder)
{
    check({
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
        {"%c%s%d%x", {'A', s("bc"), 3, 0xF}, "Abc3f"},
        {"%lld%d", {7}, "ld7"},
        {"%0-5d%d", {7}, "-5d7"},
        {"%5q%d", {7}, "q7"},
        {"%%%d", {7}, "%7"},
        {"%\xE4%d", {7}, "\xE4" "7"},
        {"%b%o%D%U%X%O%u", {1, 2, 3, 4, 5, 6, 7}, "1234567"},
    });
}

// The variadic face lays its arguments out as words in order, more than fit in registers
// included, and a string as its address.
TEST(ConsolePrintf, PassesItsArgumentsAsWordsInOrder)
{
    EXPECT_EQ(printed("%d %d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10),
              "1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(printed("%s=%08x %c%d", "entry", 0x80060000u, 'k', -5), "entry=80060000 k-5");
    EXPECT_EQ(printed("Starting kernel at %08x...\n\n", 0x80060000u),
              "Starting kernel at 80060000...\n\r\n\r");
    EXPECT_EQ(printed("no conversion\n"), "no conversion\n\r");
}

} // namespace
