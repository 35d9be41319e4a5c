/*
 * Finds the sample kernel's report in console text and reads it strictly in order. Each read_field
 * call starts where the one before ended, so the first field that does not fit ends the parse with
 * no report.
 */
#include "tests/support/sample_kernel_report.h"

#include <string>

namespace board {
namespace {

// Reads `name` followed by exactly eight hex digits at `at`, and moves past them.
bool read_field(std::string_view text, size_t& at, std::string_view name, uint32_t& value)
{
    // `at` must not lie beyond the text, or substr throws; the length check below keeps this true
    // for the next field.
    if (text.substr(at, name.size()) != name)
        return false;
    at += name.size();
    if (at + 8 > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < 8; ++i) {
        const char c = text[at + i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value << 4 | digit;
    }
    at += 8;
    return true;
}

} // namespace

std::optional<SampleKernelReport> parse_sample_kernel_report(std::string_view console)
{
    SampleKernelReport report;
    // Only the first occurrence is tried; a malformed one is not followed by another search.
    size_t at = console.find("kernel: a0=");
    if (at == std::string_view::npos)
        return std::nullopt;
    // Steps over the 8 characters of "kernel: " so that `at` stands on "a0=".
    at += 8;
    if (!read_field(console, at, "a0=", report.args[0]) || !read_field(console, at, " a1=", report.args[1])
        || !read_field(console, at, " a2=", report.args[2])
        || !read_field(console, at, " a3=", report.args[3])
        || !read_field(console, at, " sp=", report.stack_pointer)
        || !read_field(console, at, "\n\rkernel: size=", report.size)
        || !read_field(console, at, " fnv1a=", report.checksum) || console.substr(at, 2) != "\n\r")
        return std::nullopt;
    return report;
}

} // namespace board
