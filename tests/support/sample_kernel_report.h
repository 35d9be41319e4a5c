#pragma once

// What the sample kernel prints when it starts:
//   kernel: a0=XXXXXXXX a1=XXXXXXXX a2=XXXXXXXX a3=XXXXXXXX sp=XXXXXXXX
//   kernel: size=XXXXXXXX fnv1a=XXXXXXXX
// each line ended by a line feed and a carriage return.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace board {

struct SampleKernelReport {
    std::array<uint32_t, 4> args{};
    uint32_t stack_pointer = 0;
    uint32_t size = 0;     // bytes of its image
    uint32_t checksum = 0; // FNV-1a over them
};

// The report found in console text, or nothing if either line is missing or malformed.
std::optional<SampleKernelReport> parse_sample_kernel_report(std::string_view console);

} // namespace board
