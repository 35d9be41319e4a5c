#include "board/machine.h"

#include "board/error.h"
#include "board/hex.h"
#include "board/instruction.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <string>

namespace board {
namespace {

// One 4 KiB page, the smallest unit Unicorn maps.
constexpr uint32_t UART_WINDOW = 0x1000;
// Unicorn stops when the program counter equals `until`; an odd address never does.
constexpr uint64_t NEVER = 0xFFFFFFFF;

void check(uc_err error, const char* what)
{
    if (error != UC_ERR_OK)
        throw BoardError(std::string("emulator: ") + what + ": " + uc_strerror(error));
}

// Unicorn reports QEMU's exception numbers, not the Cause register's codes.
const char* exception_name(int32_t number)
{
    switch (number) {
    case 8: return "interrupt";
    case 12: return "address error on load or fetch";
    case 13: return "address error on store";
    case 15: return "bus error on fetch";
    case 17: return "syscall";
    case 18: return "break";
    case 19: return "coprocessor unusable";
    case 20: return "reserved instruction";
    case 21: return "integer overflow";
    case 22: return "trap";
    case 26: return "TLB miss on load or fetch";
    case 27: return "TLB miss on store";
    case 28: return "bus error on data access";
    default: return "exception";
    }
}

// The same range seen through kseg0 and through kseg1; RAM accessed either way is watched.
std::array<AddressRange, 2> segment_views(uint32_t physical_begin, uint32_t size)
{
    // Physical 0x1000 with size 0x100 gives 0x80001000 to 0x80001100 and 0xa0001000 to 0xa0001100.
    return {AddressRange{KSEG0 + physical_begin, KSEG0 + physical_begin + size},
        AddressRange{KSEG1 + physical_begin, KSEG1 + physical_begin + size}};
}

AddressRange to_physical(AddressRange range)
{
    // Only the start is translated and the end follows from the length. A range ending at
    // 0xa0000000, just past kseg0, would otherwise get the physical end 0.
    const uint32_t begin = physical_address(range.begin);
    return {begin, begin + (range.end - range.begin)};
}

bool is_uart(uint32_t address)
{
    const uint32_t physical = physical_address(address);
    return physical >= UART_PHYSICAL && physical < UART_PHYSICAL + UART_WINDOW;
}

} // namespace

Machine::Machine(const BoardConfig& config) : config_(config), uart_(config.busy, config.on_console_byte)
{
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc_), "open");
    // Has to come straight after opening: Unicorn accepts a model only until the engine is
    // initialised, which mapping memory does.
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_74KF), "select the 74Kf");

    // Anonymous pages: page-aligned and zero until written.
    void* pages = mmap(nullptr, config_.ram_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        uc_close(uc_);
        throw BoardError("cannot allocate " + std::to_string(config_.ram_size) + " bytes of RAM");
    }
    ram_ = static_cast<uint8_t*>(pages);
    // The engine works directly on these host pages, so bytes written through ram() are seen by
    // the processor without a copy.
    check(uc_mem_map_ptr(uc_, 0, config_.ram_size, UC_PROT_ALL, ram_), "map RAM");
    // The engine keeps this pointer for its callbacks, so the Machine must stay at the same
    // address while the engine is open.
    check(uc_mmio_map(uc_, UART_PHYSICAL, UART_WINDOW, on_uart_read, this, on_uart_write, this),
        "map the UART");
}

Machine::~Machine()
{
    // The engine refers to the RAM pages, so it is closed before they are unmapped.
    uc_close(uc_);
    munmap(ram_, config_.ram_size);
}

// ---- registers and memory -------------------------------------------------------------------

uint32_t Machine::gpr(uint32_t number) const
{
    uint32_t value = 0;
    uc_reg_read(uc_, UC_MIPS_REG_0 + static_cast<int>(number), &value);
    return value;
}

