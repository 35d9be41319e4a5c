#pragma once

#include <stdint.h>

// Builds the text of `value` in `base` (2, 8, 10 or 16) in a field at the start of `buffer` and
// returns the field's length: at least 1, the larger of `field_width` and the text. Writes exactly
// the field's bytes, no terminator. The text is at most 33 bytes (32 binary digits and a sign);
// the caller must not ask for a field longer than its buffer.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t field_width, uint32_t left_justify, char pad_char,
                                 uint32_t upper_case);
