/*
 * Gives the SDK malloc and free through one shared table, ignoring the allocator pointer it passes
 * back.
 */
#include "tests/support/sdk_allocator.h"

#include <cstdlib>

namespace decode_test {
namespace {

void* sdk_alloc(void*, size_t size)
{
    return std::malloc(size);
}

void sdk_free(void*, void* address)
{
    std::free(address);
}

ISzAlloc allocator = {sdk_alloc, sdk_free};

} // namespace

ISzAlloc* sdk_allocator()
{
    return &allocator;
}

} // namespace decode_test
