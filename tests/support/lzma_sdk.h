// The LZMA SDK's own encoder and one-call decoder, as references for the tests.
#pragma once

#include <stdint.h>

#include <span>
#include <vector>

#include "tests/support/lzma_format.h"

namespace decode_test {

// The SDK's encoder at its normal level, with a 1 MiB dictionary: the range-coded data alone,
// without the .lzma header.
std::vector<uint8_t> sdk_encode(std::span<const uint8_t> data, Properties p, bool end_marker);

struct SdkDecodeResult {
    bool ok;               // SZ_OK
    bool data_error;       // SZ_ERROR_DATA
    bool finished_cleanly; // with an end marker, or at the size with a range code of 0
    bool with_end_marker;
    std::vector<uint8_t> output; // the bytes it produced
    std::size_t input_used;
};

// LzmaDecode, given the properties and dictionary size as a .lzma header gives them, the
// range-coded data and room for `output_size` bytes. With `finish_end` the output must end there.
SdkDecodeResult sdk_decode(Properties p, uint32_t dictionary_size,
                           std::span<const uint8_t> range_coded, std::size_t output_size,
                           bool finish_end);

} // namespace decode_test
