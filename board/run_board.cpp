// run_board: boots an image on the emulated board. The console goes to stdout byte by byte, as a
// terminal connected to the UART would show it; a summary of the run goes to stderr.

#include "board/board.h"
#include "board/elf_segment.h"
#include "board/error.h"
#include "board/hex.h"
#include "board/run_board_options.h"

#include "image/elf_reader.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace board;

// The loader's stack as the link fixed it, [BSS_END, STACK_TOP), from the loader.debug.elf that
// the image build writes beside the image; none when there is no such file.
std::optional<AddressRange> linked_loader_stack(const std::string& image)
{
    // For an image named without a directory the parent path is empty, so the file is looked for
    // in the current directory.
    const std::filesystem::path debug_elf = std::filesystem::path(image).parent_path() / "loader.debug.elf";
    if (!std::filesystem::is_regular_file(debug_elf))
        return std::nullopt;
    // Once the file exists it has to be usable: from here on a problem is thrown rather than
    // answered with none, so a broken link result does not pass for a missing one.
    const std::vector<uint8_t> bytes = read_file(debug_elf.string());
    std::optional<ElfSymbol> bss_end, stack_top;
    try {
        const ElfFile elf(bytes);
        bss_end = elf.find_symbol("BSS_END");
        stack_top = elf.find_symbol("STACK_TOP");
    } catch (const ElfError& error) {
        // Turned into a BoardError because that is the type main catches around the run; the path
        // is added since the user never named this file on the command line.
        throw BoardError(debug_elf.string() + ": " + error.what());
    }
    // Equal addresses are refused along with reversed ones, as the half-open range would be empty.
    // With BSS_END at 0x80010000 and STACK_TOP at 0x80012000 the result covers 8192 bytes.
    if (!bss_end || !stack_top || bss_end->value >= stack_top->value)
        throw BoardError(debug_elf.string() + ": no loader stack (BSS_END, STACK_TOP) in its symbols");
    return AddressRange{bss_end->value, stack_top->value};
}

// Gives the mnemonic only. Operands are added by print_summary, which also prints the raw
// instruction word for other_cop0, since "cop0" alone does not say which instruction ran.
const char* system_op_name(SystemOp op)
{
    switch (op) {
    case SystemOp::mtc0: return "mtc0";
    case SystemOp::mfc0: return "mfc0";
    case SystemOp::cache: return "cache";
    case SystemOp::sync: return "sync";
    case SystemOp::ehb: return "ehb";
    case SystemOp::synci: return "synci";
    case SystemOp::other_cop0: return "cop0";
    }
    return "?";
}

