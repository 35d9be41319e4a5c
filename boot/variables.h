#pragma once

#include <stdint.h>

// The decoder's view of the stream's properties and of its probability cells.
struct LzmaDecoderState {
    uint32_t lc;    // literal context bits, 0 to 8
    uint32_t lp;    // literal position bits, 0 to 4
    uint32_t pb;    // position bits, 0 to 4
    uint32_t probs; // address of probability_workspace
};

// The loader's eight variables, in the order in which they lie from BSS_START. One record, so
// the order holds by construction; the link places it and startup clears it.
struct LoaderVariables {
    uint32_t payload_remaining;           // stream bytes not yet taken by payload_read_byte
    uint32_t payload_cursor;              // address of the next stream byte
    LzmaDecoderState lzma_decoder_state;
    uint32_t kernel_size;                 // low half of the header's decoded size
    uint32_t kernel_load_address;         // where the kernel is written back and entered
};

static_assert(sizeof(LoaderVariables) == 32, "eight 32-bit words");
static_assert(__builtin_offsetof(LoaderVariables, payload_remaining) == 0);
static_assert(__builtin_offsetof(LoaderVariables, payload_cursor) == 4);
static_assert(__builtin_offsetof(LoaderVariables, lzma_decoder_state) == 8);
static_assert(__builtin_offsetof(LoaderVariables, kernel_size) == 24);
static_assert(__builtin_offsetof(LoaderVariables, kernel_load_address) == 28);

extern "C" LoaderVariables loader_variables;
