#pragma once

#include "board/board.h"

#include <cstdint>
#include <span>
#include <string>

namespace bench {

// Throws BenchError, naming `what` and the first differing byte, unless the board's RAM from
// LOAD_ADDRESS holds exactly `kernel`.
void check_decoded_kernel(const board::Board& board, std::span<const uint8_t> kernel,
                          const std::string& what);

// Throws BenchError, naming `what`, unless the run ended as `expected`.
void check_outcome(const board::RunResult& result, board::Outcome expected, const std::string& what);

} // namespace bench