void Machine::set_gpr(uint32_t number, uint32_t value)
{
    // Register 0 always reads as zero; an mfc0 whose destination is $0 can lead here.
    if (number != 0)
        uc_reg_write(uc_, UC_MIPS_REG_0 + static_cast<int>(number), &value);
}

// The 32 general registers, then HI at index 32 and LO at 33, fetched in one call. The halt check
// compares whole files, so a loop that changes only HI or LO is not taken for a halt.
Machine::GprFile Machine::read_gpr_file() const
{
    GprFile values{};
    std::array<int, 34> ids{};
    std::array<void*, 34> pointers{};
    for (int i = 0; i < 32; ++i)
        ids[i] = UC_MIPS_REG_0 + i;
    ids[32] = UC_MIPS_REG_HI;
    ids[33] = UC_MIPS_REG_LO;
    for (size_t i = 0; i < values.size(); ++i)
        pointers[i] = &values[i];
    uc_reg_read_batch(uc_, ids.data(), pointers.data(), static_cast<int>(ids.size()));
    return values;
}

// Inside block() the pc read here is replaced by the block's address.
Registers Machine::read_registers() const
{
    const GprFile file = read_gpr_file();
    Registers registers;
    for (int i = 0; i < 32; ++i)
        registers.gpr[i] = file[i];
    registers.hi = file[32];
    registers.lo = file[33];
    uc_reg_read(uc_, UC_MIPS_REG_PC, &registers.pc);
    uc_reg_read(uc_, UC_MIPS_REG_CP0_STATUS, &registers.status);
    return registers;
}

uint32_t Machine::fetch_word(uint32_t address) const
{
    const uint32_t physical = physical_address(address);
    // Outside RAM the result is 0, the encoding of nop, which decodes to neither a system
    // instruction nor a memory operand. The 64-bit sum keeps addresses near the top from wrapping.
    if (uint64_t{physical} + 4 > config_.ram_size)
        return 0;
    const uint8_t* p = ram_ + physical;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// ---- hooks ----------------------------------------------------------------------------------

void Machine::add_range_hook(int type, void* callback, void* data, AddressRange range)
{
    // Unicorn takes a range whose begin lies above its end as the whole address space, so an empty
    // range must not reach it: the subtraction below would produce just that.
    if (range.empty())
        return;
    uc_hook hook;
    // Unicorn's end is inclusive, hence the minus one.
    check(uc_hook_add(uc_, &hook, type, callback, data, range.begin, uint64_t{range.end} - 1), "add a hook");
}

void Machine::install_hooks(std::optional<AddressRange> locate)
{
    uc_hook hook;
    // The bounds 1 and 0, with begin above end, make Unicorn call the hook for every address. The
    // same pair is used for the other unrestricted hooks.
    check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1, 0),
        "add the block hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_invalid), this, 1, 0),
        "add the fault hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1, 0),
        "add the exception hook");

    if (config_.cp0_range)
        add_range_hook(UC_HOOK_CODE, reinterpret_cast<void*>(on_cp0_code), this, *config_.cp0_range);
    if (locate)
        add_range_hook(UC_HOOK_CODE, reinterpret_cast<void*>(on_locate_code), this, *locate);

    // Watches see every store that starts up to three bytes before their range.
    watches_.clear();
    // The watch points into result_, so the hook updates the result in place and a hand-off can
    // copy the values reached so far.
    if (config_.stack_range)
        watches_.push_back(
            {*config_.stack_range, physical_address(config_.stack_range->begin), &result_.stack});
    if (config_.output_range)
        watches_.push_back(
            {*config_.output_range, physical_address(config_.output_range->begin), &result_.output});
    // The hooks keep pointers to these elements. Both possible watches have been added by now;
    // adding one later could move the vector's storage and leave those pointers dangling.
    for (Watch& watch : watches_) {
        const uint32_t size = watch.range.end - watch.range.begin;
        for (AddressRange view : segment_views(watch.physical_begin, size))
            add_range_hook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_watched_write), &watch,
                {view.begin >= 3 ? view.begin - 3 : 0, view.end});
    }

    // A list that is set but empty allows nothing, so every RAM write is then reported; an unset
    // one installs no fence.
    if (config_.allowed_writes) {
        for (AddressRange range : *config_.allowed_writes)
            allowed_physical_.push_back(to_physical(range));
        check(
            uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_fenced_write), this, 1, 0),
            "add the write fence");
    }
    // Reads can be filtered by Unicorn itself, since the forbidden ranges are known; the write
    // fence has to see all stores because it looks for those outside its ranges.
    for (AddressRange range : config_.forbidden_reads) {
        const AddressRange physical = to_physical(range);
        forbidden_physical_.push_back(physical);
        for (AddressRange view : segment_views(physical.begin, physical.end - physical.begin))
            add_range_hook(UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_forbidden_read), this,
                {view.begin >= 3 ? view.begin - 3 : 0, view.end});
    }
}

