// wrap_elf RAW_IMAGE OUTPUT.elf: wraps the raw loader image (loader.bin) into the image file.
#include "image/elf_wrapper.h"
#include "image/file_io.h"

#include <cstdio>
#include <stdexcept>
#include <string>

// Exits with 2 for wrong usage and, through run_tool, with 1 for a failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wrap_elf RAW_IMAGE OUTPUT.elf\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    return run_tool("wrap_elf", [&] {
        const std::vector<uint8_t> raw = read_file(input);
        std::vector<uint8_t> file;
        try {
            file = wrap_loader_image(raw);
        } catch (const std::invalid_argument& refusal) {
            // The wrapper sees only bytes, so its refusal gets the input's path here.
            throw ToolError(input, refusal.what());
        }
        // Reached only after wrapping succeeded, so a refused input leaves an existing output
        // untouched.
        write_file_atomically(output, file);
    });
}
