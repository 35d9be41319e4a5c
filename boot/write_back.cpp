/*
 * Walks the cache lines that a byte range touches, partial ones included.
 */
#include "boot/write_back.h"

#include "layout/constants.h"
#include "platform/hardware.h"

void write_back_kernel(uint32_t address, uint32_t size)
{
    constexpr uint32_t line_mask = ~(CACHE_LINE_SIZE - 1);
    const uint32_t last = (address + size - 1) & line_mask;
    for (uint32_t line = address & line_mask;; line += CACHE_LINE_SIZE) {
        platform::cache_writeback_invalidate_d(line);
        platform::cache_invalidate_i(line);
        // Tested before the step, so a range may end in the address space's last line, where
        // adding would wrap to 0.
        if (line == last)
            break;
    }
}
