// Fuzzes the formatting engine within its callers' contract and compares every byte it sends to
// the UART with the rules written out in format_reference.cpp.
//
// Input: the format, up to the first NUL (or the end); each byte after that NUL picks the next
// argument word: the address of one of the strings, or for a conversion other than 's' also one
// of NUMBERS. Which conversion takes which word follows from the formatting rules, so every
// 's' word is a string's address as the contract demands (an engine that took a number as 's'
// would fault on it, and that shows as a crash). There is one word for every '%' in the format,
// in an array of exactly that size, so a conversion that takes a word it should not runs off the
// array under ASan.
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/lp_print.h"
#include "fuzz/argument_strings.h"
#include "fuzz/format_reference.h"
#include "platform/host/machine.h"

namespace {

const std::string FATAL = "fatal error in lp_Print!";

// Words that no string's address can be: zero, small numbers, the sign bit, characters in the low
// byte (LF, NUL, 'A' under other bits).
constexpr uint32_t NUMBERS[] = {
    0,          1,          5,          42,         255,        0x0A,       0x100,
    0x12345641, 12345,      0x80060000, 0x1A2B3C4D, 0xABCDEF,   0x7FFFFFFF, 0x80000000,
    0x80000001, 0xFFFFFFFF, 0xFFFFFFF6, 0xFFFFFFD6, 0xFFFFFF85, 0xFFFF8000,
};
constexpr std::size_t NUMBER_COUNT = sizeof NUMBERS / sizeof NUMBERS[0];

uint32_t argument_word(char conversion, uint8_t pick)
{
    const fuzz::ArgumentStrings& strings = fuzz::ArgumentStrings::get();
    if (conversion == 's')
        return strings.word(pick);
    const std::size_t choice = pick % (strings.count() + NUMBER_COUNT);
    return choice < strings.count() ? strings.word(choice) : NUMBERS[choice - strings.count()];
}

// Widths must stay below 2^31, where the engine's 32-bit accumulation is defined. This looks at
// every '%', also those that the engine takes as a conversion character, and skips more flag
// bytes than the engine does, so it only ever refuses too much.
bool widths_below_2_31(const char* format)
{
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p + 1, '%')) {
        const char* q = p + 1;
        while (*q == 'l' || *q == '-' || *q == '0')
            ++q;
        uint64_t width = 0;
        for (; *q >= '0' && *q <= '9'; ++q) {
            width = width * 10 + static_cast<uint64_t>(*q - '0');
            if (width >= (uint64_t{1} << 31))
                return false;
        }
    }
    return true;
}

std::size_t percent_count(const char* format)
{
    std::size_t n = 0;
    for (const char* p = format; *p != '\0'; ++p)
        n += *p == '%';
    return n;
}

std::string shown(const std::string& bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

[[noreturn]] void fail(const char* what, const char* format, const std::string& line,
                       const fuzz::Printed& expected, bool halted)
{
    std::fprintf(stderr, "format fuzzer: %s\n  format:   \"%s\"\n  line:     \"%s\"%s\n"
                         "  expected: \"%s\"%s\n",
                 what, shown(format).c_str(), shown(line).c_str(), halted ? " (halted)" : "",
                 shown(expected.line).c_str(), expected.halted ? " (halted)" : "");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::size_t format_length = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    // Exactly the format and its NUL, so that a read past the NUL is reported.
    const std::unique_ptr<char[]> format(new char[format_length + 1]);
    std::memcpy(format.get(), data, format_length);
    format[format_length] = '\0';
    if (!widths_below_2_31(format.get()))
        return -1;

    const uint8_t* picks = nul != nullptr ? nul + 1 : data + size;
    const std::size_t pick_count = static_cast<std::size_t>(data + size - picks);
    const std::string conversions = fuzz::word_conversions(format.get());
    const std::size_t word_count = percent_count(format.get());
    const std::unique_ptr<uint32_t[]> words(new uint32_t[word_count]);
    for (std::size_t i = 0; i < word_count; ++i) {
        const uint8_t pick = pick_count != 0 ? picks[i % pick_count] : static_cast<uint8_t>(i);
        words[i] = argument_word(i < conversions.size() ? conversions[i] : 's', pick);
    }

    platform::host::reset();
    bool halted = false;
    try {
        lp_Print(format.get(), words.get());
    } catch (const platform::host::Halted&) {
        halted = true;
    }
    const std::string& line = platform::host::machine().uart.line;

    const fuzz::Printed expected = fuzz::expected_print(format.get(), words.get());
    if (halted && (line.size() < FATAL.size() || line.compare(line.size() - FATAL.size(),
                                                               FATAL.size(), FATAL) != 0))
        fail("halted without the fatal message at the end", format.get(), line, expected, halted);
    if (halted != expected.halted || line != expected.line)
        fail("line differs from the formatting rules", format.get(), line, expected, halted);
    return 0;
}
