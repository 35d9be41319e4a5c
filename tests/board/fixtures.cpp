/*
 * Locates the board tests' inputs from FIXTURE_DIR, SAMPLE_KERNEL_BIN and RUN_BOARD_PATH, and
 * reads symbol addresses and whole files from disk.
 */
#include "fixtures.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace board_test {

std::string fixture_path(const std::string& file)
{
    return std::string(FIXTURE_DIR) + "/" + file;
}

uint32_t fixture_symbol(const std::string& fixture, const std::string& symbol)
{
    // A listing that cannot be opened yields no lines, so it ends in the "no symbol" error below.
    std::ifstream in(fixture_path(fixture + ".sym"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value, type, name;
        // The cast keeps the low 32 bits: ffffffff80060000 becomes 0x80060000.
        if (fields >> value >> type >> name && name == symbol)
            return static_cast<uint32_t>(std::stoull(value, nullptr, 16)); // nm prints 64-bit values
    }
    throw std::runtime_error(fixture + ": no symbol " + symbol);
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* sample_kernel_path()
{
    return SAMPLE_KERNEL_BIN;
}

const char* run_board_path()
{
    return RUN_BOARD_PATH;
}

} // namespace board_test
