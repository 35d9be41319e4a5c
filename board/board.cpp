/*
 * Sets up the emulated board's RAM, runs one image on it and refines the report of a fault. Every
 * load goes through write_ram, which copies the bytes into the machine and, before the run, also
 * records them in setup_. An image must be loaded before run(), which works once per Board; RAM
 * can be read afterwards to inspect what the program left. After most faults run() rebuilds the
 * starting RAM from setup_ in a second machine and replays the boot to find the exact instruction.
 */
#include "board/board.h"

#include "board/elf_segment.h"
#include "board/error.h"
#include "board/hex.h"
#include "board/machine.h"

#include <cstring>
#include <utility>

namespace board {
namespace {

constexpr uint32_t PAGE_SIZE = 0x1000;

} // namespace

const char* outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::hand_off: return "hand-off";
    case Outcome::halt: return "halt";
    case Outcome::fault: return "fault";
    case Outcome::limit: return "limit";
    }
    return "?";
}

// Measures the reach of the writes, not their number: a gap below the highest written byte counts
// too. The highest address is inclusive, hence the + 1: a range from 0x1000 written up to 0x10ff
// gives 256.
uint32_t bytes_decoded(const RunResult& result, const BoardConfig& config)
{
    // Once the kernel runs, its own writes are not the loader's output.
    const WriteWatch& output = result.hand_off ? result.hand_off->output : result.output;
    if (!config.output_range || !output.written)
        return 0;
    return output.highest - config.output_range->begin + 1;
}

Board::Board(BoardConfig config) : config_(std::move(config))
{
    // Zero needs its own test, as it is a multiple of any page size. The check comes before the
    // machine is created from this size.
    if (config_.ram_size == 0 || config_.ram_size % PAGE_SIZE != 0 || config_.ram_size > MAX_RAM_SIZE)
        throw BoardError("RAM size " + std::to_string(config_.ram_size)
            + " must be a non-zero multiple of 4 KiB, at most 256 MiB");
    machine_ = std::make_unique<Machine>(config_);
}

// Defined here, where machine.h is included, because destroying the unique_ptr needs the complete
// Machine type.
Board::~Board() = default;

// Accepts kseg0, kseg1 and plain physical addresses. The 64-bit size keeps the sum below from
// wrapping: 0x10 + 0xfffffff8 would be 8 in 32 bits and seem to fit.
void Board::check_ram_range(uint32_t address, uint64_t size) const
{
    if (address >= KSEG2)
        throw BoardError("address " + hex(address) + " is mapped through the TLB, not RAM");
    const uint32_t physical = physical_address(address);
    if (physical + size > config_.ram_size)
        throw BoardError(std::to_string(size) + " bytes at " + hex(address) + " do not fit in "
            + std::to_string(config_.ram_size >> 20) + " MiB of RAM");
}

