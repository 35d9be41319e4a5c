// Damaged streams booted on the board: bit flips, byte changes, truncations, insertions and
// deletions of a real stream, in its header and in its range-coded data. Each boot must end in
// the hand-off, the refusal halt or the data-error halt with that road's text, agree with the
// same decoding step run on the host, write nothing outside the kernel's range, the variables,
// the stack and the cells, leave the image untouched, read nothing past the stream's end, and
// stay within an instruction bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "boot/decode.h"
#include "boot/properties.h"
#include "loader_image.h"
#include "platform/hardware.h"
#include "platform/host/machine.h"

namespace {

enum class Road { hand_off, refusal, data_error };

const char* road_name(Road r)
{
    switch (r) {
    case Road::hand_off: return "hand-off";
    case Road::refusal: return "refusal";
    case Road::data_error: return "data error";
    }
    return "?";
}

struct Header {
    uint32_t properties, kernel_size;
};

Header header_of(const std::vector<uint8_t>& stream)
{
    return {stream[0], uint32_t{stream[5]} | uint32_t{stream[6]} << 8 | uint32_t{stream[7]} << 16 |
                           uint32_t{stream[8]} << 24};
}

// What the loader must do with `stream` when its image is loaded at LOAD_ADDRESS with `initial`
// there: the road, and the kernel range afterwards (decoded by the same decoding step on the host).
Road predict(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& initial,
             std::vector<uint8_t>& kernel)
{
    const Header h = header_of(stream);
    if (h.properties >= FIRST_INVALID_PROPERTIES)
        return Road::refusal;
    const LzmaProperties p = split_properties(h.properties);
    const uint32_t cells = probability_cell_count(p.lc, p.lp);
    auto* cell_memory = static_cast<uint32_t*>(platform::host::allocate_low(4 * cells));
    LzmaDecoderState state{p.lc, p.lp, p.pb, platform::word_from_pointer(cell_memory)};
    kernel.assign(h.kernel_size, 0);
    std::copy_n(initial.begin(), std::min<std::size_t>(initial.size(), kernel.size()), kernel.begin());
    const DecodeOutcome outcome = decode_payload(&state, stream.data() + 13,
                                                 static_cast<uint32_t>(stream.size() - 13),
                                                 kernel.data(), h.kernel_size);
    platform::host::free_low(cell_memory, 4 * cells);
    return outcome == DecodeOutcome::success ? Road::hand_off : Road::data_error;
}

struct Mutation {
    std::string what;
    std::vector<uint8_t> stream;
};

std::vector<Mutation> mutations(const std::vector<uint8_t>& original)
{
    std::mt19937 random(20261226);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Half the changes fall in the header (and the first bytes of the coded data), half anywhere.
    auto position = [&](int i, std::size_t size) { return i % 2 == 0 ? below(std::min<std::size_t>(size, 24)) : below(size); };
    std::vector<Mutation> out;
    for (int i = 0; i < 150; ++i) {
        Mutation m{"", original};
        const std::size_t at = position(i, m.stream.size());
        const int bit = static_cast<int>(below(8));
        m.stream[at] ^= static_cast<uint8_t>(1 << bit);
        m.what = "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped";
        out.push_back(m);
    }
    for (int i = 0; i < 150; ++i) {
        Mutation m{"", original};
        const std::size_t at = position(i, m.stream.size());
        m.stream[at] = static_cast<uint8_t>(m.stream[at] + 1 + below(255));
        m.what = "byte " + std::to_string(at) + " changed to " + std::to_string(m.stream[at]);
        out.push_back(m);
    }
    for (int i = 0; i < 30; ++i) {
        Mutation m{"", original};
        m.stream[0] = static_cast<uint8_t>(i < 10 ? 225 + below(31) : below(225));
        m.what = "properties byte set to " + std::to_string(m.stream[0]);
        out.push_back(m);
    }
    for (int i = 0; i < 70; ++i) {
        // At least the 13-byte header: shorter streams are refused by the build.
        const std::size_t length = 13 + below(original.size() - 13);
        out.push_back({"truncated to " + std::to_string(length) + " bytes",
                       {original.begin(), original.begin() + length}});
    }
    for (int i = 0; i < 70; ++i) {
        Mutation m{"", original};
        const std::size_t at = position(i, m.stream.size());
        const std::size_t count = 1 + below(8);
        for (std::size_t k = 0; k < count; ++k)
            m.stream.insert(m.stream.begin() + at, static_cast<uint8_t>(random()));
        m.what = std::to_string(count) + " bytes inserted at " + std::to_string(at);
        out.push_back(m);
    }
    for (int i = 0; i < 70; ++i) {
        Mutation m{"", original};
        const std::size_t at = position(i, m.stream.size() - 8);
        const std::size_t count = 1 + below(8);
        m.stream.erase(m.stream.begin() + at, m.stream.begin() + at + count);
        m.what = std::to_string(count) + " bytes deleted at " + std::to_string(at);
        out.push_back(m);
    }
    return out;
}

struct Verdict {
    bool booted = false;
    Road road = Road::data_error;
    ::testing::AssertionResult ok = ::testing::AssertionSuccess();
};

// Boots one mutation of `stream`, the stream of `original`; a mutation of another length is
// linked anew, in a folder of the worker's own.
Verdict boot_mutation(const Mutation& m, const std::vector<uint8_t>& stream, const LoaderImage& original,
                      const ScratchDir& dir, const std::string& worker)
{
    Verdict v;
    const Header h = header_of(m.stream);
    if (h.properties < FIRST_INVALID_PROPERTIES && (h.kernel_size == 0 || h.kernel_size > MAX_KERNEL_SIZE))
        return v; // a size the loader cannot decode: the build warns, the loader tests no limit
    v.booted = true;
    const bool same_length = m.stream.size() == stream.size();
    const LoaderImage image = same_length
        ? original
        : build_loader("--stream", dir.write(worker + ".lzma", m.stream), dir.path(worker));

    board::BoardConfig config = board_config(image);
    config.instruction_limit = 400'000'000;
    std::vector<board::AddressRange> allowed = {{RUN_ADDRESS, image.bss_start}, // start-up's copy
                                                {image.bss_start, image.stack_top}};
    if (h.properties < FIRST_INVALID_PROPERTIES) {
        const LzmaProperties p = split_properties(h.properties);
        allowed.push_back({LOAD_ADDRESS, LOAD_ADDRESS + h.kernel_size});
        allowed.push_back({image.stack_top, image.stack_top + 4 * probability_cell_count(p.lc, p.lp)});
    }
    config.allowed_writes = allowed;
    if (image.bss_start > image.payload_end)
        config.forbidden_reads = {{image.payload_end, image.bss_start}};
    board::Board board(config);
    board.load_elf(image.build.elf);
    std::vector<uint8_t> raw = image.raw;
    std::copy(m.stream.begin(), m.stream.end(), raw.begin() + (image.payload_start - RUN_ADDRESS));
    if (same_length) // the same layout: only the stream's bytes differ
        board.write_ram(LOAD_ADDRESS, raw);
    const board::RunResult r = board.run();

    std::vector<uint8_t> expected_kernel;
    v.road = predict(m.stream, raw, expected_kernel);
    const std::string& text = v.road == Road::hand_off ? SUCCESS_TEXT
                              : v.road == Road::refusal ? REFUSAL_TEXT
                                                        : DATA_ERROR_TEXT;
    const board::Outcome outcome = v.road == Road::hand_off ? board::Outcome::hand_off : board::Outcome::halt;
    if (r.outcome != outcome)
        v.ok = ::testing::AssertionFailure() << "ended in " << board::outcome_name(r.outcome)
                                             << (r.fault ? ": " + r.fault->what : "") << ", expected "
                                             << road_name(v.road);
    else if (r.console != text)
        v.ok = ::testing::AssertionFailure() << "console: " << r.console;
    else if (r.fence_violation_count != 0)
        v.ok = ::testing::AssertionFailure() << r.fence_violation_count << " accesses outside the fences, first "
                                             << (r.fence_violations[0].write ? "a write" : "a read") << " at 0x"
                                             << std::hex << r.fence_violations[0].address;
    else if (board.read_ram(RUN_ADDRESS, static_cast<uint32_t>(raw.size())) != raw)
        v.ok = ::testing::AssertionFailure() << "the image at RUN_ADDRESS changed";
    else if (v.road != Road::refusal &&
             board.read_ram(LOAD_ADDRESS, static_cast<uint32_t>(expected_kernel.size())) != expected_kernel)
        v.ok = ::testing::AssertionFailure() << "the kernel range differs from the host's decoding";
    return v;
}

TEST(DamagedStreams, EveryMutationTakesOneOfTheThreeRoads)
{
    ScratchDir dir;
    // A real stream: the first 8 KiB of the cross toolchain's dynamic linker, compressed by the
    // image build, without the ELF magic number that the build refuses in a kernel.
    std::vector<uint8_t> kernel = read_bytes("/usr/mips-linux-gnu/lib/ld.so.1");
    kernel.resize(8192);
    std::fill_n(kernel.begin(), 4, 0);
    const LoaderImage original = build_loader("--kernel", dir.write("kernel.bin", kernel), dir.path("original"));
    const std::vector<uint8_t> stream = original.stream();

    // Each mutation boots on a board of its own; they run side by side.
    const std::vector<Mutation> all = mutations(stream);
    std::vector<Verdict> verdicts(all.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back([&, w] {
            for (std::size_t i; (i = next++) < all.size();)
                verdicts[i] = boot_mutation(all[i], stream, original, dir, "w" + std::to_string(w));
        });
    for (std::thread& t : workers)
        t.join();

    std::map<Road, int> tally;
    int outside_limits = 0, broken = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Verdict& v = verdicts[i];
        if (!v.booted) {
            ++outside_limits;
        } else if (!v.ok) {
            ++broken;
            const std::string keep = dir.path("broken-" + std::to_string(i) + ".lzma");
            std::ofstream(keep, std::ios::binary)
                .write(reinterpret_cast<const char*>(all[i].stream.data()),
                       static_cast<std::streamsize>(all[i].stream.size()));
            ADD_FAILURE() << all[i].what << ": " << v.ok.message() << " (kept as " << keep << ")";
        } else {
            ++tally[v.road];
        }
    }
    std::printf("damaged streams: %d booted: %d hand-off, %d refusal, %d data error; %d with a size "
                "outside the limits not booted; %d broke something\n",
                tally[Road::hand_off] + tally[Road::refusal] + tally[Road::data_error] + broken,
                tally[Road::hand_off], tally[Road::refusal], tally[Road::data_error], outside_limits, broken);
    EXPECT_GE(tally[Road::hand_off] + tally[Road::refusal] + tally[Road::data_error], 400);
    EXPECT_GT(tally[Road::refusal], 0);
    EXPECT_GT(tally[Road::data_error], 0);
    EXPECT_GT(tally[Road::hand_off], 0);
}

} // namespace
