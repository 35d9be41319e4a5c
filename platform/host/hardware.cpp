#include "platform/hardware.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#include "layout/constants.h"
#include "platform/host/machine.h"

namespace platform::host {

namespace {

constexpr uint32_t kLineStatus = UART_BASE + UART_LSR;
constexpr uint32_t kHolding = UART_BASE + UART_THR;
constexpr uint32_t kReady = LSR_THRE | LSR_TEMT;
constexpr uint32_t kBusy = 0xFF & ~LSR_THRE;

enum class Phase { before_store, after_store };

struct State {
    Machine machine;
    Phase phase = Phase::before_store;
    unsigned busy_left = 0;
};

State& state()
{
    static State s;
    return s;
}

// With busy_before 1 and busy_after 2, the loads after a store give busy, busy, ready, then busy,
// and ready from there on. The single ready in the middle ends the wait after the store and loads
// the count for the next one.
uint32_t line_status()
{
    State& s = state();
    if (s.busy_left > 0) {
        --s.busy_left;
        return kBusy;
    }
    if (s.phase == Phase::after_store) {
        s.phase = Phase::before_store;
        s.busy_left = s.machine.uart.busy_before;
    }
    return kReady;
}

} // namespace

Machine& machine()
{
    return state().machine;
}

void reset(unsigned busy_before, unsigned busy_after)
{
    State& s = state();
    s.machine = Machine{};
    s.machine.uart.busy_before = busy_before;
    s.machine.uart.busy_after = busy_after;
    s.phase = Phase::before_store;
    s.busy_left = busy_before;
}

void* allocate_low(std::size_t size)
{
    // MAP_32BIT keeps the block at a low address, so word_from_pointer accepts it.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                   -1, 0);
    if (p == MAP_FAILED) {
        std::perror("allocate_low");
        std::abort();
    }
    return p;
}

void free_low(void* pointer, std::size_t size)
{
    munmap(pointer, size);
}

} // namespace platform::host

namespace platform {

using host::Event;
using host::Op;

uint32_t mmio_read32(uint32_t address)
{
    // The status load also advances the countdown, so it must run exactly once per read. Other
    // addresses read as 0.
    uint32_t value = address == host::kLineStatus ? host::line_status() : 0;
    host::machine().events.push_back(Event{Op::load, address, value});
    return value;
}

void mmio_write32(uint32_t address, uint32_t value)
{
    host::State& s = host::state();
    s.machine.events.push_back(Event{Op::store, address, value});
    if (address == host::kHolding) {
        // Only the low byte reaches the line, while the event above keeps the full word.
        s.machine.uart.line.push_back(static_cast<char>(value & 0xFF));
        s.phase = host::Phase::after_store;
        s.busy_left = s.machine.uart.busy_after;
    }
}

void cache_writeback_invalidate_d(uint32_t address)
{
    host::machine().events.push_back(Event{Op::cache_d, address, 0});
}

void cache_invalidate_i(uint32_t address)
{
    host::machine().events.push_back(Event{Op::cache_i, address, 0});
}

void halt()
{
    throw host::Halted{};
}

void enter_kernel(uint32_t entry, uint32_t stack, const uint32_t (&args)[4])
{
    // The four words are copied, as the caller's array may be gone once the exception is caught.
    throw host::KernelEntered{entry, stack, {args[0], args[1], args[2], args[3]}};
}

uint32_t word_from_pointer(const void* pointer)
{
    auto value = reinterpret_cast<uintptr_t>(pointer);
    // Stops here because the cast below would silently drop the upper bits and yield a wrong
    // address.
    if (value > 0xFFFFFFFFu) {
        std::fprintf(stderr, "host platform: %p lies above 4 GiB and has no 32-bit word\n", pointer);
        std::abort();
    }
    return static_cast<uint32_t>(value);
}

} // namespace platform
