#include "image/lzma_encoder.h"

#include "layout/constants.h"
#include "image/file_io.h"
#include "image/liblzma_encoder.h"
#include "image/lzma_settings.h"

#include <future>
#include <stdexcept>

namespace {

// Two searches run side by side and the shorter data is kept: neither wins on every kernel.
// Preset 9e's deep search pays on the long repeats of libraries (4.4 KB less on 16 MB of MIPS
// libraries), a nice length of 128 on a dense Linux kernel (2 KB less on 18 MB), where a depth
// above 256 bought nothing more. Side by side they take about the time of 9e alone.
constexpr MatchSearch SHORTER_SEARCH = {128, 256};

void append_little_endian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<uint8_t> compress_kernel(std::span<const uint8_t> kernel)
{
    if (kernel.empty())
        throw std::invalid_argument(
            "kernel image is empty (0 bytes): a kernel needs at least 1 byte");
    if (kernel.size() > MAX_KERNEL_SIZE)
        throw std::invalid_argument("kernel image is " + byte_count_text(kernel.size()) +
                                    ", above the limit of " + byte_count_text(MAX_KERNEL_SIZE) +
                                    ": decoded at the load address it would overwrite the "
                                    "loader at the run address");

    std::future<std::vector<uint8_t>> shorter =
        std::async(std::launch::async, liblzma_encode, kernel, SHORTER_SEARCH);
    std::vector<uint8_t> coded = liblzma_encode(kernel, EXTREME_SEARCH);
    std::vector<uint8_t> other = shorter.get();
    // On a tie, 9e's.
    if (other.size() < coded.size())
        coded.swap(other);

    std::vector<uint8_t> stream;
    stream.reserve(STREAM_HEADER_SIZE + coded.size());
    stream.push_back(PROPERTIES_BYTE);
    append_little_endian(stream, DICTIONARY_SIZE, 4);
    append_little_endian(stream, kernel.size(), 8);
    stream.insert(stream.end(), coded.begin(), coded.end());
    return stream;
}
