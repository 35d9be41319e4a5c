#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/host/machine.h"
#include "tests/console/uart_events.h"

using console_test::putc_events;
using platform::host::machine;
using platform::host::reset;

namespace {

// A readable page followed by an inaccessible one. A run placed so that it ends at the page
// boundary faults on any read past its end; the inaccessible page itself stands for a run that
// must not be read at all.
class GuardedRun {
public:
    GuardedRun()
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap");
        base_ = static_cast<char*>(p);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedRun() { munmap(base_, 2 * page_); }
    GuardedRun(const GuardedRun&) = delete;
    GuardedRun& operator=(const GuardedRun&) = delete;

    // Places `bytes` so that its last byte is the last readable one.
    const char* place(const std::string& bytes)
    {
        char* start = base_ + page_ - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }
    const char* unreadable() const { return base_ + page_; }

private:
    size_t page_ = 0;
    char* base_ = nullptr;
};

std::string bytes(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

struct Case {
    const char* name;
    std::string run;
    std::vector<uint32_t> words; // what uart_putc stores, in order
};

// Each byte goes out sign-extended to a word, a carriage return with zeros above after each line
// feed; with k and m busy reads, every one of them passes through both waits.
TEST(ConsoleWrite, SendsEachByteAndACarriageReturnAfterEachLineFeed)
{
    const std::vector<Case> cases = {
        {"single 0x41", "A", {0x41}},
        {"single line feed", "\n", {0x0A, 0x0D}},
        {"single 0x80", bytes({0x80}), {0xFFFFFF80}},
        {"single 0xFF", bytes({0xFF}), {0xFFFFFFFF}},
        {"single 0x7F", bytes({0x7F}), {0x7F}},
        {"0x8A is no line feed", bytes({0x8A}), {0xFFFFFF8A}},
        {"NUL inside a run", bytes({0x61, 0x00, 0x62}), {0x61, 0x00, 0x62}},
        {"two NULs", bytes({0x00, 0x00}), {0x00, 0x00}},
        {"two lines", bytes({0x78, 0x0A, 0x79, 0x0A}), {0x78, 0x0A, 0x0D, 0x79, 0x0A, 0x0D}},
        {"carriage return kept", bytes({0x0D, 0x0A}), {0x0D, 0x0A, 0x0D}},
        {"done!", "done!\n", {'d', 'o', 'n', 'e', '!', 0x0A, 0x0D}},
        {"NUL then line feed", bytes({0x00, 0x0A}), {0x00, 0x0A, 0x0D}},
    };
    struct Busy {
        unsigned k, m;
    };
    GuardedRun guard;
    for (const Case& c : cases) {
        for (Busy b : {Busy{0, 0}, Busy{2, 3}}) {
            reset(b.k, b.m);
            console_write(guard.place(c.run), static_cast<int32_t>(c.run.size()));
            EXPECT_EQ(machine().events, putc_events(c.words, b.k, b.m))
                << c.name << ", k " << b.k << ", m " << b.m;
        }
    }
}

// All 256 byte values in one run: the word's upper 24 bits copy bit 7, and only 0x0A gets a
// carriage return.
TEST(ConsoleWrite, WidensEveryByteValueWithItsSign)
{
    std::string run;
    std::vector<uint32_t> words;
    for (unsigned v = 0; v < 256; ++v) {
        run.push_back(static_cast<char>(v));
        words.push_back(v < 0x80 ? v : 0xFFFFFF00u | v);
        if (v == 0x0A)
            words.push_back(0x0D);
    }
    GuardedRun guard;
    reset();
    console_write(guard.place(run), 256);
    EXPECT_EQ(machine().events, putc_events(words, 0, 0));
}

TEST(ConsoleWrite, WritesNothingForAOneByteNul)
{
    GuardedRun guard;
    reset(1, 1);
    console_write(guard.place(std::string(1, '\0')), 1);
    EXPECT_TRUE(machine().events.empty());
}

// A count of 0 or less reads no byte of the run (the run is unreadable here) and touches no UART.
TEST(ConsoleWrite, WritesNothingAndReadsNothingForACountOfZeroOrLess)
{
    GuardedRun guard;
    for (int32_t count : {0, -1, -2, INT32_MIN, INT32_MIN + 1}) {
        reset();
        console_write(guard.unreadable(), count);
        EXPECT_TRUE(machine().events.empty()) << "count " << count;
    }
}

// Only `count` bytes are read: the byte after them would fault.
TEST(ConsoleWrite, ReadsNoBytePastTheRun)
{
    GuardedRun guard;
    const char* run = guard.place("xy\n");
    reset();
    console_write(run, 3);
    EXPECT_EQ(machine().uart.line, "xy\n\r");
    reset();
    console_write(guard.place("z"), 1);
    EXPECT_EQ(machine().uart.line, "z");
}

// Framing depends only on the byte just sent, never on an earlier call.
TEST(ConsoleWrite, KeepsNothingBetweenCalls)
{
    reset();
    console_write("a\n", 2);
    console_write("\rb", 2);
    EXPECT_EQ(machine().uart.line, "a\n\r\rb");
}

} // namespace
