/*
 * Lays the collected figures out as fixed-width text, with one column per payload. A Table reads
 * the payload names once when it is built, and headings and rows walk that same list, which keeps
 * the columns aligned. Lines appear in the order of the calls, since each call writes straight to
 * the stream. Nothing is calculated here: values are printed as the text the tree holds, so their
 * rounding is decided where they are set.
 */
#include "bench/report_table.h"

#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

// Shared by headings and rows: a row spends 2 of the 46 characters on its indent and pads the
// label to 44, so its values start where the heading's do. Widths are minimums, so a longer label
// pushes its row to the right instead of being cut.
constexpr int LABEL_WIDTH = 46;
constexpr int COLUMN_WIDTH = 18;

// Holds the tree by reference, so the tree must outlive the table. The payload names are a copy
// taken at construction; payloads added later get no column.
class Table {
public:
    Table(const FigureTree& figures, std::FILE* out)
        : figures_(figures), out_(out), payloads_(figures.names("payload"))
    {
    }

    void heading(const std::string& title)
    {
        std::fprintf(out_, "\n%-*s", LABEL_WIDTH, title.c_str());
        for (const std::string& p : payloads_)
            std::fprintf(out_, "%*s", COLUMN_WIDTH, p.c_str());
        std::fputc('\n', out_);
    }

    // One row: the figure at payload.<p>.<path> for every payload.
    void row(const std::string& label, const std::string& path)
    {
        std::fprintf(out_, "  %-*s", LABEL_WIDTH - 2, label.c_str());
        for (const std::string& p : payloads_) {
            const auto value = figures_.get("payload." + p + "." + path);
            std::fprintf(out_, "%*s", COLUMN_WIDTH, value ? value->c_str() : "-");
        }
        std::fputc('\n', out_);
    }

    // Uses a layout of its own, because here the rows are variants and each payload's cell holds
    // two figures. Prints nothing if no variants were collected.
    void options()
    {
        const std::vector<std::string> variants = figures_.names("options");
        if (variants.empty())
            return;
        std::fprintf(out_, "\nThe decoder's compile options (LzmaDec.c; instructions per decoded byte)\n");
        std::fprintf(out_, "  %-26s%12s", "variant", ".text bytes");
        // Each payload takes 22 characters, two spaces and a field of 20, and the cells below must
        // use the same format to stay under their names.
        for (const std::string& p : payloads_)
            std::fprintf(out_, "  %20s", (p + " floor/loader").c_str());
        std::fputc('\n', out_);
        for (const std::string& v : variants) {
            const std::string o = "options." + v + ".";
            const auto text = figures_.get(o + "text_bytes");
            std::fprintf(out_, "  %-26s%12s", v.c_str(), text ? text->c_str() : "-");
            for (const std::string& p : payloads_) {
                const auto floor = figures_.get(o + p + ".floor_per_decoded_byte");
                const auto loader = figures_.get(o + p + ".loader_per_decoded_byte");
                // Either half can be missing on its own, giving for example "12.3456 / -".
                const std::string cell = (floor ? *floor : "-") + " / " + (loader ? *loader : "-");
                std::fprintf(out_, "  %20s", cell.c_str());
            }
            std::fputc('\n', out_);
        }
        // Flags can be of any length, so they follow the table as a list instead of taking a
        // column.
        for (const std::string& v : variants)
            if (const auto flags = figures_.get("options." + v + ".flags"))
                std::fprintf(out_, "    %s: %s\n", v.c_str(), flags->c_str());
    }

private:
    const FigureTree& figures_;
    std::FILE* out_;
    std::vector<std::string> payloads_;
};

} // namespace

void print_table(const FigureTree& figures, std::FILE* out)
{
    Table table(figures, out);
    table.heading("Payload");
    table.row("decoded bytes", "bytes");
    table.row("stream bytes (make image)", "build.image.stream_bytes");

    table.heading("Boot on the emulated board (instructions)");
    table.row("entry to hand-off", "boot.total");
    table.row("  per decoded byte", "boot_per_decoded_byte.total");
    // This phase and the next three add up to the entry to hand-off row. If the later phases start
    // after 100, 150 and 900 of 1000 instructions, the rows show 100, 50, 750 and 100. bench_boot
    // prints the last three only with --split; without it they show "-".
    table.row("start-up: copy, cache maintenance", "boot.startup");
    table.row("banner, header, first messages", "boot.before_decoding");
    table.row("decoding, with \"done!\"", "boot.decoding");
    table.row("write-back, last message, jump", "boot.after_decoding");
    table.row("stack used (bytes below the first sp)", "boot.stack_bytes");
    table.row("board speed (instructions per wall second)", "boot.emulated_instructions_per_second");

    table.heading("Floor: LzmaDecode alone (instructions)");
    table.row("call to return", "floor.total");
    table.row("  per decoded byte", "floor_per_decoded_byte");
    table.row("stack used (bytes below the first sp)", "floor.stack_bytes");
    table.row("loader minus floor", "loader_minus_floor");
    // The limit in this label is plain text; the one applied is MAX_LOADER_TO_FLOOR in report.cpp,
    // so the two must be changed together. The same holds for the 0.8 below and
    // MAX_IMAGE_TO_LZMA_ALONE_TIME.
    table.row("loader / floor (at most 1.01)", "loader_to_floor");
    table.row("within 1%", "loader_within_one_percent");

    const auto rounds = figures.get("run.build_rounds");
    table.heading("Image build (seconds: median of " + (rounds ? *rounds : "-") + " rounds)");
    // The second string of each pair is the command's key under "build." and must match the names
    // derive_build uses, or its rows show only "-".
    const std::pair<const char*, const char*> commands[] = {
        {"make image", "image"},
        {"lzma_alone -lc1 -lp2 -pb2 -d23", "lzma_alone"},
        {"xz --format=lzma preset=9e", "xz"},
    };
    for (const auto& [label, name] : commands) {
        const std::string path = std::string("build.") + name;
        table.row(std::string(label) + ": wall seconds", path + ".seconds");
        table.row("  min-max", path + ".seconds_spread");
        table.row("  CPU seconds (user+sys)", path + ".cpu_seconds");
        table.row("  stream bytes", path + ".stream_bytes");
    }
    table.row("make image / lzma_alone, wall (target 0.8)", "build.image_to_lzma_alone_time");
    table.row("  min-max over the rounds", "build.image_to_lzma_alone_time_spread");
    table.row("make image / lzma_alone, CPU", "build.image_to_lzma_alone_cpu");
    // The exit status of bench_report follows the loader's one percent limit, not this target.
    table.row("time target met (median; decides nothing)", "build.time_target_met");
    table.row("stream minus the smaller of the two", "build.stream_minus_smaller");
    table.row("stream target met", "build.stream_target_met");
    // These figures belong to the whole run, so row(), which looks under each payload, cannot
    // print them.
    const auto fixed = figures.get("run.make_image_one_byte.seconds");
    const auto fixed_spread = figures.get("run.make_image_one_byte.seconds_spread");
    if (fixed && fixed_spread)
        std::fprintf(out, "  (make image of a 1-byte kernel, the part that does not depend on the "
                          "kernel: %s s, %s)\n", fixed->c_str(), fixed_spread->c_str());
    std::fprintf(out, "  (the three commands take turns, ABC ABC ABC; the ratios are taken round by round)\n");

    table.options();
}

} // namespace bench
