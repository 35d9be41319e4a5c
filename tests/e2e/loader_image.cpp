/*
 * Turns a kernel or a ready stream into a loader image that the board tests can boot, and holds
 * the console texts they compare against. build_loader runs the image build, then takes the raw
 * bytes from the binary and the layout addresses from the debug ELF's symbols. Those addresses
 * feed the rest: the board configuration, the cut that yields the stream, and the place where the
 * loader's variables are read back.
 */
#include "loader_image.h"

#include <gtest/gtest.h>

// Must stay above the texts built from it, as globals of one source file are initialised in order.
const std::string BANNER =
    "\n\r\n\rVelmora kernel loader for AR7XXX/AR9XXX\n\rSelf-decompressing kernel boot image\n\r";
const std::string SUCCESS_TEXT =
    BANNER + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
const std::string REFUSAL_TEXT = BANNER + "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const std::string DATA_ERROR_TEXT =
    BANNER + "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";

std::vector<uint8_t> LoaderImage::stream() const
{
    // Byte 0 of raw belongs at RUN_ADDRESS, so an address becomes an index by subtracting it.
    return {raw.begin() + (payload_start - RUN_ADDRESS), raw.end()};
}

LoaderImage build_loader(const std::string& kind, const std::string& input, const std::string& out_dir)
{
    LoaderImage image;
    image.build = build_image(kind, input, out_dir);
    // A fatal assertion needs a void function, so a failed build is recorded here and the function
    // carries on.
    EXPECT_EQ(image.build.run.exit_code, 0) << image.build.run.err;
    image.raw = read_bytes(image.build.bin);
    const std::string& elf = image.build.debug_elf;
    image.payload_start = symbol_value(elf, "PAYLOAD_START");
    image.payload_end = symbol_value(elf, "PAYLOAD_END");
    image.bss_start = symbol_value(elf, "BSS_START");
    image.bss_end = symbol_value(elf, "BSS_END");
    image.stack_top = symbol_value(elf, "STACK_TOP");
    image.boot_kernel = symbol_value(elf, "boot_kernel");
    return image;
}

board::BoardConfig board_config(const LoaderImage& image)
{
    board::BoardConfig config;
    // Four different words, so that a swapped or lost argument shows.
    config.args = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    config.phase2 = {image.boot_kernel, image.boot_kernel + 4};
    config.stack_range = board::AddressRange{image.bss_end, image.stack_top};
    return config;
}

Variables read_variables(const board::Board& board, const LoaderImage& image)
{
    // Eight consecutive words fill the struct by position: offset 0 is payload_remaining, offset
    // 24 kernel_size. Reordering either side mixes up the fields.
    const uint32_t at = image.bss_start;
    return {board.read_word(at), board.read_word(at + 4), board.read_word(at + 8),
            board.read_word(at + 12), board.read_word(at + 16), board.read_word(at + 20),
            board.read_word(at + 24), board.read_word(at + 28)};
}

void expect_variables(const Variables& actual, const Variables& expected)
{
    const std::pair<const char*, uint32_t Variables::*> fields[] = {
        {"payload_remaining", &Variables::payload_remaining},
        {"payload_cursor", &Variables::payload_cursor},
        {"lc", &Variables::lc},
        {"lp", &Variables::lp},
        {"pb", &Variables::pb},
        {"probs", &Variables::probs},
        {"kernel_size", &Variables::kernel_size},
        {"kernel_load_address", &Variables::kernel_load_address},
    };
    for (const auto& [name, field] : fields)
        EXPECT_EQ(actual.*field, expected.*field) << name << std::hex << " 0x" << actual.*field
                                                  << ", expected 0x" << expected.*field;
}
