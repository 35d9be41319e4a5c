// The parts of the boot sequence that stand alone on the host: the properties split, the header
// read, and the write-back's lines. The sequence itself runs on the emulated board.
#include <gtest/gtest.h>

#include <array>

#include "boot/boot.h"
#include "boot/header.h"
#include "boot/properties.h"
#include "boot/variables.h"
#include "boot/write_back.h"
#include "platform/hardware.h"
#include "platform/host/machine.h"

namespace {

using platform::host::Event;
using platform::host::Op;

TEST(SplitProperties, GivesLcLpPb)
{
    struct Case {
        uint32_t p, lc, lp, pb;
    };
    // A properties byte is (pb * 5 + lp) * 9 + lc. 44 and 45 lie on either side of a step in pb,
    // 0x5D is 2 * 45 + 3, 0x6D is 2 * 45 + 2 * 9 + 1, and 224 has all three fields at their
    // largest.
    for (Case c : {Case{0, 0, 0, 0}, Case{44, 8, 4, 0}, Case{45, 0, 0, 1}, Case{0x5D, 3, 0, 2},
                   Case{0x6D, 1, 2, 2}, Case{224, 8, 4, 4}}) {
        const LzmaProperties got = split_properties(c.p);
        EXPECT_EQ(got.lc, c.lc) << c.p;
        EXPECT_EQ(got.lp, c.lp) << c.p;
        EXPECT_EQ(got.pb, c.pb) << c.p;
    }
}

TEST(SplitProperties, AgreesWithDivisionForEveryValidByte)
{
    for (uint32_t p = 0; p < FIRST_INVALID_PROPERTIES; ++p) {
        const LzmaProperties got = split_properties(p);
        ASSERT_EQ(got.pb, p / 45) << p;
        ASSERT_EQ(got.lp, p % 45 / 9) << p;
        // 45 is a multiple of 9, so lc comes out without taking pb off first: 109 % 9 is 1.
        ASSERT_EQ(got.lc, p % 9) << p;
    }
}

// A stream header placed where a 32-bit cursor can reach it.
alignas(4) uint8_t header_bytes[16];

uint32_t read_header(const std::array<uint8_t, 13>& header)
{
    std::copy(header.begin(), header.end(), header_bytes);
    header_bytes[13] = 0xEE; // must not be taken
    // Clears what the previous case left, so that the check of lc below sees only what this read
    // stored.
    loader_variables = LoaderVariables{};
    loader_variables.payload_cursor = platform::word_from_pointer(header_bytes);
    loader_variables.payload_remaining = 100;
    return read_stream_header();
}

TEST(StreamHeader, TakesThirteenBytesAndTheSizesLowHalf)
{
    struct Case {
        const char* what;
        std::array<uint8_t, 13> header;
        uint32_t properties, kernel_size;
    };
    // The size is little-endian in bytes 5 to 12, and only bytes 5 to 8 count: 21 F5 F2 00 gives
    // 0x00F2F521, which is 15922465, and in the second case the 1 in byte 9 is dropped, leaving
    // 100.
    const Case cases[] = {
        {"this build's header", {0x6D, 0x00, 0x00, 0x80, 0x00, 0x21, 0xF5, 0xF2, 0, 0, 0, 0, 0}, 0x6D,
         15922465},
        {"size 2^32 + 100", {0x5D, 0, 0x10, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0}, 0x5D, 100},
        {"size all ones", {0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         0x5D, 0xFFFFFFFF},
        {"refused properties still give the size", {255, 1, 2, 3, 4, 0x78, 0x56, 0x34, 0x12, 9, 9, 9, 9},
         255, 0x12345678},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_header(c.header), c.properties) << c.what;
        EXPECT_EQ(loader_variables.kernel_size, c.kernel_size) << c.what;
        EXPECT_EQ(loader_variables.payload_cursor, platform::word_from_pointer(header_bytes + 13)) << c.what;
        EXPECT_EQ(loader_variables.payload_remaining, 100u - 13) << c.what;
        // The read leaves the decoder state alone: 0x5D would give lc 3 if the properties were
        // split here.
        EXPECT_EQ(loader_variables.lzma_decoder_state.lc, 0u) << c.what;
    }
}

TEST(PayloadReadByte, DecrementsWithoutTestingAndWidensUnsigned)
{
    // The top bit is set, so a sign-extending read would return 0xFFFFFFFF instead.
    header_bytes[0] = 0xFF;
    loader_variables.payload_cursor = platform::word_from_pointer(header_bytes);
    loader_variables.payload_remaining = 0;
    EXPECT_EQ(payload_read_byte(), 0xFFu);
    EXPECT_EQ(loader_variables.payload_remaining, 0xFFFFFFFFu);
    EXPECT_EQ(loader_variables.payload_cursor, platform::word_from_pointer(header_bytes + 1));
}

TEST(WriteBackKernel, CoversEveryLineDataBeforeInstruction)
{
    struct Case {
        uint32_t address, size, lines;
    };
    // The start within a line counts as well as the size: 32 bytes from 0x80060010 end at
    // 0x8006002F and touch two lines, while one byte at 0x8006001F stays in the first.
    for (Case c : {Case{0x80060000, 1, 1}, Case{0x80060000, 32, 1}, Case{0x80060000, 33, 2},
                   Case{0x80060000, 64, 2}, Case{0x80060000, 65, 3}, Case{0x80060010, 32, 2},
                   Case{0x8006001F, 1, 1}}) {
        // Drops the events of the previous case, as the whole list is compared.
        platform::host::reset();
        write_back_kernel(c.address, c.size);
        std::vector<Event> expected;
        const uint32_t first = c.address & ~31u;
        for (uint32_t i = 0; i < c.lines; ++i) {
            // Data goes first because an instruction fetch refills from memory, which must already
            // hold the new bytes.
            expected.push_back({Op::cache_d, first + 32 * i, 0});
            expected.push_back({Op::cache_i, first + 32 * i, 0});
        }
        EXPECT_EQ(platform::host::machine().events, expected) << c.address << " + " << c.size;
    }
}

TEST(WriteBackKernel, ThisBuildsKernelTakes497578Lines)
{
    platform::host::reset();
    write_back_kernel(0x80060000, 15922465);
    const auto& events = platform::host::machine().events;
    // 497577 lines hold 15922464 bytes, so the last byte needs a line of its own; each line gives
    // two events.
    ASSERT_EQ(events.size(), 2u * 497578);
    EXPECT_EQ(events.back().address, (0x80060000u + 15922465 - 1) & ~31u);
    for (const Event& e : events)
        ASSERT_TRUE(e.op == Op::cache_d || e.op == Op::cache_i);
}

} // namespace
