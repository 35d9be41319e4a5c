#pragma once

#include <stdint.h>

// Writes the data cache back and invalidates both caches over the `size` bytes from `address`
// (size at least 1), one line at a time in rising order, data before instruction on each line.
// No barrier follows.
void write_back_kernel(uint32_t address, uint32_t size);
