/*
 * Wraps the SDK's one-call encoder and decoder in vectors and plain results. The range-coded data
 * carries no header, so the properties travel beside it: the encoder's are checked against those
 * asked for, and the decoder's are rebuilt in header form. A failed encoding throws, while a
 * failed decoding is reported in the result.
 */
#include "tests/support/lzma_sdk.h"
#include "tests/support/sdk_allocator.h"

#include <stdexcept>
#include <string>

#include "LzmaDec.h"
#include "LzmaEnc.h"

namespace decode_test {

namespace {

std::vector<uint8_t> properties_field(Properties p, uint32_t dictionary_size)
{
    // The SDK wants only the properties byte and the dictionary size, which open the header. The
    // size field is cut off, so the 0 given for it has no effect.
    const std::vector<uint8_t> header = lzma_file(p, dictionary_size, 0, {});
    return {header.begin(), header.begin() + LZMA_PROPS_SIZE};
}

} // namespace

std::vector<uint8_t> sdk_encode(std::span<const uint8_t> data, Properties p, bool end_marker)
{
    CLzmaEncProps props;
    // Must precede the settings below, since it resets every field.
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1u << 20;
    props.lc = static_cast<int>(p.lc);
    props.lp = static_cast<int>(p.lp);
    props.pb = static_cast<int>(p.pb);
    props.numThreads = 1;
    props.writeEndMark = end_marker ? 1 : 0;

    // Leaves room for data that grows when coded: 1000 bytes of input get 1000 + 500 + 1024 =
    // 2524.
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 1024);
    SizeT out_size = out.size();
    Byte encoded_props[LZMA_PROPS_SIZE];
    SizeT props_size = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(out.data(), &out_size, data.data(), data.size(), &props,
                                   encoded_props, &props_size, end_marker ? 1 : 0, nullptr,
                                   sdk_allocator(), sdk_allocator());
    if (result != SZ_OK)
        throw std::runtime_error("LzmaEncode failed: " + std::to_string(result));
    // Data coded with other properties could not be decoded with `p`.
    if (encoded_props[0] != properties_byte(p))
        throw std::runtime_error("LzmaEncode used other properties than " + to_string(p));
    out.resize(out_size);
    return out;
}

SdkDecodeResult sdk_decode(Properties p, uint32_t dictionary_size,
                           std::span<const uint8_t> range_coded, std::size_t output_size,
                           bool finish_end)
{
    const std::vector<uint8_t> props = properties_field(p, dictionary_size);
    SdkDecodeResult r;
    r.output.resize(output_size);
    // Both sizes go in as the room or data available and come back as the amounts produced and
    // used.
    SizeT out_size = output_size;
    SizeT in_size = range_coded.size();
    ELzmaStatus status;
    const SRes result =
        LzmaDecode(r.output.data(), &out_size, range_coded.data(), &in_size, props.data(),
                   LZMA_PROPS_SIZE, finish_end ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status,
                   sdk_allocator());
    r.ok = result == SZ_OK;
    r.data_error = result == SZ_ERROR_DATA;
    r.with_end_marker = status == LZMA_STATUS_FINISHED_WITH_MARK;
    r.finished_cleanly = r.ok && (status == LZMA_STATUS_FINISHED_WITH_MARK ||
                                  status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
    r.output.resize(out_size);
    r.input_used = in_size;
    return r;
}

} // namespace decode_test
