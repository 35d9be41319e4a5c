#include "bench/report_table.h"

#include <string>
#include <vector>

namespace bench {
namespace {

constexpr int LABEL_WIDTH = 46;
constexpr int COLUMN_WIDTH = 18;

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

    void options()
    {
        const std::vector<std::string> variants = figures_.names("options");
        if (variants.empty())
            return;
        std::fprintf(out_, "\nThe decoder's compile options (LzmaDec.c; instructions per decoded byte)\n");
        std::fprintf(out_, "  %-26s%12s", "variant", ".text bytes");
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
                const std::string cell = (floor ? *floor : "-") + " / " + (loader ? *loader : "-");
                std::fprintf(out_, "  %20s", cell.c_str());
            }
            std::fputc('\n', out_);
        }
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
    table.row("loader / floor (at most 1.01)", "loader_to_floor");
    table.row("within 1%", "loader_within_one_percent");

    table.heading("Image build (wall seconds; stream bytes)");
    table.row("make image: seconds", "build.image.seconds");
    table.row("make image: stream", "build.image.stream_bytes");
    table.row("lzma_alone -lc1 -lp2 -pb2 -d23: seconds", "build.lzma_alone.seconds");
    table.row("lzma_alone: stream", "build.lzma_alone.stream_bytes");
    table.row("xz --format=lzma preset=9e: seconds", "build.xz.seconds");
    table.row("xz: stream", "build.xz.stream_bytes");
    table.row("make image / lzma_alone time (target 0.8)", "build.image_to_lzma_alone_time");
    table.row("time target met", "build.time_target_met");
    table.row("stream minus the smaller of the two", "build.stream_minus_smaller");
    table.row("stream target met", "build.stream_target_met");
    if (const auto fixed = figures.get("run.make_image_one_byte_seconds"))
        std::fprintf(out, "  (make image of a 1-byte kernel, the part that does not depend on the "
                          "kernel: %s s)\n", fixed->c_str());

    table.options();
}

} // namespace bench
