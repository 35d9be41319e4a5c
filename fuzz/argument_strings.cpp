#include "fuzz/argument_strings.h"

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <string>

#include "platform/hardware.h"
#include "platform/host/machine.h"

namespace fuzz {

namespace {

constexpr std::size_t REGION_SIZE = 0x2000;

struct Placed {
    std::size_t offset; // the low byte of the address is the low byte of this offset
    std::string text;
};

// Offsets keep at least one whole poisoned 8-byte granule between one terminator and the next
// string, so that ASan sees a read past any terminator.
const Placed PLACED[ArgumentStrings::COUNT] = {
    {0x000, ""},
    {0x00A, "two\nlines"},
    {0x025, "%d%s"},
    {0x041, "A"},
    {0x0E9, "\xE9t\xE9"},
    {0x1020, std::string(300, 'L')},
    {0x1180, std::string(256, 'E')},
    {0x12FF, std::string(255, 'e')},
};

} // namespace

const ArgumentStrings& ArgumentStrings::get()
{
    static const ArgumentStrings strings;
    return strings;
}

ArgumentStrings::ArgumentStrings()
{
    auto* region = static_cast<char*>(platform::host::allocate_low(REGION_SIZE));
    ASAN_POISON_MEMORY_REGION(region, REGION_SIZE);
    for (std::size_t i = 0; i < COUNT; ++i) {
        char* s = region + PLACED[i].offset;
        const std::size_t bytes = PLACED[i].text.size() + 1;
        ASAN_UNPOISON_MEMORY_REGION(s, bytes);
        std::memcpy(s, PLACED[i].text.c_str(), bytes);
        words_[i] = platform::word_from_pointer(s);
    }
}

} // namespace fuzz
