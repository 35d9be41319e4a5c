/*
 * Builds the expected line in one pass over the format: the text up to the next '%' is sent, a
 * specification is parsed, and then the conversion either turns a word into a field or is sent as
 * a plain character. word_conversions walks the format with the same parser and the same
 * takes_word test, so its n-th character belongs to the n-th word that expected_print reads. It
 * does not stop where expected_print halts, so it can list more conversions than are printed.
 */
#include "fuzz/format_reference.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/hardware.h"

namespace fuzz {

namespace {

constexpr std::size_t LIMIT = 256;
constexpr std::string_view FATAL = "fatal error in lp_Print!";

// The console's framing: a CR after each LF, and a one-byte run holding NUL goes nowhere.
void send(std::string& line, std::string_view piece)
{
    // A 'c' field of a zero byte without padding therefore sends nothing, but with width 3 the
    // piece is three bytes long and its NUL goes out.
    if (piece.size() == 1 && piece[0] == '\0')
        return;
    for (const char c : piece) {
        line += c;
        if (c == '\n')
            line += '\r';
    }
}

struct Flags {
    bool left = false;
    bool zero = false;
    uint32_t width = 0;
};

std::string digits(uint32_t value, int base, bool upper)
{
    // Base 2 needs at most 32 characters, and to_chars writes no NUL, so the buffer is always
    // large enough.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, base);
    std::string s(text, result.ptr);
    if (upper)
        for (char& c : s)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::size_t field_length(const Flags& flags, std::size_t text_length)
{
    return flags.width > text_length ? flags.width : text_length;
}

std::string number(const Flags& flags, uint32_t word, int base, bool is_signed, bool upper)
{
    const bool negative = is_signed && static_cast<int32_t>(word) < 0;
    // Unsigned subtraction also handles 0x80000000, whose magnitude 2147483648 does not fit an
    // int32_t.
    const uint32_t magnitude = negative ? 0u - word : word;
    const std::string text = (negative ? "-" : "") + digits(magnitude, base, upper);
    const std::size_t pad = field_length(flags, text.size()) - text.size();
    // Left alignment wins over the zero flag, since trailing zeros would change the number.
    if (flags.left)
        return text + std::string(pad, ' ');
    // The zeros go between the sign and the digits: -42 in width 5 has pad 2 and gives -0042.
    if (flags.zero && negative)
        return "-" + std::string(pad, '0') + text.substr(1);
    return std::string(pad, flags.zero ? '0' : ' ') + text;
}

std::string text_field(const Flags& flags, std::string_view text)
{
    const std::string blanks(field_length(flags, text.size()) - text.size(), ' ');
    return flags.left ? std::string(text) + blanks : blanks + std::string(text);
}

// The field of one word-taking conversion.
std::string field(char conversion, const Flags& flags, uint32_t word)
{
    switch (conversion) {
    case 'b': return number(flags, word, 2, false, false);
    case 'o': case 'O': return number(flags, word, 8, false, false);
    case 'd': case 'D': return number(flags, word, 10, true, false);
    case 'u': case 'U': return number(flags, word, 10, false, false);
    case 'x': return number(flags, word, 16, false, false);
    case 'X': return number(flags, word, 16, false, true);
    case 'c': return text_field(flags, std::string(1, static_cast<char>(word & 0xFF)));
    default: return text_field(flags, platform::pointer_from_word<const char>(word));
    }
}

bool takes_word(char c)
{
    // strchr also finds the terminating NUL of its string, so a NUL has to be ruled out first.
    return c != '\0' && std::strchr("boOdDuUxXcs", c) != nullptr;
}

// Reads the conversion's flags and width after a '%' at f[i - 1]; leaves i on the conversion character, or on
// the end of the format.
Flags parse_specification(std::string_view f, std::size_t& i)
{
    Flags flags;
    if (i < f.size() && f[i] == 'l')
        ++i;
    // Each flag is accepted once and in this order. In "%0-5d" the '-' ends the specification and
    // becomes the conversion character, so "-5d" is sent as text and no word is taken.
    if (i < f.size() && f[i] == '-') {
        flags.left = true;
        ++i;
    }
    if (i < f.size() && f[i] == '0') {
        flags.zero = true;
        ++i;
    }
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
        flags.width = flags.width * 10 + static_cast<uint32_t>(f[i] - '0');
    // A precision is skipped without effect: "%.3s" still gives the whole string.
    if (i < f.size() && f[i] == '.')
        for (++i; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
        }
    return flags;
}

} // namespace

Printed expected_print(const char* format, const uint32_t* words)
{
    Printed out{{}, false};
    const std::string_view f(format);
    std::size_t i = 0;
    auto halt = [&out] {
        out.line += FATAL;
        out.halted = true;
        return out;
    };

    for (;;) {
        const std::size_t percent = std::min(f.find('%', i), f.size());
        // A run of 256 bytes passes; one of 257 halts before any of it is sent.
        if (percent - i > LIMIT)
            return halt();
        send(out.line, f.substr(i, percent - i));
        if (percent == f.size())
            return out;

        i = percent + 1;
        const Flags flags = parse_specification(f, i);
        if (i == f.size())
            return out;

        const char conversion = f[i++];
        if (!takes_word(conversion)) {
            send(out.line, std::string_view(&conversion, 1));
            continue;
        }
        const uint32_t word = *words++;
        // Every field is at least its width long; below that bound it is cheap to build it and
        // measure.
        if (flags.width > LIMIT)
            return halt();
        const std::string converted = field(conversion, flags, word);
        // The length is measured before send adds carriage returns, so a line feed counts as one
        // byte.
        if (converted.size() > LIMIT)
            return halt();
        send(out.line, converted);
    }
}

std::string word_conversions(const char* format)
{
    std::string conversions;
    const std::string_view f(format);
    // When no '%' is left, find gives npos, which is larger than any size and ends the loop.
    for (std::size_t i = f.find('%'); i < f.size(); i = f.find('%', i)) {
        ++i;
        parse_specification(f, i);
        if (i == f.size())
            break;
        if (takes_word(f[i]))
            conversions += f[i];
        ++i;
    }
    return conversions;
}

} // namespace fuzz
