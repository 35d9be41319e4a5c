#pragma once

#include <stdint.h>

#include "platform/strings.h"

// The longest literal run or converted field that the formatting engine accepts.
constexpr int32_t PRINT_BUFFER_SIZE = 256;

extern "C" {

// Writes `format` through console_write, converting each '%' conversion with the next of
// `words`, then the end-of-output run. A run or field longer than PRINT_BUFFER_SIZE ends in
// "fatal error in lp_Print!" and a halt.
void lp_Print(const char* format, const uint32_t* words);

// The empty string handed to console_write, with length 1, at the end of every format.
LOADER_STRING extern const char end_of_output_string[];
}
