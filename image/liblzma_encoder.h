// liblzma's LZMA1 encoder in normal mode with a binary-tree match finder on four-byte hashes,
// writing the range-coded data of this build's stream.
#ifndef IMAGE_LIBLZMA_ENCODER_H
#define IMAGE_LIBLZMA_ENCODER_H

#include "image/lzma_settings.h"

#include <cstdint>
#include <span>
#include <vector>

// How hard the match finder looks: a match this long is taken at once; at most this many
// candidates are tried at each position.
struct MatchSearch {
    uint32_t nice_length;
    uint32_t depth;
};

// xz's preset 9e.
constexpr MatchSearch EXTREME_SEARCH = {273, 512};

// The range-coded data alone (no header, no end marker) for `kernel`, with lc, lp, pb and the
// dictionary of lzma_settings.h. Throws std::runtime_error if the encoder fails.
std::vector<uint8_t> liblzma_encode(std::span<const uint8_t> kernel, MatchSearch search);

#endif
