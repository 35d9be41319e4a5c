/*
 * Takes one header byte, moving count and cursor together so that both describe the bytes left.
 */
#include "boot/boot.h"
#include "boot/variables.h"
#include "platform/hardware.h"

extern "C" uint32_t payload_read_byte()
{
    loader_variables.payload_remaining -= 1;
    const uint32_t byte = *platform::pointer_from_word<const uint8_t>(loader_variables.payload_cursor);
    loader_variables.payload_cursor += 1;
    return byte;
}
