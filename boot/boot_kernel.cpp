/*
 * Runs the boot from banner to kernel entry, keeping its state in the shared loader_variables
 * record. The payload cursor and count must be set before read_stream_header, which takes 13 bytes
 * through them; what they then describe is the range-coded data for decode_payload. Bad properties
 * or a data error end in a halt; otherwise the decoded kernel is written back and entered.
 */
#include "boot/boot.h"

#include "boot/decode.h"
#include "boot/header.h"
#include "boot/messages.h"
#include "boot/properties.h"
#include "boot/variables.h"
#include "boot/write_back.h"
#include "console/printf.h"
#include "layout/constants.h"
#include "layout/layout.h"
#include "platform/hardware.h"

namespace {

[[noreturn]] void halt_with(const char* message)
{
    console_printf(message);
    console_printf(message_halted);
    platform::halt();
}

} // namespace

extern "C" void boot_kernel(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3)
{
    // Kept untouched for the kernel: the boot firmware's words are not the loader's to read.
    const uint32_t entry_words[4] = {a0, a1, a2, a3};
    LoaderVariables& v = loader_variables;

    console_printf(message_banner);
    console_printf(message_banner_second);

    v.kernel_load_address = LOAD_ADDRESS;
    v.payload_cursor = platform::word_from_pointer(PAYLOAD_START);
    v.payload_remaining = static_cast<uint32_t>(PAYLOAD_END - PAYLOAD_START);

    const uint32_t properties = read_stream_header();
    if (properties >= FIRST_INVALID_PROPERTIES)
        halt_with(message_bad_properties);
    // The test above keeps pb at 4 or less: 93 splits into pb 2, lp 0, lc 3, while 225 would give
    // pb 5.
    const LzmaProperties split = split_properties(properties);
    v.lzma_decoder_state.lc = split.lc;
    v.lzma_decoder_state.lp = split.lp;
    v.lzma_decoder_state.pb = split.pb;

    console_printf(message_decompressing);
    v.lzma_decoder_state.probs = platform::word_from_pointer(probability_workspace);

    // An end marker may end decoding with success before kernel_size bytes are written; the
    // write-back below covers kernel_size bytes all the same.
    const DecodeOutcome outcome = decode_payload(
        &v.lzma_decoder_state, platform::pointer_from_word<const uint8_t>(v.payload_cursor),
        v.payload_remaining, platform::pointer_from_word<uint8_t>(LOAD_ADDRESS), v.kernel_size);
    if (outcome != DecodeOutcome::success) {
        console_printf(message_failed);
        halt_with(message_data_error);
    }
    console_printf(message_done);

    // The kernel was written through the data cache; it must reach memory, and no stale
    // instruction line may remain, before it runs.
    write_back_kernel(v.kernel_load_address, v.kernel_size);

    console_printf(message_starting, v.kernel_load_address);
    platform::enter_kernel(v.kernel_load_address, platform::word_from_pointer(STACK_TOP) - STACK_RESERVE,
                           entry_words);
}
