// The decoding step, driven through the LZMA SDK's dictionary interface with the output range as
// the dictionary and the loader's own cells. The SDK alone would test more than the loader does
// (a first input byte other than 0, distances against the header's dictionary size, a range code
// of 0 after the end marker); the set-up below leaves none of those tests in force.
#include "boot/decode.h"

#include <LzmaDec.h>

#include "platform/hardware.h"
#include "platform/read_byte.h"

static_assert(sizeof(CLzmaProb) == 4, "the SDK must be built with 32-bit cells (_LZMA_PROB32)");

namespace {

constexpr uint32_t RANGE_INIT_SIZE = 5;
constexpr uint32_t INITIAL_PROBABILITY = 1024;
// The SDK's remainLen once it has decoded the end marker (its kMatchSpecLenStart).
constexpr unsigned END_MARKER_SEEN = 274;

DecodeOutcome outcome_of(SRes result, ELzmaStatus status, const CLzmaDec& decoder)
{
    // Needing more input is how the SDK reports that a byte was needed and none remained, within
    // a symbol or for the normalisation after it.
    if (result == SZ_OK)
        return status == LZMA_STATUS_NEEDS_MORE_INPUT ? DecodeOutcome::data_error
                                                      : DecodeOutcome::success;
    // After the end marker the SDK insists on a range code of 0; the loader does not.
    if (result == SZ_ERROR_DATA && decoder.remainLen == END_MARKER_SEEN)
        return DecodeOutcome::success;
    return DecodeOutcome::data_error;
}

} // namespace

extern "C" DecodeOutcome decode_payload(const LzmaDecoderState* state, const uint8_t* input,
                                        uint32_t input_size, uint8_t* output, uint32_t output_size)
{
    CLzmaDec decoder;
    decoder.prop.lc = state->lc;
    decoder.prop.lp = state->lp;
    decoder.prop.pb = state->pb;
    // With the largest dictionary the SDK never switches to checking distances against a
    // dictionary size: they are checked against the position alone, as the header's field is
    // never given to the decoder.
    decoder.prop.dicSize = 0xFFFFFFFF;
    decoder.probs = platform::pointer_from_word<CLzmaProb>(state->probs);
    decoder.dic = output;
    decoder.dicBufSize = output_size;
    LzmaDec_Init(&decoder);

    // The cells are set before the first input byte is looked at, whatever the input holds.
    const uint32_t cell_count = probability_cell_count(state->lc, state->lp);
    for (uint32_t i = 0; i < cell_count; ++i)
        decoder.probs[i] = INITIAL_PROBABILITY;
    decoder.reps[0] = decoder.reps[1] = decoder.reps[2] = decoder.reps[3] = 1;
    decoder.state = 0;
    decoder.needInitState = 0; // or the SDK would set the cells again

    // The range decoder is started here rather than by the SDK, which refuses a first byte other
    // than 0; that byte is shifted out of the code and has no effect. Each byte is read only once
    // its test has passed, and alone, so that a short input is never read beyond its end.
    decoder.range = 0xFFFFFFFF;
    decoder.code = 0;
    for (uint32_t i = 0; i < RANGE_INIT_SIZE; ++i) {
        if (i == input_size)
            return DecodeOutcome::data_error;
        decoder.code = (decoder.code << 8) | platform::read_byte(input + i);
    }
    decoder.needFlush = 0;

    // Finishing anywhere: reaching output_size ends decoding whatever the stream holds next, so
    // an end marker there is never decoded and the rest of a match is dropped.
    SizeT input_length = input_size - RANGE_INIT_SIZE;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToDic(&decoder, output_size, input + RANGE_INIT_SIZE,
                                            &input_length, LZMA_FINISH_ANY, &status);
    return outcome_of(result, status, decoder);
}
