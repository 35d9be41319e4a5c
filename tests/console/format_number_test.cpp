/*
 * Runs format_number over tables of argument sets and compares the bytes it leaves in the buffer
 * with exact expected text. The first two tests go through formatted, which sets guard bytes
 * around a 64-byte area and turns the returned length into a string. The last test needs 256
 * bytes, so it lays out its own guarded vector. Each call gets a freshly filled buffer, so no case
 * depends on another.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/format_number.h"

namespace {

// Marks a byte as untouched, which works only while no expected field contains 0xA5. The cast
// keeps comparisons between two chars; where char is signed, a plain int 0xA5 would never equal a
// stored byte.
constexpr char GUARD = static_cast<char>(0xA5);
constexpr size_t MARGIN = 16;

// The order follows format_number's parameters after the buffer, because the table rows are
// positional. The value is a magnitude: -42 is given as 42 with negative set.
struct Call {
    uint32_t value;
    uint32_t base;
    uint32_t negative;
    int32_t field_width;
    uint32_t left_justify;
    char pad_char;
    uint32_t upper_case;
};

// Runs format_number into a buffer with guard bytes on both sides and checks that it wrote
// exactly the returned number of bytes, every one of them, and nothing else.
std::string formatted(const Call& c)
{
    // The length is checked only after the call, so a case must fit the 64 bytes beforehand; the
    // widest field passed here is 40.
    std::array<char, 2 * MARGIN + 64> memory;
    memory.fill(GUARD);
    char* buffer = memory.data() + MARGIN;
    const int32_t length = format_number(buffer, c.value, c.base, c.negative, c.field_width,
                                         c.left_justify, c.pad_char, c.upper_case);
    // Even zero yields one digit, so a length below 1 is a failure. That test comes first, which
    // keeps a negative length out of the unsigned comparison.
    if (length < 1 || static_cast<size_t>(length) > memory.size() - 2 * MARGIN) {
        ADD_FAILURE() << "result " << length;
        return {};
    }
    // With a length of 3 the field is indexes 16 to 18; a terminating NUL at 19 would count as a
    // write outside it.
    for (size_t i = 0; i < memory.size(); ++i) {
        const bool in_field = i >= MARGIN && i < MARGIN + static_cast<size_t>(length);
        if (!in_field && memory[i] != GUARD)
            ADD_FAILURE() << "byte " << static_cast<long>(i) - static_cast<long>(MARGIN)
                          << " outside the field of " << length << " was written";
        if (in_field && memory[i] == GUARD)
            ADD_FAILURE() << "byte " << i - MARGIN << " of the field was not written";
    }
    return std::string(buffer, static_cast<size_t>(length));
}

struct Case {
    Call call;
    std::string expected;
};

TEST(FormatNumber, BuildsTheField)
{
    const std::string ones(32, '1');
    // Take 42 with negative set and width 5: the text "-42" leaves two fill bytes. Zeros go
    // between sign and digits, "-0042", spaces go before the sign, "  -42", and left justification
    // appends spaces even when the pad is '0'.
    const std::vector<Case> cases = {
        // digits in each base, letter case
        {{0, 2, 0, 0, 0, ' ', 0}, "0"},
        {{0, 16, 0, 0, 0, ' ', 1}, "0"},
        {{5, 2, 0, 0, 0, ' ', 0}, "101"},
        {{15, 8, 0, 0, 0, ' ', 0}, "17"},
        {{0xFFFFFFFF, 8, 0, 0, 0, ' ', 0}, "37777777777"},
        {{0xFFFFFFFF, 10, 0, 0, 0, ' ', 0}, "4294967295"},
        {{0xFFFFFFFF, 2, 0, 0, 0, ' ', 0}, ones},
        {{0x1A2B3C4D, 16, 0, 0, 0, ' ', 0}, "1a2b3c4d"},
        {{0xABCDEF, 16, 0, 0, 0, ' ', 0}, "abcdef"},
        {{0xABCDEF, 16, 0, 0, 0, ' ', 1}, "ABCDEF"},
        {{9, 10, 0, 0, 0, ' ', 0}, "9"},
        {{10, 10, 0, 0, 0, ' ', 0}, "10"},
        {{16, 16, 0, 0, 0, ' ', 0}, "10"},
        // the longest text: a sign and 32 binary digits
        {{0xFFFFFFFF, 2, 1, 0, 0, ' ', 0}, "-" + ones},
        {{0x80000000, 10, 1, 0, 0, ' ', 0}, "-2147483648"},
        // fill, justification and the sign
        {{42, 10, 1, 5, 0, '0', 0}, "-0042"},
        {{42, 10, 1, 5, 0, ' ', 0}, "  -42"},
        {{42, 10, 1, 5, 1, ' ', 0}, "-42  "},
        {{42, 10, 1, 5, 1, '0', 0}, "-42  "},
        {{42, 10, 0, 5, 0, '0', 0}, "00042"},
        {{42, 10, 0, 5, 1, '0', 0}, "42   "},
        {{42, 10, 1, 4, 0, '0', 0}, "-042"},
        {{123, 10, 1, 7, 0, '0', 0}, "-000123"},
        {{0x80000000, 10, 1, 12, 0, '0', 0}, "-02147483648"},
        {{0xFFFFFFFF, 2, 1, 40, 0, '0', 0}, "-0000000" + ones},
        {{0xFFFFFFFF, 2, 0, 33, 0, ' ', 0}, " " + ones},
        {{0xFFFFFFFF, 2, 0, 33, 0, '0', 0}, "0" + ones},
        {{0, 10, 0, 5, 0, ' ', 0}, "    0"},
        {{0, 10, 0, 5, 0, '0', 0}, "00000"},
        {{0, 10, 0, 3, 1, ' ', 0}, "0  "},
        {{0xABC, 16, 0, 8, 0, '0', 1}, "00000ABC"},
        {{0xABC, 16, 0, 6, 1, '0', 1}, "ABC   "},
        {{12345, 10, 0, 2, 0, ' ', 0}, "12345"},
        {{5, 10, 0, 1, 0, '0', 0}, "5"},
        // a flag is set by any non-zero word
        {{42, 10, 0x80000000, 0, 0, ' ', 0}, "-42"},
        {{42, 10, 0x100, 0, 0, ' ', 0}, "-42"},
        {{42, 10, 0, 5, 0x100, '0', 0}, "42   "},
        {{42, 10, 0, 5, 0x80000000, ' ', 0}, "42   "},
        {{0xAB, 16, 0, 0, 0, ' ', 0x100}, "AB"},
        {{0xAB, 16, 0, 0, 0, ' ', 0x80000000}, "AB"},
    };
    for (const Case& c : cases) {
        const Call& k = c.call;
        EXPECT_EQ(formatted(k), c.expected)
            << "value " << k.value << " base " << k.base << " negative " << k.negative << " width "
            << k.field_width << " left " << k.left_justify << " pad '" << k.pad_char << "' upper "
            << k.upper_case;
    }
}

// A field width at or below the text's length, zero or negative, asks for no fill.
TEST(FormatNumber, IgnoresAWidthAtOrBelowTheText)
{
    // Subtracting the text length from INT32_MIN would overflow an int32_t, so the lowest widths
    // are tried as well as 3, the exact length of "-42".
    for (int32_t width : {INT32_MIN, INT32_MIN + 1, -100, -2, -1, 0, 1, 2, 3}) {
        for (uint32_t left : {0u, 1u}) {
            EXPECT_EQ(formatted({42, 10, 1, width, left, '0', 0}), "-42")
                << "width " << width << " left " << left;
            // Without a sign the text is two bytes, so a width of 3 would ask for one fill byte.
            if (width <= 2) {
                EXPECT_EQ(formatted({42, 10, 0, width, left, '0', 0}), "42")
                    << "width " << width << " left " << left;
            }
        }
    }
}

// The field is built in place: the widest field that lp_Print allows fills its whole buffer and
// not one byte more.
TEST(FormatNumber, WritesAWideFieldExactly)
{
    struct Wide {
        uint32_t negative, left;
        char pad;
        std::string expected;
    };
    const std::vector<Wide> cases = {
        {0, 0, ' ', std::string(255, ' ') + "5"},
        {1, 0, '0', "-" + std::string(254, '0') + "5"},
        {1, 1, '0', "-5" + std::string(254, ' ')},
    };
    for (const Wide& w : cases) {
        std::vector<char> memory(256 + 2 * MARGIN, GUARD);
        const int32_t length =
            format_number(memory.data() + MARGIN, 5, 10, w.negative, 256, w.left, w.pad, 0);
        // A fatal assertion, since the reads below take 256 bytes for granted.
        ASSERT_EQ(length, 256);
        EXPECT_EQ(std::string(memory.data() + MARGIN, 256), w.expected);
        EXPECT_EQ(std::string(memory.data(), MARGIN), std::string(MARGIN, GUARD));
        EXPECT_EQ(std::string(memory.data() + MARGIN + 256, MARGIN), std::string(MARGIN, GUARD));
    }
}

} // namespace
