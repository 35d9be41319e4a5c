// The floor of the boot's cost: the SDK's one-call decoder on the stream linked into the program,
// output at the kernel's load address, cells from a region of our own, and nothing else around
// it. The record at floor_result tells the host what happened.
#include <LzmaDec.h>
#include <stdint.h>

#include "layout/constants.h"

extern "C" {
extern const uint8_t floor_stream[];
extern const uint8_t floor_stream_end[];
extern uint8_t floor_heap[];
extern uint8_t floor_heap_end[];

struct FloorResult {
    uint32_t finished; // FLOOR_FINISHED once the decoder has returned
    int32_t result;    // the SDK's SRes
    uint32_t status;   // the SDK's ELzmaStatus
    uint32_t decoded;  // bytes written
    uint32_t consumed; // range-coded bytes taken
};

FloorResult floor_result __attribute__((section(".bss.floor_result")));
uint8_t* floor_heap_next __attribute__((section(".bss.floor_heap_next")));

void floor_main();
}

namespace {

constexpr uint32_t FLOOR_FINISHED = 0x464c4f52;
constexpr uint32_t HEADER_SIZE = LZMA_PROPS_SIZE + 8;

// The decoder asks for its cells once; a bump allocator over a fixed region serves it.
void* floor_alloc(void*, size_t size)
{
    size = (size + 7) & ~size_t{7};
    if (size > static_cast<size_t>(floor_heap_end - floor_heap_next))
        return nullptr;
    void* block = floor_heap_next;
    floor_heap_next += size;
    return block;
}

void floor_free(void*, void*) {}

} // namespace

void floor_main()
{
    floor_heap_next = floor_heap;
    ISzAlloc allocator = {floor_alloc, floor_free};

    const uint8_t* header = floor_stream;
    SizeT decoded = uint32_t{header[5]} | uint32_t{header[6]} << 8 | uint32_t{header[7]} << 16 |
                    uint32_t{header[8]} << 24;
    SizeT consumed = static_cast<SizeT>(floor_stream_end - floor_stream) - HEADER_SIZE;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDecode(reinterpret_cast<Byte*>(LOAD_ADDRESS), &decoded,
                                   header + HEADER_SIZE, &consumed, header, LZMA_PROPS_SIZE,
                                   LZMA_FINISH_ANY, &status, &allocator);

    floor_result.result = result;
    floor_result.status = status;
    floor_result.decoded = decoded;
    floor_result.consumed = consumed;
    floor_result.finished = FLOOR_FINISHED;
}
