#pragma once

#include "bench/figure_tree.h"

#include <cstdio>

namespace bench {

// The figures as a table for a person: one column per payload, then the decoder's compile
// options one to a row. Missing figures show as "-".
void print_table(const FigureTree& figures, std::FILE* out);

} // namespace bench
