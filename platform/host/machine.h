// What the host stand-ins of the platform layer record, and the stand-in UART.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform::host {

enum class Op { load, store, cache_d, cache_i };

struct Event {
    Op op;
    uint32_t address;
    uint32_t value;
    bool operator==(const Event&) const = default;
};

// Thrown by platform::halt(): the loader spins there for ever on the board.
struct Halted {};

// Thrown by platform::enter_kernel(): the hand-off, with what the kernel would find.
struct KernelEntered {
    uint32_t entry;
    uint32_t stack;
    uint32_t args[4];
};

// The UART's line status reads "busy" (bit 0x20 clear, every other bit set, since only bit 0x20
// may matter) busy_before times before each store and busy_after times after it.
struct Uart {
    unsigned busy_before = 0;
    unsigned busy_after = 0;
    std::string line; // every byte stored into the holding register, low eight bits
};

struct Machine {
    Uart uart;
    std::vector<Event> events;
};

// The one machine that the stand-ins act on; reset() gives a fresh one.
Machine& machine();
void reset(unsigned busy_before = 0, unsigned busy_after = 0);

// Memory below 4 GiB for buffers that the loader reaches through 32-bit words.
void* allocate_low(std::size_t size);
void free_low(void* pointer, std::size_t size);

} // namespace platform::host