// Writes the whole summary to stderr, so that it never mixes with console bytes on stdout.
// Registers, instruction counts and stack use come either from the hand-off snapshot or from the
// end of the run, and `followed` makes that choice for each of them. A new figure about the loader
// needs the same choice, or it will include what the kernel did.
void print_summary(const RunResult& result, const BoardConfig& config, bool stack_derived)
{
    // Followed into the kernel: the loader's figures are those at the hand-off.
    const bool followed = result.hand_off && result.outcome != Outcome::hand_off;
    // `followed` implies that hand_off is set, which is what makes this and the later dereferences
    // valid.
    const Registers& r = followed ? result.hand_off->registers : result.registers;
    if (followed) {
        std::fprintf(stderr, "outcome: hand-off to %s; then the kernel ran on to ", hex(r.pc).c_str());
        // Here result.registers is the kernel's final state, while r still holds the loader's, so
        // the halt address must come from the former. Outcome::hand_off cannot arrive here because
        // `followed` excludes it.
        switch (result.outcome) {
        case Outcome::halt: std::fprintf(stderr, "a halt at %s\n", hex(result.registers.pc).c_str()); break;
        case Outcome::limit: std::fprintf(stderr, "the instruction limit\n"); break;
        default:
            std::fprintf(stderr, "a fault: %s\n", result.fault ? result.fault->what.c_str() : "?");
            break;
        }
    } else switch (result.outcome) {
    case Outcome::hand_off: std::fprintf(stderr, "outcome: hand-off to %s\n", hex(r.pc).c_str()); break;
    case Outcome::halt: std::fprintf(stderr, "outcome: halt at %s\n", hex(r.pc).c_str()); break;
    case Outcome::fault:
        std::fprintf(stderr, "outcome: fault: %s\n", result.fault ? result.fault->what.c_str() : "?");
        break;
    case Outcome::limit:
        std::fprintf(stderr, "outcome: limit of %llu instructions reached at %s\n",
            static_cast<unsigned long long>(config.instruction_limit), hex(r.pc).c_str());
        break;
    }
    // Printed for a followed run as well as for one that ended at the hand-off, since both carry
    // the snapshot.
    if (result.hand_off) {
        if (const auto& by = result.hand_off->entered_by)
            std::fprintf(stderr, "entered by: %s at %s (%s)\n", transfer_kind_name(by->transfer.kind),
                hex(by->pc).c_str(), hex(by->word).c_str());
        else
            std::fprintf(stderr, "entered by: no jump or branch, execution ran on into the entry\n");
    }
    // MIPS register numbers: 4 to 7 are a0 to a3, 29 is sp and 31 is ra. The temporary strings
    // live until the call ends, so their c_str() pointers stay valid for it.
    std::fprintf(stderr, "registers: a0=%s a1=%s a2=%s a3=%s sp=%s ra=%s pc=%s\n", hex(r.gpr[4]).c_str(),
        hex(r.gpr[5]).c_str(), hex(r.gpr[6]).c_str(), hex(r.gpr[7]).c_str(), hex(r.gpr[29]).c_str(),
        hex(r.gpr[31]).c_str(), hex(r.pc).c_str());
    // All three counts are taken from the same source, so that the split belongs to the total
    // printed beside it.
    const uint64_t total = followed ? result.hand_off->instructions : result.instructions;
    const uint64_t phase1 = followed ? result.hand_off->phase1_instructions : result.phase1_instructions;
    const uint64_t phase2 = followed ? result.hand_off->phase2_instructions : result.phase2_instructions;
    std::fprintf(stderr, "instructions%s: %llu (start-up %llu, after %llu)\n", followed ? " to the hand-off" : "",
        static_cast<unsigned long long>(total), static_cast<unsigned long long>(phase1),
        static_cast<unsigned long long>(phase2));
    const WriteWatch& stack = followed ? result.hand_off->stack : result.stack;
    // The stack grows downwards, so its depth is measured from the range's end to the lowest
    // write: with an end of 0x80012000 and a lowest write at 0x80011f00 it is 256 bytes. Untouched
    // gaps above that write are counted too. `lowest` is used only when `written` is set.
    if (config.stack_range) {
        const AddressRange range = *config.stack_range;
        const char* origin = stack_derived ? ", the loader's, from loader.debug.elf" : "";
        if (stack.written)
            std::fprintf(stderr, "stack used: %u bytes (lowest write %s in [%s, %s)%s)\n",
                range.end - stack.lowest, hex(stack.lowest).c_str(), hex(range.begin).c_str(),
                hex(range.end).c_str(), origin);
        else
            std::fprintf(stderr, "stack used: none written in [%s, %s)%s\n", hex(range.begin).c_str(),
                hex(range.end).c_str(), origin);
    }
    if (config.output_range)
        std::fprintf(stderr, "bytes decoded: %u (highest address written in [%s, %s), minus %s, plus 1)\n",
            bytes_decoded(result, config), hex(config.output_range->begin).c_str(),
            hex(config.output_range->end).c_str(), hex(config.output_range->begin).c_str());
    // Each kind of event prints just the fields that apply to it; sync and ehb have no operands
    // and end after the name.
    for (const Cp0Event& event : result.cp0_events) {
        std::fprintf(stderr, "  %s %s", hex(event.pc).c_str(), system_op_name(event.op));
        if (event.op == SystemOp::mtc0 || event.op == SystemOp::mfc0)
            std::fprintf(stderr, " $%u,%u %s", event.reg.number, event.reg.select, hex(event.value).c_str());
        else if (event.op == SystemOp::cache)
            std::fprintf(stderr, " 0x%02x %s", event.cache_op, hex(event.address).c_str());
        else if (event.op == SystemOp::synci)
            std::fprintf(stderr, " %s", hex(event.address).c_str());
        else if (event.op == SystemOp::other_cop0)
            std::fprintf(stderr, " %s", hex(event.word).c_str());
        std::fputc('\n', stderr);
    }
    // The count is printed even when it is zero, which shows that a fence was in force.
    // allowed_writes is tested for being set, forbidden_reads for having entries.
    if (config.allowed_writes || !config.forbidden_reads.empty()) {
        std::fprintf(stderr, "fence violations: %llu\n",
            static_cast<unsigned long long>(result.fence_violation_count));
        for (const FenceViolation& v : result.fence_violations)
            std::fprintf(stderr, "  %s of %u bytes at %s, in the block at %s\n", v.write ? "write" : "read",
                v.size, hex(v.address).c_str(), hex(v.block).c_str());
    }
    std::fprintf(stderr, "time: %.2f s\n", result.seconds);
}

