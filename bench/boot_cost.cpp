// bench_boot IMAGE.elf DEBUG.elf KERNEL [--split]: boots a loader image on the emulated board and
// prints what the boot cost in emulated instructions, the stack it used and how fast the board
// ran it. The decoded kernel is compared with the payload the image was made from.
//
// The board splits a run in two at the first instruction of a chosen range. With --split the
// boot is repeated with that split at each routine that starts a phase; as the runs are
// deterministic, the differences give every phase.
#include "bench/error.h"
#include "bench/figures.h"
#include "bench/kernel_check.h"
#include "bench/symbols.h"
#include "board/board.h"
#include "board/elf_segment.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace bench;

// The routines that start the phases after start-up, in the order a boot reaches them.
constexpr std::array<const char*, 3> PHASE_STARTS = {"boot_kernel", "decode_payload",
                                                     "write_back_kernel"};

struct Boot {
    std::vector<uint8_t> image;
    std::string name;
    std::vector<uint8_t> kernel;
};

board::RunResult run(const Boot& boot, const board::BoardConfig& config, bool check_kernel)
{
    board::Board board(config);
    board.load_elf(boot.image, boot.name);
    board::RunResult result = board.run();
    check_outcome(result, board::Outcome::hand_off, boot.name);
    if (check_kernel)
        check_decoded_kernel(board, boot.kernel, boot.name);
    return result;
}

void measure(const Boot& boot, const SymbolTable& symbols, bool split)
{
    const uint32_t stack_top = symbols.find("STACK_TOP").address;
    board::BoardConfig config;
    config.stack_range = board::AddressRange{symbols.find("BSS_END").address, stack_top};
    config.phase2 = symbols.code_range(PHASE_STARTS[0]);
    const board::RunResult first = run(boot, config, true);

    const uint32_t decoded = board::bytes_decoded(first, config);
    if (decoded != boot.kernel.size())
        throw BenchError(boot.name + ": " + std::to_string(decoded) + " bytes written from " +
                         "LOAD_ADDRESS, the payload has " + std::to_string(boot.kernel.size()));
    const uint32_t initial_sp = stack_top - STACK_RESERVE;
    print_figure("total", first.instructions);
    print_figure("startup", first.phase1_instructions);
    print_figure("stack_bytes", first.stack.written ? initial_sp - first.stack.lowest : 0);
    print_figure("decoded_bytes", decoded);
    // Wall time, so it varies with the machine's load; the instruction counts do not.
    if (first.seconds > 0)
        print_figure("emulated_instructions_per_second",
                     static_cast<uint64_t>(first.instructions / first.seconds));
    if (!split)
        return;

    std::array<uint64_t, PHASE_STARTS.size()> before{first.phase1_instructions};
    config.stack_range.reset();
    for (size_t i = 1; i < PHASE_STARTS.size(); ++i) {
        config.phase2 = symbols.code_range(PHASE_STARTS[i]);
        const board::RunResult again = run(boot, config, false);
        if (again.instructions != first.instructions)
            throw BenchError(boot.name + ": a repeated boot took " +
                             std::to_string(again.instructions) + " instructions, the first " +
                             std::to_string(first.instructions));
        before[i] = again.phase1_instructions;
        if (before[i] <= before[i - 1])
            throw BenchError(boot.name + ": " + PHASE_STARTS[i] + " was reached before " +
                             PHASE_STARTS[i - 1]);
    }
    print_figure("before_decoding", before[1] - before[0]);
    print_figure("decoding", before[2] - before[1]);
    print_figure("after_decoding", first.instructions - before[2]);
}

} // namespace

int main(int argc, char** argv)
{
    const bool split = argc == 5 && std::strcmp(argv[4], "--split") == 0;
    if (argc != 4 && !split) {
        std::fprintf(stderr, "usage: bench_boot IMAGE.elf DEBUG.elf KERNEL [--split]\n");
        return 2;
    }
    try {
        const SymbolTable symbols(argv[2]);
        const Boot boot{board::read_file(argv[1]), argv[1], board::read_file(argv[3])};
        measure(boot, symbols, split);
        return 0;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "bench_boot: %s\n", error.what());
        return 1;
    }
}
