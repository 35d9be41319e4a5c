// compress KERNEL OUTPUT.lzma: compresses the kernel image into the stream that the image carries.
#include "image/file_io.h"
#include "image/lzma_encoder.h"

#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compress KERNEL OUTPUT.lzma\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    return run_tool("compress", [&] {
        const std::vector<uint8_t> kernel = read_file(input);
        std::vector<uint8_t> stream;
        // Turning the refusal into a ToolError attaches the input's name to it. The write comes
        // last, so an exception from reading or compressing leaves the lambda before the output is
        // touched.
        try {
            stream = compress_kernel(kernel);
        } catch (const std::invalid_argument& refusal) {
            throw ToolError(input, refusal.what());
        }
        write_file_atomically(output, stream);
    });
}
