#pragma once

// One Unicorn engine with the board's memory map and hooks, for one run. The Board may run a
// second Machine from the same start to find the exact instruction of a fault (Unicorn does not
// keep the program counter up to date within a translated block).

#include "board/board.h"

#include <unicorn/unicorn.h>

#include <array>
#include <optional>

namespace board {

class Machine {
public:
    explicit Machine(const BoardConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    uint8_t* ram() { return ram_; }
    const uint8_t* ram() const { return ram_; }
    uint32_t ram_size() const { return config_.ram_size; }

    // With `locate` set, the run also notes the last instruction executed within that range.
    RunResult run(uint32_t start, std::optional<AddressRange> locate = std::nullopt);

    // The block executing at the stop, and the last instruction seen within `locate`.
    uint32_t block_start() const { return block_start_; }
    uint32_t block_size() const { return block_size_; }
    std::optional<uint32_t> located_pc() const { return located_pc_; }

    // Completes `result`'s fault once its instruction is known.
    void describe_fault(RunResult& result, uint32_t pc) const;

private:
    struct Watch {
        AddressRange range;          // as configured
        uint32_t physical_begin = 0; // the same range in physical addresses
        WriteWatch* result = nullptr;
    };

    using GprFile = std::array<uint32_t, 34>; // r0..r31, hi, lo

    static void on_block(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static void on_cp0_code(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static void on_locate_code(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static bool on_invalid(
        uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static void on_interrupt(uc_engine* uc, uint32_t number, void* self);
    static void on_watched_write(
        uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* watch);
    static void on_fenced_write(
        uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static void on_forbidden_read(
        uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static uint64_t on_uart_read(uc_engine* uc, uint64_t offset, unsigned size, void* self);
    static void on_uart_write(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value, void* self);

    void block(uint32_t address, uint32_t size);
    void cp0_code(uint32_t address);
    void finish_pending_mfc0();
    bool block_is_quiet(uint32_t address, uint32_t size) const;
    std::optional<EntryTransfer> entry_transfer() const;
    void stop(Outcome outcome);
    void record_violation(bool write, uint32_t address, uint32_t size);
    void add_range_hook(int type, void* callback, void* data, AddressRange range);
    void install_hooks(std::optional<AddressRange> locate);

    uint32_t fetch_word(uint32_t address) const;
    uint32_t gpr(uint32_t number) const;
    void set_gpr(uint32_t number, uint32_t value);
    GprFile read_gpr_file() const;
    Registers read_registers() const;

    BoardConfig config_;
    uc_engine* uc_ = nullptr;
    uint8_t* ram_ = nullptr;
    Uart uart_;
    RunResult result_;
    std::vector<Watch> watches_;
    std::vector<AddressRange> allowed_physical_;
    std::vector<AddressRange> forbidden_physical_;

    bool following_kernel_ = false;
    uint64_t kernel_limit_ = 0;
    bool stopped_ = false;
    bool left_entry_ = false;
    bool in_phase2_ = false;
    uint32_t block_start_ = 0;
    uint32_t block_size_ = 0;
    bool have_block_ = false;
    std::optional<uint32_t> located_pc_;

    // Halt detection: a block that jumps back to itself, touches no memory and leaves every
    // register as it found it will do so for ever.
    uint64_t repeats_ = 0; // consecutive passes through the same block
    bool quiet_known_ = false;
    bool quiet_ = false;
    std::optional<GprFile> loop_registers_;

    // An mfc0 whose destination is fixed up (or read for the record) before the next
    // instruction.
    struct PendingMfc0 {
        uint32_t rt;
        Cp0Register reg;
        size_t event;
    };
    std::optional<PendingMfc0> pending_mfc0_;
};

} // namespace board
