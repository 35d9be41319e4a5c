// The formatting rules written out a second time, plainly and apart from lp_Print, so that the
// fuzzer can compare every byte that the engine puts on the line.
#pragma once

#include <stdint.h>

#include <string>

namespace fuzz {

struct Printed {
    std::string line; // every byte the UART's holding register receives
    bool halted;      // the engine stopped on its fatal message
};

// What lp_Print(format, words) sends to the UART, within its callers' contract: enough words,
// every 's' word a string's address, every width below 2^31.
Printed expected_print(const char* format, const uint32_t* words);

// The conversion characters that take a word, in the order in which they take them.
std::string word_conversions(const char* format);

} // namespace fuzz
