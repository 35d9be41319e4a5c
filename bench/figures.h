#pragma once

// The measuring programs print their figures one to a line, "name value", for the benchmark's
// script to collect under the payload's and the step's prefix.

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

inline void print_figure(const std::string& name, uint64_t value)
{
    std::printf("%s %llu\n", name.c_str(), static_cast<unsigned long long>(value));
}

} // namespace bench