void Machine::stop(Outcome outcome)
{
    // The first reason to stop wins. Hooks may still be called after the stop was requested, and
    // must not overwrite the outcome.
    if (stopped_)
        return;
    stopped_ = true;
    result_.outcome = outcome;
    uc_emu_stop(uc_);
}

void Machine::on_block(uc_engine*, uint64_t address, uint32_t size, void* self)
{
    static_cast<Machine*>(self)->block(static_cast<uint32_t>(address), size);
}

void Machine::block(uint32_t address, uint32_t size)
{
    if (stopped_)
        return;
    finish_pending_mfc0();

    if (address == config_.entry && left_entry_ && !following_kernel_) {
        result_.registers = read_registers();
        result_.registers.pc = address;
        result_.hand_off = HandOff{entry_transfer(), result_.registers, result_.instructions,
                                   result_.phase1_instructions, result_.phase2_instructions,
                                   result_.stack, result_.output};
        if (config_.follow_kernel == 0) {
            stop(Outcome::hand_off);
            return;
        }
        following_kernel_ = true;
        kernel_limit_ = result_.instructions + config_.follow_kernel;
    }
    if (address != config_.entry)
        left_entry_ = true;

    if (have_block_ && address == block_start_ && size == block_size_) {
        ++repeats_;
        if (!quiet_known_) {
            quiet_ = block_is_quiet(address, size);
            quiet_known_ = true;
        }
        // Registers are compared across consecutive passes, but only after pass 1, 2, 4, 8, ...:
        // a halt shows at once, a long counting loop costs few reads.
        if (quiet_ && (loop_registers_ || std::has_single_bit(repeats_))) {
            const GprFile now = read_gpr_file();
            if (loop_registers_ && *loop_registers_ == now) {
                result_.registers = read_registers();
                result_.registers.pc = address;
                stop(Outcome::halt);
                return;
            }
            if (std::has_single_bit(repeats_))
                loop_registers_ = now;
            else
                loop_registers_.reset();
        }
    } else {
        repeats_ = 0;
        quiet_known_ = false;
        loop_registers_.reset();
    }

    const uint32_t count = size / 4;
    const uint64_t limit =
        following_kernel_ ? std::min(kernel_limit_, config_.instruction_limit) : config_.instruction_limit;
    if (result_.instructions + count > limit) {
        result_.registers = read_registers();
        result_.registers.pc = address;
        stop(Outcome::limit);
        return;
    }
    if (!in_phase2_ && config_.phase2.contains(address))
        in_phase2_ = true;
    result_.instructions += count;
    (in_phase2_ ? result_.phase2_instructions : result_.phase1_instructions) += count;
    block_start_ = address;
    block_size_ = size;
    have_block_ = true;
}

