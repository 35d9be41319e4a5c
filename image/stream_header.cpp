// stream_header STREAM.lzma: what the loader makes of a stream's header, for the image build, as
// KEY=value lines. Always: header_size (the header's length) and max_kernel_size (the largest
// decoded size the layout allows). For a file at least header_size bytes long also: properties,
// refused (1 when the loader refuses the properties byte), size_low and size_high (the two
// halves of the decoded size); and for a properties byte it takes: lc, lp, pb and
// workspace_bytes (what the decoder's probability cells take from STACK_TOP upward).
#include "boot/decode.h"
#include "boot/properties.h"
#include "layout/constants.h"
#include "image/file_io.h"
#include "layout/layout.h"
#include "image/lzma_settings.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace {

uint32_t little_endian_word(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void print(const char* key, uint64_t value)
{
    std::printf("%s=%llu\n", key, static_cast<unsigned long long>(value));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stream_header STREAM.lzma\n");
        return 2;
    }
    const std::string input = argv[1];
    return run_tool("stream_header", [&] {
        std::ifstream in(input, std::ios::binary);
        if (!in)
            throw ToolError(input, "cannot be read");
        std::array<uint8_t, STREAM_HEADER_SIZE> header{};
        in.read(reinterpret_cast<char*>(header.data()), header.size());
        print("header_size", STREAM_HEADER_SIZE);
        print("max_kernel_size", MAX_KERNEL_SIZE);
        if (static_cast<size_t>(in.gcount()) < header.size())
            return;
        const uint32_t properties = header[0];
        const bool refused = properties >= FIRST_INVALID_PROPERTIES;
        print("properties", properties);
        print("refused", refused);
        print("size_low", little_endian_word(&header[5]));
        print("size_high", little_endian_word(&header[9]));
        if (refused)
            return;
        const LzmaProperties split = split_properties(properties);
        print("lc", split.lc);
        print("lp", split.lp);
        print("pb", split.pb);
        print("workspace_bytes", probability_cell_count(split.lc, split.lp) * sizeof probability_workspace[0]);
    });
}
