#pragma once

// The command line of run_board.

#include "board/board.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace board {

// A command line that cannot be run: wrong option, missing or malformed value.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) { }
};

struct RunBoardOptions {
    std::string image;
    std::optional<uint32_t> raw_address;  // the file is raw bytes to place here
    std::optional<uint32_t> load_address; // the ELF segment goes here instead of its p_vaddr
    bool quiet = false;
    bool help = false;
    BoardConfig config;
};

RunBoardOptions parse_run_board_options(int argc, const char* const* argv);

std::string run_board_usage();

// Exit codes.
constexpr int EXIT_HAND_OFF = 0;
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_HALT = 10;
constexpr int EXIT_FAULT = 11;
constexpr int EXIT_LIMIT = 12;
// A write or read fence was violated, whatever the outcome: the summary names it.
constexpr int EXIT_FENCE = 13;

} // namespace board
