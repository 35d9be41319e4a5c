// A test-only LZMA encoder that emits exactly the symbols it is given, valid or not, with the
// same probability models and state machine as the LZMA algorithm, for any lc, lp and pb.
#pragma once

#include <stdint.h>

#include <span>
#include <variant>
#include <vector>

#include "tests/support/lzma_format.h"

namespace decode_test {

struct Literal {
    uint8_t byte;
};
// distance 1 copies from the byte written last; length 2 to 273.
struct Match {
    uint32_t distance;
    uint32_t length;
};
// A match at the index-th most recent distance (0 to 3); length 2 to 273.
struct Rep {
    unsigned index;
    uint32_t length;
};
// One byte at the most recent distance.
struct ShortRep {};
struct EndMarker {};

using Symbol = std::variant<Literal, Match, Rep, ShortRep, EndMarker>;

struct EncodedSymbols {
    // The range-coded data: the first byte (always 0 from this encoder), then the rest, flushed.
    std::vector<uint8_t> data;
    // What a decoder yields: every byte up to the first end marker or the first symbol that
    // copies from before the output's start; `valid` is false if such a copy came first.
    std::vector<uint8_t> decoded;
    bool valid = true;
    // For each symbol: the input bytes a decoder has taken once it has decoded that symbol and
    // the normalisation before whatever comes next.
    std::vector<uint32_t> input_after;
    // The input bytes a decoder has taken when it has decoded the last symbol, before its closing
    // normalisation.
    uint32_t input_before_closing = 0;
};

// Throws std::invalid_argument for a length or index outside the format.
EncodedSymbols encode_symbols(Properties p, const std::vector<Symbol>& symbols);

} // namespace decode_test
