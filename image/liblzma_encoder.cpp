/*
 * Compresses a buffer with liblzma's raw LZMA1 encoder and returns the coded bytes alone.
 * liblzma_encode turns the size and the search into options, the Encoder's constructor opens a
 * stream with them, and encode() runs that stream to its end. An Encoder serves one input, as its
 * stream is finished afterwards.
 */
#include "image/liblzma_encoder.h"

#include <lzma.h>

#include <stdexcept>
#include <string>

namespace {

// Output is taken in steps of this size.
constexpr size_t OUTPUT_STEP = 1u << 20;

// Preset 9e's base (normal mode, BT4), this build's literal and position bits and dictionary,
// the given search. The raw LZMA1 filter with the extended flags writes no end marker: the
// header's size ends the decoding.
lzma_options_lzma encoder_settings(uint64_t kernel_size, MatchSearch search)
{
    lzma_options_lzma options{};
    // Returns true on failure. The preset fills the whole struct, so it has to come before the
    // fields set below.
    if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME))
        throw std::runtime_error("liblzma encoder: preset 9e refused");
    options.dict_size = DICTIONARY_SIZE;
    options.lc = LITERAL_CONTEXT_BITS;
    options.lp = LITERAL_POSITION_BITS;
    options.pb = POSITION_BITS;
    options.nice_len = search.nice_length;
    options.depth = search.depth;
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(kernel_size);
    options.ext_size_high = static_cast<uint32_t>(kernel_size >> 32);
    return options;
}

std::string liblzma_error_text(lzma_ret result)
{
    switch (result) {
    case LZMA_MEM_ERROR:
        return "out of memory";
    case LZMA_OPTIONS_ERROR:
        return "settings refused";
    default:
        return "error " + std::to_string(static_cast<int>(result));
    }
}

// Anything but LZMA_OK throws, even LZMA_STREAM_END, so encode() tests for the end before calling
// this.
void check(lzma_ret result, const char* step)
{
    if (result != LZMA_OK)
        throw std::runtime_error(std::string("liblzma encoder: ") + step + ": " +
                                 liblzma_error_text(result));
}

// Not copyable: the stream owns memory inside liblzma that lzma_end must free exactly once.
class Encoder {
public:
    explicit Encoder(const lzma_options_lzma& options) : options_(options)
    {
        // Points at the member, not at the constructor's argument, which may be a temporary. The
        // LZMA_VLI_UNKNOWN entry ends the list.
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options_},
                                       {LZMA_VLI_UNKNOWN, nullptr}};
        check(lzma_raw_encoder(&stream_, filters), "settings");
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() { lzma_end(&stream_); }

    std::vector<uint8_t> encode(std::span<const uint8_t> input)
    {
        std::vector<uint8_t> out;
        stream_.next_in = input.data();
        stream_.avail_in = input.size();
        for (;;) {
            const size_t used = out.size();
            out.resize(used + OUTPUT_STEP);
            // Set anew in each round, because the resize may have moved the buffer.
            stream_.next_out = out.data() + used;
            stream_.avail_out = OUTPUT_STEP;
            // All input is present from the start, so each call asks to finish; liblzma expects
            // the same action until it reports the end.
            const lzma_ret result = lzma_code(&stream_, LZMA_FINISH);
            // Cuts off the unused tail: with 748,576 of the 1,048,576 bytes left over, a first
            // round keeps 300,000.
            out.resize(out.size() - stream_.avail_out);
            if (result == LZMA_STREAM_END)
                return out;
            check(result, "encoding");
        }
    }

private:
    lzma_options_lzma options_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

} // namespace

std::vector<uint8_t> liblzma_encode(std::span<const uint8_t> kernel, MatchSearch search)
{
    Encoder encoder(encoder_settings(kernel.size(), search));
    return encoder.encode(kernel);
}
