#pragma once

// Where the board tests find their fixtures, the sample kernel and run_board.

#include <cstdint>
#include <string>
#include <vector>

namespace board_test {

std::string fixture_path(const std::string& file);

// A symbol's address in a fixture as linked (for a "run" fixture: its address at RUN_ADDRESS).
uint32_t fixture_symbol(const std::string& fixture, const std::string& symbol);

std::vector<uint8_t> file_bytes(const std::string& path);

const char* sample_kernel_path();
const char* run_board_path();

// relocate.S: the parameter words the test plants, and its stack.
constexpr uint32_t RELOCATE_PARAMS = 0x81F80000;
constexpr uint32_t P_COUNT = RELOCATE_PARAMS + 0;       // bytes to write from LOAD_ADDRESS
constexpr uint32_t P_PEEK = RELOCATE_PARAMS + 4;        // a word to load into v1
constexpr uint32_t P_POKE = RELOCATE_PARAMS + 8;        // a word to store 0 to
constexpr uint32_t P_EXTRA_READ = RELOCATE_PARAMS + 12; // a word to load
constexpr uint32_t RELOCATE_STACK_TOP = 0x81F00000;

// MIPS register numbers used by the fixtures.
constexpr int T1 = 9, S0 = 16, S1 = 17, S7 = 23, V1 = 3, A0 = 4, SP = 29;

} // namespace board_test
