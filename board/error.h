#pragma once

#include <stdexcept>
#include <string>

namespace board {

// Every problem with the board's input (a file, an address, a setting) is reported this way: the
// message names what was wrong and, where there is one, the file.
class BoardError : public std::runtime_error {
public:
    explicit BoardError(const std::string& message) : std::runtime_error(message) { }
};

} // namespace board
