#pragma once

// The emulated board: a MIPS32r2 big-endian processor (Unicorn's 74Kf, the nearest to the 74Kc),
// RAM from physical address 0 and the SoC's UART (platform/uart.h). It loads one image,
// starts it with four argument words and runs it until the kernel hand-off, a halt, a fault or
// an instruction limit, recording what a test needs to judge the boot.
//
// Addresses given to the board may be kseg0, kseg1 or physical; RAM is the same either way.

#include "board/address.h"
#include "board/instruction.h"
#include "board/uart.h"
#include "layout/constants.h"
#include "platform/mips/cp0.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace board {

constexpr uint32_t DEFAULT_RAM_SIZE = 64u << 20;
constexpr uint32_t MAX_RAM_SIZE = 256u << 20;
static_assert(MAX_RAM_SIZE <= UART_PHYSICAL, "RAM must stay below the UART");

struct Cp0Register {
    uint32_t number = 0;
    uint32_t select = 0;
    friend constexpr auto operator<=>(const Cp0Register&, const Cp0Register&) = default;
};

constexpr Cp0Register CP0_WATCHLO{MIPS_CP0_WATCHLO, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_WATCHHI{MIPS_CP0_WATCHHI, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_CAUSE{MIPS_CP0_CAUSE, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_STATUS{MIPS_CP0_STATUS, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_CONFIG{MIPS_CP0_CONFIG, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_COUNT{MIPS_CP0_COUNT, MIPS_CP0_SELECT};
constexpr Cp0Register CP0_COMPARE{MIPS_CP0_COMPARE, MIPS_CP0_SELECT};

struct BoardConfig {
    uint32_t ram_size = DEFAULT_RAM_SIZE;

    // What the boot firmware hands over: the four argument words (markers, not addresses), a
    // stack pointer and a return address in the boot ROM, where nothing is mapped, so that a
    // return to the firmware shows as a fault there.
    std::array<uint32_t, 4> args = {0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C, 0x0D0D0D0D};
    uint32_t stack_pointer = 0x80040000;
    uint32_t return_address = 0xBFC00000;

    BusyPattern busy;
    // Counting is per translated block: the run stops before the first block that would take the
    // count past the limit.
    uint64_t instruction_limit = 4'000'000'000;

    // The kernel's entry: execution arriving here, after it has been anywhere else, is the
    // hand-off.
    uint32_t entry = LOAD_ADDRESS;

    // Phase 2 starts with the first instruction executed in this range; everything before it is
    // phase 1 (start-up). For an image started at RUN_ADDRESS give boot_kernel's address.
    AddressRange phase2 = {RUN_ADDRESS, KSEG1};

    // Writes watched for their lowest and highest address.
    std::optional<AddressRange> stack_range;
    std::optional<AddressRange> output_range = AddressRange{LOAD_ADDRESS, RUN_ADDRESS};

    // Instructions in this code range are decoded: coprocessor-0 moves, cache operations, sync
    // and ehb are recorded, and mfc0 of a register listed in mfc0_values reads that value (Unicorn
    // has no Config register to set; the value replaces the destination register before the next
    // instruction in the range, or the next block). mtc0 is recorded with its source register's
    // value and then executed by the processor as it is.
    std::optional<AddressRange> cp0_range;
    std::map<Cp0Register, uint32_t> mfc0_values;

    // Fences: with allowed_writes set, every write to RAM outside those ranges is reported; every
    // read within forbidden_reads is reported. UART accesses are never reported.
    std::optional<std::vector<AddressRange>> allowed_writes;
    std::vector<AddressRange> forbidden_reads;

    // After the hand-off, go on into the kernel for at most this many instructions (0: stop at
    // the hand-off), so that what the kernel prints can be seen too.
    uint64_t follow_kernel = 0;

    // Called with each byte as it reaches the UART's line.
    std::function<void(uint8_t)> on_console_byte;
};

// hand_off: execution reached BoardConfig::entry after it had been elsewhere; the registers are
//   those the kernel's first instruction finds.
// halt: a block jumped back to itself without any memory access, coprocessor-0 instruction or
//   change of a register (such as `b .` with a nop in its delay slot). A longer endless loop
//   runs to the limit.
// fault: an access to unmapped memory or any exception (the board has no exception handler).
// limit: BoardConfig::instruction_limit.
enum class Outcome { hand_off, halt, fault, limit };

const char* outcome_name(Outcome outcome);

struct Registers {
    std::array<uint32_t, 32> gpr{};
    uint32_t pc = 0;
    uint32_t hi = 0;
    uint32_t lo = 0;
    uint32_t status = 0; // coprocessor 0 Status
};

enum class FaultKind { read_unmapped, write_unmapped, fetch_unmapped, exception, emulator };

struct Fault {
    FaultKind kind = FaultKind::emulator;
    uint32_t pc = 0;        // the faulting instruction
    uint32_t address = 0;   // the address it accessed, where it accessed one
    int32_t exception = -1; // Unicorn's exception number, for FaultKind::exception
    std::string what;       // one line for a person
};

struct WriteWatch {
    bool written = false;
    uint32_t lowest = 0;  // lowest address written
    uint32_t highest = 0; // highest byte address written
};

struct Cp0Event {
    SystemOp op = SystemOp::other_cop0;
    uint32_t pc = 0;
    uint32_t word = 0;     // the instruction
    Cp0Register reg;       // mtc0, mfc0
    uint32_t value = 0;    // mtc0: the source register's value; mfc0: the value it read
    uint32_t cache_op = 0; // cache: the operation field (platform/mips/cp0.h)
    uint32_t address = 0;  // cache, synci: the effective address
};

struct FenceViolation {
    bool write = false;
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t block = 0; // first instruction of the block that made the access
};

// The jump or branch whose execution, with its delay slot, took the processor to the kernel's
// entry.
struct EntryTransfer {
    uint32_t pc = 0;
    uint32_t word = 0;
    ControlTransfer transfer;
};

// The state at the hand-off, kept when the run goes on into the kernel.
struct HandOff {
    std::optional<EntryTransfer> entered_by; // none: execution ran on into the entry
    Registers registers;
    uint64_t instructions = 0;
    uint64_t phase1_instructions = 0;
    uint64_t phase2_instructions = 0;
    WriteWatch stack;
    WriteWatch output;
};

struct RunResult {
    Outcome outcome = Outcome::fault;
    std::optional<HandOff> hand_off; // set whenever execution reached the kernel's entry
    Registers registers; // at the stop; for a hand-off, as the kernel's first instruction sees them
    std::optional<Fault> fault;

    std::string console;          // every byte handed to the line
    std::vector<UartAccess> uart; // every UART access, in order

    // Completed instructions (for a fault, up to the faulting one).
    uint64_t instructions = 0;
    uint64_t phase1_instructions = 0;
    uint64_t phase2_instructions = 0;

    WriteWatch stack;  // within BoardConfig::stack_range
    WriteWatch output; // within BoardConfig::output_range

    std::vector<Cp0Event> cp0_events;

    std::vector<FenceViolation> fence_violations; // the first MAX_FENCE_VIOLATIONS
    uint64_t fence_violation_count = 0;

    double seconds = 0; // wall time of the run
};

constexpr size_t MAX_FENCE_VIOLATIONS = 256;

class Machine;

class Board {
public:
    explicit Board(BoardConfig config = {});
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Loads the file's one PT_LOAD segment at its p_vaddr, or at `address`; execution starts at
    // the segment's first byte. Returns that address.
    uint32_t load_elf(const std::string& path, std::optional<uint32_t> address = std::nullopt);
    uint32_t load_elf(std::span<const uint8_t> file, const std::string& name,
        std::optional<uint32_t> address = std::nullopt);
    // Raw bytes at `address`, where execution starts.
    void load_raw(std::span<const uint8_t> bytes, uint32_t address);

    void write_ram(uint32_t address, std::span<const uint8_t> bytes);
    void write_word(uint32_t address, uint32_t value); // big-endian, as the processor stores it
    std::vector<uint8_t> read_ram(uint32_t address, uint32_t size) const;
    uint32_t read_word(uint32_t address) const;

    const BoardConfig& config() const { return config_; }
    // Size in memory of the loaded image.
    uint32_t image_size() const { return image_size_; }

    // Runs once; RAM stays readable afterwards.
    RunResult run();

private:
    void check_ram_range(uint32_t address, uint64_t size) const;

    BoardConfig config_;
    std::unique_ptr<Machine> machine_;
    // Everything written to RAM before the run, so that the run can be repeated exactly.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> setup_;
    bool loaded_ = false;
    uint32_t start_ = 0;
    uint32_t image_size_ = 0;
    bool ran_ = false;
};

// The number of bytes a boot decoded, counted as the highest address written within the output
// range up to the hand-off, minus the range's start, plus one (0 if nothing was written there).
uint32_t bytes_decoded(const RunResult& result, const BoardConfig& config);

} // namespace board
