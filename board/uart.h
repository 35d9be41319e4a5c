#pragma once

// The SoC's UART as the loader sees it: a transmit holding register and a line status register
// (platform/uart.h). Every access is logged, and the holding register's "empty" bit follows a
// settable busy pattern so that a test can see both waits of a sender.

#include "platform/uart.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace board {

// Before each store the status reads with THRE clear `before_store` times, after it
// `after_store` times; then THRE reads set.
struct BusyPattern {
    uint32_t before_store = 0;
    uint32_t after_store = 0;
};

struct UartAccess {
    bool store = false;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t value = 0; // what a load returned or what a store wrote
    friend bool operator==(const UartAccess&, const UartAccess&) = default;
};

class Uart {
public:
    explicit Uart(BusyPattern busy, std::function<void(uint8_t)> on_byte = {});

    uint32_t load(uint32_t offset, uint32_t size);
    void store(uint32_t offset, uint32_t size, uint32_t value);

    const std::string& line() const { return line_; }
    const std::vector<UartAccess>& accesses() const { return accesses_; }

private:
    uint32_t status();

    BusyPattern busy_;
    std::function<void(uint8_t)> on_byte_;
    // Status reads with THRE clear still due before THRE reads set again.
    uint32_t busy_reads_left_;
    // After a store, the first time THRE reads set the byte is still in the shift register.
    bool shifting_ = false;
    std::string line_;
    std::vector<UartAccess> accesses_;
};

} // namespace board
