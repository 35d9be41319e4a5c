#include "board/instruction.h"

namespace board {
namespace {

constexpr uint32_t opcode(uint32_t word)
{
    return word >> 26;
}
constexpr uint32_t rs(uint32_t word)
{
    return (word >> 21) & 31;
}
constexpr uint32_t rt(uint32_t word)
{
    return (word >> 16) & 31;
}
constexpr uint32_t rd(uint32_t word)
{
    return (word >> 11) & 31;
}
constexpr uint32_t funct(uint32_t word)
{
    return word & 63;
}
// Sign-extended through int16_t: a field of 0xfffc becomes -4.
constexpr int32_t immediate(uint32_t word)
{
    return static_cast<int16_t>(word & 0xFFFF);
}

constexpr uint32_t OP_SPECIAL = 0x00;
constexpr uint32_t OP_REGIMM = 0x01;
constexpr uint32_t OP_J = 0x02;
constexpr uint32_t OP_JAL = 0x03;
constexpr uint32_t OP_COP0 = 0x10;
constexpr uint32_t OP_COP1 = 0x11;
constexpr uint32_t OP_COP2 = 0x12;
constexpr uint32_t OP_COP1X = 0x13;
constexpr uint32_t OP_SPECIAL3 = 0x1F;
constexpr uint32_t OP_CACHE = 0x2F;
constexpr uint32_t OP_PREF = 0x33;
constexpr uint32_t FUNCT_JR = 0x08;
constexpr uint32_t FUNCT_JALR = 0x09;
constexpr uint32_t FUNCT_SYNC = 0x0F;
constexpr uint32_t FUNCT_LX = 0x0A; // lwx, lhx, lbux of the DSP extension
constexpr uint32_t REGIMM_SYNCI = 0x1F;
constexpr uint32_t COP_BC = 0x08; // the rs field of bc1f, bc1t, bc2f, bc2t and their likely forms
constexpr uint32_t RA = 31;
constexpr uint32_t COP0_MF = 0x00;
constexpr uint32_t COP0_MT = 0x04;
constexpr uint32_t EHB = 0x000000C0; // sll $0, $0, 3

// Opcode 0x27 lies between the load and store groups but belongs to neither; may_access_memory
// lists it separately.
constexpr bool is_load_opcode(uint32_t op)
{
    return (op >= 0x20 && op <= 0x26) || (op >= 0x30 && op <= 0x32) || op == 0x35 || op == 0x36;
}

constexpr bool is_store_opcode(uint32_t op)
{
    return (op >= 0x28 && op <= 0x2B) || op == 0x2E || (op >= 0x38 && op <= 0x3A) || op == 0x3D || op == 0x3E;
}

} // namespace

std::optional<SystemInstruction> decode_system_instruction(uint32_t word)
{
    // Compared as a whole word before the switch: its opcode is OP_SPECIAL with function 0, which
    // the case below would reject.
    if (word == EHB)
        return SystemInstruction{.op = SystemOp::ehb};
    switch (opcode(word)) {
    case OP_SPECIAL:
        // The register fields must be zero too; only the five stype bits may vary.
        if (funct(word) == FUNCT_SYNC && (word >> 11) == 0)
            return SystemInstruction{.op = SystemOp::sync, .stype = (word >> 6) & 31};
        return std::nullopt;
    case OP_REGIMM:
        if (rt(word) == REGIMM_SYNCI)
            return SystemInstruction{.op = SystemOp::synci, .base = rs(word), .offset = immediate(word)};
        return std::nullopt;
    case OP_COP0:
        // For example 0x40806000 has opcode 0x10, rs 4, rt 0 and rd 12, so it is an mtc0 from $0
        // to register 12, select 0.
        if (rs(word) == COP0_MT || rs(word) == COP0_MF)
            return SystemInstruction{.op = rs(word) == COP0_MT ? SystemOp::mtc0 : SystemOp::mfc0,
                .rt = rt(word),
                .rd = rd(word),
                .select = word & 7};
        return SystemInstruction{.op = SystemOp::other_cop0};
    case OP_CACHE:
        return SystemInstruction{
            .op = SystemOp::cache, .rt = rt(word), .base = rs(word), .offset = immediate(word)};
    default: return std::nullopt;
    }
}

std::optional<ControlTransfer> decode_control_transfer(uint32_t word)
{
    const uint32_t op = opcode(word);
    switch (op) {
    case OP_SPECIAL:
        // rt (and for jr rd) must be zero; bits 10..6 hold the hazard-barrier hint.
        if (funct(word) == FUNCT_JR && rt(word) == 0 && rd(word) == 0)
            return ControlTransfer{.kind = TransferKind::jump_register, .target_register = rs(word)};
        if (funct(word) == FUNCT_JALR && rt(word) == 0)
            return ControlTransfer{.kind = TransferKind::jump_and_link_register,
                .target_register = rs(word),
                .link_register = rd(word)};
        return std::nullopt;
    case OP_REGIMM:
        // bltz, bgez, bltzl, bgezl; bltzal, bgezal, bltzall, bgezall.
        if (rt(word) <= 0x03)
            return ControlTransfer{.kind = TransferKind::branch};
        if (rt(word) >= 0x10 && rt(word) <= 0x13)
            return ControlTransfer{.kind = TransferKind::branch_and_link, .link_register = RA};
        return std::nullopt;
    case OP_J: return ControlTransfer{.kind = TransferKind::jump};
    case OP_JAL: return ControlTransfer{.kind = TransferKind::jump_and_link, .link_register = RA};
    case OP_COP1:
    case OP_COP2:
        if (rs(word) == COP_BC)
            return ControlTransfer{.kind = TransferKind::branch};
        return std::nullopt;
    default:
        // beq, bne, blez, bgtz and their likely forms.
        if ((op >= 0x04 && op <= 0x07) || (op >= 0x14 && op <= 0x17))
            return ControlTransfer{.kind = TransferKind::branch};
        return std::nullopt;
    }
}

const char* transfer_kind_name(TransferKind kind)
{
    switch (kind) {
    case TransferKind::jump_register: return "jr";
    case TransferKind::jump_and_link_register: return "jalr";
    case TransferKind::jump: return "j";
    case TransferKind::jump_and_link: return "jal";
    case TransferKind::branch: return "branch";
    case TransferKind::branch_and_link: return "branch and link";
    }
    return "?";
}

std::optional<MemoryOperand> decode_memory_operand(uint32_t word)
{
    const uint32_t op = opcode(word);
    // Indexed loads have no 16-bit offset, so they give nullopt here although may_access_memory
    // reports them.
    if (is_load_opcode(op) || is_store_opcode(op))
        return MemoryOperand{.store = is_store_opcode(op), .base = rs(word), .offset = immediate(word)};
    return std::nullopt;
}

bool may_access_memory(uint32_t word)
{
    const uint32_t op = opcode(word);
    if (is_load_opcode(op) || is_store_opcode(op) || op == OP_CACHE || op == OP_PREF || op == OP_COP1X)
        return true;
    // The function field alone decides, so the indexed loads need not be told apart.
    if (op == OP_SPECIAL3 && funct(word) == FUNCT_LX)
        return true;
    if (op == OP_REGIMM && rt(word) == REGIMM_SYNCI)
        return true;
    // Opcodes without a defined MIPS32r2 meaning (reserved or of other ISAs).
    return op == 0x18 || op == 0x19 || op == 0x1A || op == 0x1B || op == 0x1D || op == 0x1E || op == 0x27
        || op == 0x2C || op == 0x2D || op == 0x34 || op == 0x37 || op == 0x3B || op == 0x3C || op == 0x3F;
}

} // namespace board
