#include "console/format_number.h"

namespace {

void reverse(char* bytes, int32_t count)
{
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
        const char t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

} // namespace

// The text is written backwards, least significant digit first, and reversed in place, so no room
// beyond the field is needed.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t field_width, uint32_t left_justify, char pad_char,
                                 uint32_t upper_case)
{
    int32_t length = 0;
    for (;;) {
        const uint32_t digit = value % base;
        if (digit < 10)
            buffer[length++] = static_cast<char>('0' + digit);
        else
            buffer[length++] = static_cast<char>((upper_case ? 'A' : 'a') + (digit - 10));
        if (value < base)
            break;
        value /= base;
    }
    if (negative)
        buffer[length++] = '-';

    const int32_t field = field_width > length ? field_width : length;
    const char fill = left_justify ? ' ' : pad_char;

    if (!left_justify && negative && fill == '0') {
        // The zeros go between the sign and the digits: "-0042", not "00-42".
        for (int32_t i = length - 1; i < field - 1; ++i)
            buffer[i] = '0';
        buffer[field - 1] = '-';
        reverse(buffer, field);
    } else {
        for (int32_t i = length; i < field; ++i)
            buffer[i] = fill;
        reverse(buffer, left_justify ? length : field);
    }
    return field;
}
