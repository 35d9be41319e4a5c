#pragma once

// Just enough of the MIPS32r2 encoding for what the board watches: coprocessor-0 moves, cache
// operations and barriers, jumps and branches, and whether an instruction may touch memory.

#include <cstdint>
#include <optional>

namespace board {

enum class SystemOp {
    mtc0,
    mfc0,
    cache,
    sync,
    ehb,
    synci,
    other_cop0, // di, ei, eret, wait, the TLB operations
};

struct SystemInstruction {
    SystemOp op;
    uint32_t rt = 0;     // mtc0: source, mfc0: destination, cache: the operation code
    uint32_t rd = 0;     // mtc0, mfc0: coprocessor-0 register number
    uint32_t select = 0; // mtc0, mfc0
    uint32_t base = 0;   // cache, synci
    int32_t offset = 0;  // cache, synci
    uint32_t stype = 0;  // sync
};

std::optional<SystemInstruction> decode_system_instruction(uint32_t word);

enum class TransferKind {
    jump_register,          // jr, jr.hb
    jump_and_link_register, // jalr, jalr.hb
    jump,                   // j
    jump_and_link,          // jal
    branch,                 // beq, bne, blez, bgtz, bltz, bgez, their likely forms, bc1, bc2
    branch_and_link,        // bltzal, bgezal (bal) and their likely forms
};

struct ControlTransfer {
    TransferKind kind = TransferKind::jump;
    uint32_t target_register = 0;          // jr, jalr: the register holding the target
    std::optional<uint32_t> link_register = std::nullopt; // where the return address is written
};

std::optional<ControlTransfer> decode_control_transfer(uint32_t word);

// "jr", "jalr", "j", "jal", "branch", "branch and link".
const char* transfer_kind_name(TransferKind kind);

// A load or store through a base register and a 16-bit offset, the only addressing the loader's
// compiler emits.
struct MemoryOperand {
    bool store = false;
    uint32_t base = 0;
    int32_t offset = 0;
};

std::optional<MemoryOperand> decode_memory_operand(uint32_t word);

// True unless the instruction certainly neither reads nor writes memory (a halt loop must not).
// Unknown encodings count as memory accesses.
bool may_access_memory(uint32_t word);

} // namespace board
