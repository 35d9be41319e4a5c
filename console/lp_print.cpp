/*
 * Formats console output. lp_Print alternates between writing literal text straight from the
 * format and converting one '%' item, whose flags it gathers in ConversionFlags before it takes
 * the next argument word. Numbers and text are built in one stack buffer, which put_number and
 * put_text fill only after check_field has accepted the length, and which then goes to
 * console_write. Errors are not returned: an overlong run or field halts the system.
 */
#include "console/lp_print.h"

#include "console/console.h"
#include "console/format_number.h"
#include "platform/hardware.h"
#include "platform/strings.h"

extern "C" LOADER_STRING const char end_of_output_string[] = "";

namespace {

LOADER_STRING const char fatal_message[] = "fatal error in lp_Print!";

[[noreturn]] void fatal()
{
    // Written directly, without going back through lp_Print; the length leaves out the closing
    // NUL.
    console_write(fatal_message, sizeof fatal_message - 1);
    platform::halt();
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// What the format asked for between '%' and the conversion letter; 'l' and the digits after '.'
// are skipped and not kept.
struct ConversionFlags {
    bool left_justify;
    char pad_char;
    int32_t field_width;
};

// Length of the digits and sign of `value` in `base`, without building them.
int32_t text_length(uint32_t value, uint32_t base, bool negative)
{
    // Starts at 1 because 0 still prints one digit; 255 in base 16 is divided once and gives 2.
    int32_t length = 1;
    while (value >= base) {
        value /= base;
        ++length;
    }
    return length + (negative ? 1 : 0);
}

int32_t larger(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

// Must run before the buffer is filled, as neither format_number nor put_text tests its size. A
// field of exactly 256 bytes fits, since no terminator is added.
void check_field(int32_t length)
{
    if (length > PRINT_BUFFER_SIZE)
        fatal();
}

void put_number(char* buffer, const ConversionFlags& flags, uint32_t word, uint32_t base, bool is_signed,
                bool upper_case)
{
    bool negative = false;
    if (is_signed && (word & 0x80000000u) != 0) {
        // Unsigned negation also works for 0x80000000, which stays 2147483648 and prints as
        // -2147483648.
        word = 0u - word;
        negative = true;
    }
    check_field(larger(flags.field_width, text_length(word, base, negative)));
    const int32_t length = format_number(buffer, word, base, negative, flags.field_width,
                                         flags.left_justify, flags.pad_char, upper_case);
    console_write(buffer, length);
}

// A 'c' or 's' field: `text` of `text_length` bytes, filled with blanks to the field's length.
void put_text(char* buffer, const ConversionFlags& flags, const char* text, int32_t text_length)
{
    const int32_t length = larger(flags.field_width, text_length);
    check_field(length);
    const int32_t blanks = length - text_length;
    char* out = buffer;
    // pad_char plays no part here: "%05s" still pads with blanks.
    if (!flags.left_justify)
        for (int32_t i = 0; i < blanks; ++i)
            *out++ = ' ';
    for (int32_t i = 0; i < text_length; ++i)
        *out++ = text[i];
    if (flags.left_justify)
        for (int32_t i = 0; i < blanks; ++i)
            *out++ = ' ';
    console_write(buffer, length);
}

int32_t string_length(const char* s)
{
    int32_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

} // namespace

extern "C" void lp_Print(const char* format, const uint32_t* words)
{
    char buffer[PRINT_BUFFER_SIZE];
    const char* p = format;

    for (;;) {
        const char* run = p;
        while (*p != '%' && *p != '\0')
            ++p;
        const int32_t run_length = static_cast<int32_t>(p - run);
        if (run_length > PRINT_BUFFER_SIZE)
            fatal();
        // The run is empty when two conversions touch; console_write then writes nothing.
        console_write(run, run_length);
        if (*p == '\0') {
            console_write(end_of_output_string, 1);
            return;
        }

        // The flags are recognised only in this order: 'l', '-', '0', width, '.' and digits.
        ++p;
        if (*p == 'l')
            ++p;
        ConversionFlags flags{false, ' ', 0};
        if (*p == '-') {
            flags.left_justify = true;
            ++p;
        }
        // In "%08x" the 0 sets the padding and the 8 is left for the width.
        if (*p == '0') {
            flags.pad_char = '0';
            ++p;
        }
        uint32_t width = 0;
        while (is_digit(*p))
            width = width * 10 + static_cast<uint32_t>(*p++ - '0');
        flags.field_width = static_cast<int32_t>(width);
        // A precision has no effect: "%.3s" writes the whole string.
        if (*p == '.') {
            ++p;
            while (is_digit(*p))
                ++p;
        }

        const char conversion = *p;
        if (conversion == '\0')
            continue; // the NUL ends the format at the next scan

        switch (conversion) {
        case 'b':
            put_number(buffer, flags, *words++, 2, false, false);
            break;
        case 'o':
        case 'O':
            put_number(buffer, flags, *words++, 8, false, false);
            break;
        case 'd':
        case 'D':
            put_number(buffer, flags, *words++, 10, true, false);
            break;
        case 'u':
        case 'U':
            put_number(buffer, flags, *words++, 10, false, false);
            break;
        case 'x':
            put_number(buffer, flags, *words++, 16, false, false);
            break;
        case 'X':
            put_number(buffer, flags, *words++, 16, false, true);
            break;
        case 'c': {
            // A NUL character without a width makes a one-byte run, which console_write drops.
            const char c = static_cast<char>(*words++ & 0xFF);
            put_text(buffer, flags, &c, 1);
            break;
        }
        case 's': {
            const char* s = platform::pointer_from_word<const char>(*words++);
            put_text(buffer, flags, s, string_length(s));
            break;
        }
        default:
            // Takes no argument word: "%%" prints one percent sign, and an unknown letter prints
            // itself.
            console_write(p, 1);
            break;
        }
        ++p;
    }
}
