// bench_floor PROGRAM.bin PROGRAM.elf KERNEL: runs the floor program (the SDK's one-call decoder
// alone on the same stream) on the emulated board and prints its cost in emulated instructions
// and the stack it used. Its result record and the decoded kernel are checked.
#include "bench/error.h"
#include "bench/figures.h"
#include "bench/kernel_check.h"
#include "bench/symbols.h"
#include "board/board.h"
#include "board/elf_segment.h"

#include <LzmaDec.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr uint32_t FLOOR_FINISHED = 0x464c4f52; // as floor_main.cpp writes it

// floor_result, five big-endian words.
struct FloorResult {
    uint32_t finished;
    int32_t result;
    uint32_t status;
    uint32_t decoded;
    uint32_t consumed;
};

FloorResult read_result(const board::Board& board, uint32_t address)
{
    return {board.read_word(address), static_cast<int32_t>(board.read_word(address + 4)),
            board.read_word(address + 8), board.read_word(address + 12),
            board.read_word(address + 16)};
}

void check_result(const FloorResult& record, size_t kernel_size, const std::string& name)
{
    if (record.finished != FLOOR_FINISHED)
        throw BenchError(name + ": the decoder did not return");
    if (record.result != SZ_OK)
        throw BenchError(name + ": LzmaDecode returned " + std::to_string(record.result));
    // Without an end marker, the decoder stops at the size with one of these two.
    if (record.status != LZMA_STATUS_NOT_FINISHED &&
        record.status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
        throw BenchError(name + ": LzmaDecode ended with status " + std::to_string(record.status));
    if (record.decoded != kernel_size)
        throw BenchError(name + ": LzmaDecode wrote " + std::to_string(record.decoded) +
                         " bytes, the payload has " + std::to_string(kernel_size));
}

void measure(const std::string& program_path, const SymbolTable& symbols,
             const std::vector<uint8_t>& kernel)
{
    const uint32_t entry = symbols.find("floor_entry").address;
    const uint32_t stack_top = symbols.find("floor_stack_top").address;
    board::BoardConfig config;
    config.stack_range = board::AddressRange{stack_top - STACK_SIZE, stack_top};

    board::Board board(config);
    board.load_raw(board::read_file(program_path), entry);
    const board::RunResult result = board.run();
    check_outcome(result, board::Outcome::halt, program_path);
    if (result.registers.pc != symbols.find("halt").address)
        throw BenchError(program_path + ": halted elsewhere than at its end");
    const FloorResult record = read_result(board, symbols.find("floor_result").address);
    check_result(record, kernel.size(), program_path);
    check_decoded_kernel(board, kernel, program_path);

    const uint32_t initial_sp = stack_top - STACK_RESERVE;
    print_figure("total", result.instructions);
    print_figure("stack_bytes", result.stack.written ? initial_sp - result.stack.lowest : 0);
    print_figure("decoded_bytes", record.decoded);
    print_figure("consumed_bytes", record.consumed);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_floor PROGRAM.bin PROGRAM.elf KERNEL\n");
        return 2;
    }
    try {
        const SymbolTable symbols(argv[2]);
        measure(argv[1], symbols, board::read_file(argv[3]));
        return 0;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "bench_floor: %s\n", error.what());
        return 1;
    }
}