// Used by main only when no hand-off was recorded and no fence was violated; those two cases are
// settled before the outcome is looked at.
int exit_code(Outcome outcome)
{
    switch (outcome) {
    case Outcome::hand_off: return EXIT_HAND_OFF;
    case Outcome::halt: return EXIT_HALT;
    case Outcome::fault: return EXIT_FAULT;
    case Outcome::limit: return EXIT_LIMIT;
    }
    return EXIT_FAULT;
}

} // namespace

// Options are parsed in a try block of their own, so a usage error gets the usage text and its own
// exit status, while a failure in loading or running gets a single line and EXIT_BAD_INPUT.
int main(int argc, char** argv)
{
    RunBoardOptions options;
    try {
        options = parse_run_board_options(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "run_board: %s\n%s", error.what(), run_board_usage().c_str());
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(run_board_usage().c_str(), stdout);
        return 0;
    }
    try {
        // With --quiet no callback is set. Otherwise each byte is flushed at once, so that output
        // shows up while the board runs even when stdout is a pipe, which would normally be
        // buffered.
        if (!options.quiet)
            options.config.on_console_byte = [](uint8_t byte) {
                std::fputc(byte, stdout);
                std::fflush(stdout);
            };
        const std::vector<uint8_t> file = read_file(options.image);
        bool stack_derived = false;
        // An explicit --stack-range wins, and a raw image never takes the range from a debug ELF.
        // This has to come before the Board is constructed, because the board is given its
        // configuration there.
        if (!options.config.stack_range && !options.raw_address) {
            options.config.stack_range = linked_loader_stack(options.image);
            stack_derived = options.config.stack_range.has_value();
        }
        Board board(options.config);
        if (options.raw_address)
            board.load_raw(file, *options.raw_address);
        else
            board.load_elf(file, options.image, options.load_address);
        const RunResult result = board.run();
        print_summary(result, board.config(), stack_derived);
        // Checked before the outcome, so a run that reached the kernel still fails if it broke a
        // fence.
        if (result.fence_violation_count > 0)
            return EXIT_FENCE;
        // A recorded hand-off counts as success whatever came after it: a followed kernel that
        // faults or reaches its limit still gives EXIT_HAND_OFF.
        return result.hand_off ? EXIT_HAND_OFF : exit_code(result.outcome);
    } catch (const BoardError& error) {
        std::fprintf(stderr, "run_board: %s\n", error.what());
        return EXIT_BAD_INPUT;
    }
}