void Board::write_ram(uint32_t address, std::span<const uint8_t> bytes)
{
    check_ram_range(address, bytes.size());
    const uint32_t physical = physical_address(address);
    std::memcpy(machine_->ram() + physical, bytes.data(), bytes.size());
    // The record keeps the order of the writes, so overlapping ones replay to the same contents.
    // Writes after the run are not part of its starting state and are left out.
    if (!ran_)
        setup_.emplace_back(physical, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void Board::write_word(uint32_t address, uint32_t value)
{
    // Stores the most significant byte first, whatever the host's byte order: 0x12345678 becomes
    // 12 34 56 78. read_word reverses this.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    write_ram(address, bytes);
}

std::vector<uint8_t> Board::read_ram(uint32_t address, uint32_t size) const
{
    check_ram_range(address, size);
    const uint8_t* first = machine_->ram() + physical_address(address);
    return std::vector<uint8_t>(first, first + size);
}

uint32_t Board::read_word(uint32_t address) const
{
    const std::vector<uint8_t> b = read_ram(address, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

uint32_t Board::load_elf(const std::string& path, std::optional<uint32_t> address)
{
    return load_elf(read_file(path), path, address);
}

uint32_t Board::load_elf(
    std::span<const uint8_t> file, const std::string& name, std::optional<uint32_t> address)
{
    const LoadSegment segment = read_load_segment(file, name);
    const uint32_t at = address.value_or(segment.virtual_address);
    // Stricter than the RAM check, which would also take a low physical address: execution starts
    // here, so the address must lie in an unmapped segment.
    if (!is_unmapped_segment(at))
        throw BoardError(name + ": load address " + hex(at) + " is not in kseg0 or kseg1");
    try {
        // Checks the full memory size before anything is written, so a segment whose zeroed tail
        // does not fit leaves RAM untouched.
        check_ram_range(at, segment.memory_size);
    } catch (const BoardError& error) {
        throw BoardError(name + ": segment: " + error.what());
    }
    write_ram(at, segment.bytes);
    // Clears the part of the segment that the file does not supply: 0x300 bytes in a segment of
    // 0x500 leave 0x200 zeros to write.
    write_ram(at + static_cast<uint32_t>(segment.bytes.size()),
        std::vector<uint8_t>(segment.memory_size - segment.bytes.size()));
    // The run starts at the segment's first byte, so the image must have its entry code there.
    start_ = at;
    image_size_ = segment.memory_size;
    loaded_ = true;
    return at;
}

void Board::load_raw(std::span<const uint8_t> bytes, uint32_t address)
{
    if (!is_unmapped_segment(address))
        throw BoardError("load address " + hex(address) + " is not in kseg0 or kseg1");
    write_ram(address, bytes);
    start_ = address;
    image_size_ = static_cast<uint32_t>(bytes.size());
    loaded_ = true;
}

RunResult Board::run()
{
    if (ran_)
        throw BoardError("the board runs an image once");
    if (!loaded_)
        throw BoardError("nothing loaded to run");
    ran_ = true;
    RunResult result = machine_->run(start_);
    if (result.outcome != Outcome::fault || !result.fault || result.fault->kind == FaultKind::emulator)
        return result;

    // A failed fetch already carries its address in the fault record, so no replay is needed.
    if (result.fault->kind == FaultKind::fetch_unmapped) {
        machine_->describe_fault(result, result.fault->pc);
        result.registers.pc = result.fault->pc;
        return result;
    }

    // Unicorn leaves the program counter at the start of the faulting block. The run is
    // deterministic, so a second one, watching each instruction of that block, finds it.
    const uint32_t block = machine_->block_start();
    const uint32_t size = machine_->block_size();
    BoardConfig replay_config = config_;
    // Keeps the replay from sending the console output to the caller a second time.
    replay_config.on_console_byte = nullptr;
    Machine replay(replay_config);
    // Starts from the recorded writes because the first machine's RAM has been changed by its run.
    for (const auto& [physical, bytes] : setup_)
        std::memcpy(replay.ram() + physical, bytes.data(), bytes.size());
    const RunResult again = replay.run(start_, AddressRange{block, block + size});
    // The replayed instruction is accepted only if the same kind of fault recurs; otherwise the
    // start of the block stands in for it.
    const bool found = again.outcome == Outcome::fault && again.fault
        && again.fault->kind == result.fault->kind && replay.located_pc().has_value();
    const uint32_t pc = found ? *replay.located_pc() : block;

    // The block was counted whole when it began; the instructions from the faulting one on did
    // not complete.
    const uint64_t not_executed = (block + size - pc) / 4;
    // For a block at 0x1000 of 0x20 bytes with the fault at 0x1010, (0x1020 - 0x1010) / 4 = 4 of
    // its 8 instructions are taken back. They also come off the phase that was running, which is
    // the second one if it has counted anything, so the phases still match the total.
    result.instructions -= not_executed;
    (result.phase2_instructions > 0 ? result.phase2_instructions : result.phase1_instructions)
        -= not_executed;

    machine_->describe_fault(result, pc);
    if (!found)
        result.fault->what += " (somewhere in the block starting there)";
    result.registers.pc = pc;
    return result;
}

} // namespace board
