#pragma once

#include <stdint.h>

#include "boot/variables.h"

enum class DecodeOutcome { success, data_error };

// Number of 32-bit probability cells the decoder needs for `lc` and `lp`.
constexpr uint32_t probability_cell_count(uint32_t lc, uint32_t lp)
{
    return 1846u + (768u << (lc + lp));
}

// The decoding step: decodes the range-coded data `input` (`input_size` bytes, read in place) by
// the LZMA algorithm with the properties in `state` and its cells at `state.probs`, into the
// `output_size` bytes at `output`, which are also the dictionary. Sets every cell to 1024 first,
// whatever the input. Ends at `output_size` bytes or at an end marker. A data error is: fewer
// than five input bytes, an input byte needed and none left (also for the closing
// normalisation), a short repeat at position 0, or a distance beyond the bytes written so far.
// Nothing else is tested; the bytes written before a data error stay.
extern "C" DecodeOutcome decode_payload(const LzmaDecoderState* state, const uint8_t* input,
                                        uint32_t input_size, uint8_t* output, uint32_t output_size);
