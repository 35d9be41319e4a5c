// The strings whose addresses the format fuzzer passes as argument words.
#pragma once

#include <stdint.h>

#include <cstddef>

namespace fuzz {

// A few NUL-terminated strings below 4 GiB, from empty to longer than the field buffer. Every
// byte around them is poisoned for ASan, so a read past a terminator is reported. Their
// addresses end in chosen low bytes (NUL, LF, '%', 'A', 0xE9, ...) so that a 'c' conversion of
// any of these words gives an interesting character too.
class ArgumentStrings {
public:
    static const ArgumentStrings& get();

    std::size_t count() const { return COUNT; }
    uint32_t word(std::size_t index) const { return words_[index % COUNT]; }

    static constexpr std::size_t COUNT = 8;

private:
    ArgumentStrings();
    uint32_t words_[COUNT];
};

} // namespace fuzz