// A block ends with a jump or branch and its delay slot, so the transfer that ended the block
// before this one is its last instruction but one.
std::optional<EntryTransfer> Machine::entry_transfer() const
{
    if (!have_block_ || block_size_ < 8)
        return std::nullopt;
    const uint32_t pc = block_start_ + block_size_ - 8;
    const uint32_t word = fetch_word(pc);
    if (const std::optional<ControlTransfer> transfer = decode_control_transfer(word))
        return EntryTransfer{pc, word, *transfer};
    return std::nullopt;
}

// Quiet means that another pass can differ only through the registers, so equal registers on two
// consecutive passes prove that the loop will not end by itself.
bool Machine::block_is_quiet(uint32_t address, uint32_t size) const
{
    for (uint32_t offset = 0; offset < size; offset += 4) {
        const uint32_t word = fetch_word(address + offset);
        if (may_access_memory(word) || decode_system_instruction(word))
            return false;
    }
    return true;
}

void Machine::on_cp0_code(uc_engine*, uint64_t address, uint32_t, void* self)
{
    static_cast<Machine*>(self)->cp0_code(static_cast<uint32_t>(address));
}

void Machine::cp0_code(uint32_t address)
{
    // An mfc0 directly before this instruction must be completed first: this one may read its
    // destination, as an mtc0 of the same register does, or may be another mfc0 that needs the
    // pending slot.
    finish_pending_mfc0();
    const uint32_t word = fetch_word(address);
    const std::optional<SystemInstruction> instruction = decode_system_instruction(word);
    if (!instruction)
        return;
    Cp0Event event;
    event.op = instruction->op;
    event.pc = address;
    event.word = word;
    switch (instruction->op) {
    case SystemOp::mtc0:
        event.reg = {instruction->rd, instruction->select};
        // The hook runs before the instruction, so this is the value about to be moved.
        event.value = gpr(instruction->rt);
        break;
    case SystemOp::mfc0:
        event.reg = {instruction->rd, instruction->select};
        // The destination is not written yet, so the value is filled in later. The event is
        // remembered by the index it gets from the push_back below, since the vector may move its
        // elements as it grows.
        pending_mfc0_ = PendingMfc0{instruction->rt, event.reg, result_.cp0_events.size()};
        break;
    case SystemOp::cache:
        event.cache_op = instruction->rt;
        // Unsigned addition wraps as the processor's does: base 0x80001000 with offset -32 gives
        // 0x80000fe0.
        event.address = gpr(instruction->base) + static_cast<uint32_t>(instruction->offset);
        break;
    case SystemOp::synci:
        event.address = gpr(instruction->base) + static_cast<uint32_t>(instruction->offset);
        break;
    case SystemOp::sync:
    case SystemOp::ehb:
    case SystemOp::other_cop0: break;
    }
    result_.cp0_events.push_back(event);
}

// Runs before the instruction after an mfc0: the processor has written the destination, which is
// now either replaced by the configured value or read for the record.
void Machine::finish_pending_mfc0()
{
    if (!pending_mfc0_)
        return;
    const PendingMfc0 pending = *pending_mfc0_;
    pending_mfc0_.reset();
    uint32_t value;
    // The configured value goes into both the register and the record, so the program computes
    // with the same number that the event shows.
    if (auto it = config_.mfc0_values.find(pending.reg); it != config_.mfc0_values.end()) {
        value = it->second;
        set_gpr(pending.rt, value);
    } else {
        value = gpr(pending.rt);
    }
    result_.cp0_events[pending.event].value = value;
}

// Called before an instruction executes, and each call overwrites the last address. When the
// replay faults, the address left is that of the instruction which did not complete, even if the
// block ran many times before.
void Machine::on_locate_code(uc_engine*, uint64_t address, uint32_t, void* self)
{
    static_cast<Machine*>(self)->located_pc_ = static_cast<uint32_t>(address);
}

