// Symbol lists for the symbol encoder.
#pragma once

#include <span>
#include <vector>

#include "tests/support/symbol_encoder.h"

namespace decode_test {

// A valid list with every kind of symbol in several states: plain and matched literals, matches
// at short distances, through the special-position models and through direct bits, lengths from
// all three length coders, repeated matches at each of the four distances and short repeats.
std::vector<Symbol> every_kind_of_symbol();

std::vector<Symbol> literals(std::span<const uint8_t> bytes);

// The bytes' literals followed by `more`.
std::vector<Symbol> after_literals(std::span<const uint8_t> bytes, std::vector<Symbol> more);

} // namespace decode_test
