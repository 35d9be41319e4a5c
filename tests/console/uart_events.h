// The UART accesses that one uart_putc of `word` must make while the stand-in line status reads
// busy k times before the store and m times after it.
#pragma once

#include <stdint.h>

#include <vector>

#include "layout/constants.h"
#include "platform/host/machine.h"

namespace console_test {

constexpr uint32_t LINE_STATUS = UART_BASE + UART_LSR;
constexpr uint32_t HOLDING = UART_BASE + UART_THR;
// What the stand-in reads: only THRE differs, so a test of any other bit is caught.
constexpr uint32_t STATUS_BUSY = 0xFF & ~LSR_THRE;
constexpr uint32_t STATUS_READY = LSR_THRE | LSR_TEMT;

inline void append_wait(std::vector<platform::host::Event>& events, unsigned busy_reads)
{
    for (unsigned i = 0; i < busy_reads; ++i)
        events.push_back({platform::host::Op::load, LINE_STATUS, STATUS_BUSY});
    events.push_back({platform::host::Op::load, LINE_STATUS, STATUS_READY});
}

inline std::vector<platform::host::Event> putc_events(const std::vector<uint32_t>& words, unsigned k,
                                                      unsigned m)
{
    std::vector<platform::host::Event> events;
    for (uint32_t word : words) {
        append_wait(events, k);
        events.push_back({platform::host::Op::store, HOLDING, word});
        append_wait(events, m);
    }
    return events;
}

} // namespace console_test