bool Machine::on_invalid(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* self)
{
    auto* machine = static_cast<Machine*>(self);
    Fault fault;
    fault.address = static_cast<uint32_t>(address);
    switch (type) {
    case UC_MEM_FETCH_UNMAPPED:
    case UC_MEM_FETCH_PROT:
        fault.kind = FaultKind::fetch_unmapped;
        // For a fetch the pc and the address are the same. For data accesses pc stays 0 here, and
        // Board::run supplies it after the replay.
        fault.pc = fault.address;
        break;
    case UC_MEM_WRITE_UNMAPPED:
    case UC_MEM_WRITE_PROT: fault.kind = FaultKind::write_unmapped; break;
    default: fault.kind = FaultKind::read_unmapped; break;
    }
    // The state is set directly instead of through stop(), because returning false already makes
    // Unicorn end the run with an error.
    if (!machine->stopped_) {
        machine->result_.fault = fault;
        machine->stopped_ = true;
        machine->result_.outcome = Outcome::fault;
    }
    return false;
}

// With no handler on the board an exception ends the run. Unicorn passes only its number; the
// address is worked out afterwards in describe_fault.
void Machine::on_interrupt(uc_engine*, uint32_t number, void* self)
{
    auto* machine = static_cast<Machine*>(self);
    if (machine->stopped_)
        return;
    Fault fault;
    fault.kind = FaultKind::exception;
    fault.exception = static_cast<int32_t>(number);
    machine->result_.fault = fault;
    machine->stop(Outcome::fault);
}

void Machine::on_watched_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* data)
{
    auto* watch = static_cast<Watch*>(data);
    const uint32_t physical = physical_address(static_cast<uint32_t>(address));
    const AddressRange range{
        watch->physical_begin, watch->physical_begin + (watch->range.end - watch->range.begin)};
    // The hook range starts three bytes early, so a short store may end before the watched range.
    if (!range.overlaps(physical, static_cast<uint32_t>(size)))
        return;
    // Reported in the range's own segment, the part of the store that lies inside it.
    const uint32_t first = std::max(physical, range.begin) - range.begin + watch->range.begin;
    // For a watch starting at 0x80001002, a word stored at 0xa0001000 is physical 0x1000 to
    // 0x1003; the part inside is recorded as 0x80001002 to 0x80001003.
    const uint32_t last = std::min(physical + size, range.end) - 1 - range.begin + watch->range.begin;
    WriteWatch& result = *watch->result;
    if (!result.written) {
        result = {true, first, last};
        return;
    }
    result.lowest = std::min(result.lowest, first);
    result.highest = std::max(result.highest, last);
}

void Machine::record_violation(bool write, uint32_t address, uint32_t size)
{
    // Counting goes on after the list is full, so the total stays exact while memory use is
    // bounded. block_start_ is the running block, as block() set it before the block's first
    // access.
    ++result_.fence_violation_count;
    if (result_.fence_violations.size() < MAX_FENCE_VIOLATIONS)
        result_.fence_violations.push_back({write, address, size, block_start_});
}

void Machine::on_fenced_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self)
{
    auto* machine = static_cast<Machine*>(self);
    const auto virtual_address = static_cast<uint32_t>(address);
    if (is_uart(virtual_address))
        return;
    const uint32_t physical = physical_address(virtual_address);
    // The store must lie wholly inside one range; a first byte inside is not enough.
    for (AddressRange range : machine->allowed_physical_)
        if (physical >= range.begin && uint64_t{physical} + size <= range.end)
            return;
    machine->record_violation(true, virtual_address, static_cast<uint32_t>(size));
}

void Machine::on_forbidden_read(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self)
{
    auto* machine = static_cast<Machine*>(self);
    const auto virtual_address = static_cast<uint32_t>(address);
    const uint32_t physical = physical_address(virtual_address);
    // One overlapping byte is enough here, unlike the write fence. The test is needed again
    // because the hooks start three bytes before the ranges, and returning at the first match
    // records a single violation per call.
    for (AddressRange range : machine->forbidden_physical_)
        if (range.overlaps(physical, static_cast<uint32_t>(size))) {
            machine->record_violation(false, virtual_address, static_cast<uint32_t>(size));
            return;
        }
}

