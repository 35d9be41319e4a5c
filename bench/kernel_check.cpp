/*
 * Turns a bad run into an exception, either for the way it ended or for the bytes it left in RAM.
 * Callers check the outcome first, since the RAM comparison presumes a finished decode.
 */
#include "bench/kernel_check.h"

#include "bench/error.h"

#include <algorithm>

namespace bench {

void check_decoded_kernel(const board::Board& board, std::span<const uint8_t> kernel,
                          const std::string& what)
{
    const std::vector<uint8_t> decoded =
        board.read_ram(LOAD_ADDRESS, static_cast<uint32_t>(kernel.size()));
    // mismatch gets no end for the second range, so decoded must be at least as long as kernel;
    // hence the size passed to read_ram.
    const auto [in_kernel, in_ram] = std::mismatch(kernel.begin(), kernel.end(), decoded.begin());
    if (in_kernel != kernel.end())
        throw BenchError(what + ": the decoded kernel differs from the payload from byte " +
                         std::to_string(in_kernel - kernel.begin()) + " of " +
                         std::to_string(kernel.size()));
}

void check_outcome(const board::RunResult& result, board::Outcome expected, const std::string& what)
{
    if (result.outcome == expected)
        return;
    std::string message = what + ": the run ended in " + board::outcome_name(result.outcome) +
                          ", not in " + board::outcome_name(expected);
    if (result.fault)
        message += ": " + result.fault->what;
    throw BenchError(message);
}

} // namespace bench
