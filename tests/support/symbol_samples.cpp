#include "tests/support/symbol_samples.h"

#include <string_view>

namespace decode_test {

namespace {

void add_text(std::vector<Symbol>& s, std::string_view text)
{
    for (char c : text)
        s.push_back(Literal{static_cast<uint8_t>(c)});
}

} // namespace

std::vector<Symbol> every_kind_of_symbol()
{
    std::vector<Symbol> s;
    add_text(s, "Velmora");
    s.push_back(Match{7, 7});
    s.push_back(Literal{'x'});
    s.push_back(ShortRep{});
    s.push_back(Rep{0, 3});
    s.push_back(Match{2, 2});
    s.push_back(Rep{1, 10});
    add_text(s, "yz");
    s.push_back(Match{3, 18});
    s.push_back(Rep{2, 9});
    s.push_back(Rep{3, 2});
    for (int i = 0; i < 16; ++i)
        s.push_back(Match{1, 273});
    s.push_back(Match{4097, 40});
    s.push_back(Match{130, 12});
    s.push_back(Literal{0x00});
    s.push_back(Rep{3, 5});
    s.push_back(Rep{2, 6});
    s.push_back(Rep{1, 7});
    s.push_back(Rep{0, 8});
    s.push_back(ShortRep{});
    s.push_back(Literal{0xFF});
    s.push_back(Match{4000, 100});
    s.push_back(Match{20, 273});
    add_text(s, "end\n");
    return s;
}

std::vector<Symbol> literals(std::span<const uint8_t> bytes)
{
    std::vector<Symbol> s;
    for (uint8_t b : bytes)
        s.push_back(Literal{b});
    return s;
}

std::vector<Symbol> after_literals(std::span<const uint8_t> bytes, std::vector<Symbol> more)
{
    std::vector<Symbol> s = literals(bytes);
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

} // namespace decode_test
