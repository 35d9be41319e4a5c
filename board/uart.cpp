#include "board/uart.h"

#include <utility>

namespace board {

Uart::Uart(BusyPattern busy, std::function<void(uint8_t)> on_byte)
    : busy_(busy), on_byte_(std::move(on_byte)), busy_reads_left_(busy.before_store)
{
}

uint32_t Uart::status()
{
    if (busy_reads_left_ > 0) {
        --busy_reads_left_;
        return 0;
    }
    if (shifting_) {
        // The holding register has emptied but the transmitter has not: a sender that waits for
        // TEMT instead of THRE would spin here for ever.
        shifting_ = false;
        busy_reads_left_ = busy_.before_store;
        return LSR_THRE;
    }
    return LSR_THRE | LSR_TEMT;
}

uint32_t Uart::load(uint32_t offset, uint32_t size)
{
    const uint32_t value = offset == UART_LSR ? status() : 0;
    accesses_.push_back({.store = false, .offset = offset, .size = size, .value = value});
    return value;
}

void Uart::store(uint32_t offset, uint32_t size, uint32_t value)
{
    accesses_.push_back({.store = true, .offset = offset, .size = size, .value = value});
    if (offset >= UART_THR + 4)
        return;
    const auto byte = static_cast<uint8_t>(value);
    line_.push_back(static_cast<char>(byte));
    if (on_byte_)
        on_byte_(byte);
    busy_reads_left_ = busy_.after_store;
    shifting_ = true;
}

} // namespace board
