#pragma once

#include <stdexcept>
#include <string>

namespace bench {

// A measurement that cannot be trusted or cannot be made: a missing file or symbol, a boot that
// did not end as it must, a decoded kernel that differs from its payload.
class BenchError : public std::runtime_error {
public:
    explicit BenchError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace bench