// Unicorn passes the offset within the mapped window, not the full address.
uint64_t Machine::on_uart_read(uc_engine*, uint64_t offset, unsigned size, void* self)
{
    return static_cast<Machine*>(self)->uart_.load(static_cast<uint32_t>(offset), size);
}

void Machine::on_uart_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self)
{
    static_cast<Machine*>(self)->uart_.store(
        static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}

// ---- the run --------------------------------------------------------------------------------

void Machine::describe_fault(RunResult& result, uint32_t pc) const
{
    // The caller must have a fault set. The result is a parameter because Board::run works on the
    // copy that run() returned.
    Fault& fault = *result.fault;
    fault.pc = pc;
    switch (fault.kind) {
    case FaultKind::read_unmapped:
        fault.what = "read of unmapped address " + hex(fault.address) + " at pc " + hex(pc);
        break;
    case FaultKind::write_unmapped:
        fault.what = "write to unmapped address " + hex(fault.address) + " at pc " + hex(pc);
        break;
    case FaultKind::fetch_unmapped:
        fault.what = "instruction fetch from unmapped address " + hex(fault.address);
        break;
    case FaultKind::exception:
        // The address is rebuilt from the base register and the offset: base 0x80001001 with
        // offset 2 gives 0x80001003. Instructions without such an operand, like syscall, are
        // described by pc alone.
        if (const auto operand = decode_memory_operand(fetch_word(pc))) {
            fault.address = result.registers.gpr[operand->base] + static_cast<uint32_t>(operand->offset);
            fault.what = std::string(exception_name(fault.exception)) + " at pc " + hex(pc) + ", address "
                + hex(fault.address);
        } else {
            fault.what = std::string(exception_name(fault.exception)) + " at pc " + hex(pc);
        }
        fault.what += " (exception " + std::to_string(fault.exception) + ")";
        break;
    // run() has already written the text for this kind.
    case FaultKind::emulator: break;
    }
}

// Board calls this once on a Machine: the hooks, counts and records it builds up are not reset,
// which is why the replay uses a new one.
RunResult Machine::run(uint32_t start, std::optional<AddressRange> locate)
{
    install_hooks(locate);
    // The four argument words go to registers 4 to 7, the MIPS argument registers; 29 is the stack
    // pointer and 31 the return address.
    for (int i = 0; i < 4; ++i)
        set_gpr(4 + i, config_.args[i]);
    set_gpr(29, config_.stack_pointer);
    set_gpr(31, config_.return_address);

    const auto began = std::chrono::steady_clock::now();
    // The two zeros mean no timeout and no instruction count, so the limit is enforced by block()
    // alone.
    const uc_err error = uc_emu_start(uc_, start, NEVER, 0, 0);
    result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // If the last instruction was an mfc0, no later hook has filled in its value.
    finish_pending_mfc0();

    result_.console = uart_.line();
    result_.uart = uart_.accesses();
    // For the other outcomes block() has already captured the registers with the pc of the block
    // it stopped at, so they are read here only for a fault or an unexpected end.
    if (result_.outcome == Outcome::fault || !stopped_) {
        result_.outcome = Outcome::fault;
        result_.registers = read_registers();
        // No hook recorded a cause, so the emulator itself gave up or returned. Board::run passes
        // this kind on without a replay.
        if (!result_.fault) {
            Fault fault;
            fault.kind = FaultKind::emulator;
            fault.pc = result_.registers.pc;
            fault.what = error != UC_ERR_OK
                ? std::string("emulator stopped: ") + uc_strerror(error)
                : "emulation ended at pc " + hex(fault.pc) + " without a stop condition";
            result_.fault = fault;
        }
    }
    return result_;
}

} // namespace board
