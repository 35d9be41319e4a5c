// The allocator that the LZMA SDK's encoder and decoder take: the C heap.
#pragma once

#include "Types.h"

namespace decode_test {

ISzAlloc* sdk_allocator();

} // namespace decode_test
