#pragma once

#include <stdint.h>

// Addresses that follow from the image's size, fixed by the link (layout/loader.ld.S). Only their
// addresses have a meaning.
extern "C" {
extern const uint8_t PAYLOAD_START[];        // first byte of the .lzma stream
extern const uint8_t PAYLOAD_END[];          // first byte behind it, the image's end
extern uint8_t BSS_START[];                  // the loader's eight variables
extern uint8_t BSS_END[];                    // bottom of the stack
extern uint8_t STACK_TOP[];
extern uint32_t probability_workspace[];     // the decoder's cells, from STACK_TOP upward
}
