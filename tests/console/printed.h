// Runs the formatting engine or console_printf on a fresh host machine and gives what reached
// the line.
#pragma once

#include <stdint.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/lp_print.h"
#include "console/printf.h"
#include "platform/host/machine.h"

namespace console_test {

// The bytes on the line after one lp_Print with argument words `words`.
inline std::string printed_words(const char* format, const std::vector<uint32_t>& words)
{
    platform::host::reset();
    lp_Print(format, words.data());
    return platform::host::machine().uart.line;
}

// The same through console_printf, as boot_kernel calls it.
template <typename... Args>
std::string printed(const char* format, Args... args)
{
    platform::host::reset();
    console_printf(format, args...);
    return platform::host::machine().uart.line;
}

// A NUL-terminated string below 4 GiB, so that its address fits an 's' word.
class LowString {
public:
    explicit LowString(const std::string& text) : size_(text.size() + 1)
    {
        data_ = static_cast<char*>(platform::host::allocate_low(size_));
        std::memcpy(data_, text.c_str(), size_);
    }
    ~LowString() { platform::host::free_low(data_, size_); }
    LowString(const LowString&) = delete;
    LowString& operator=(const LowString&) = delete;

    const char* get() const { return data_; }
    uint32_t word() const { return platform::word_from_pointer(data_); }

private:
    std::size_t size_;
    char* data_;
};

} // namespace console_test
