// bench_report FIGURES RESULTS.json: turns the figures that the benchmark's steps collected into
// RESULTS.json, with the figures per decoded byte and the ratios added, and prints them as a
// table. Exits with 1 if the loader's boot costs more than 1% over the floor on any payload.
#include "bench/error.h"
#include "bench/figure_tree.h"
#include "bench/report_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

// The loader's boot may cost at most this much over the decoder alone.
constexpr double MAX_LOADER_TO_FLOOR = 1.01;
// The image build's targets against the SDK's command-line encoder.
constexpr double MAX_IMAGE_TO_LZMA_ALONE_TIME = 0.8;

// Figures are stored as text, so rounding happens here: 1.23456 with 4 decimals becomes "1.2346".
// A result longer than 63 characters is cut to fit the buffer.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The spelling matters: the JSON writer emits true and false as such, and main compares a stored
// verdict with "false".
std::string boolean(bool value)
{
    return value ? "true" : "false";
}

// Adds the per-byte costs and the loader's comparison with the floor for the payload at prefix p.
// The caller must pass bytes greater than zero, as it is the divisor throughout.
void derive_boot(FigureTree& figures, const std::string& p, double bytes)
{
    // The three names left out are not instruction counts, so dividing them by the payload's size
    // would mean nothing. The results go to a sibling group, so the group being walked does not
    // grow.
    for (const std::string& name : figures.names(p + ".boot"))
        if (name != "stack_bytes" && name != "decoded_bytes" &&
            name != "emulated_instructions_per_second")
            if (const auto value = figures.number(p + ".boot." + name))
                figures.set(p + ".boot_per_decoded_byte." + name, fixed(*value / bytes, 4));
    if (const auto floor = figures.number(p + ".floor.total"))
        figures.set(p + ".floor_per_decoded_byte", fixed(*floor / bytes, 4));
    const auto boot = figures.number(p + ".boot.total");
    const auto floor = figures.number(p + ".floor.total");
    // With a boot of 1005000 and a floor of 1000000 this gives a difference of 5000, a ratio of
    // "1.00500" and the verdict true. If either total is missing, no verdict is set.
    if (boot && floor) {
        figures.set(p + ".loader_minus_floor", fixed(*boot - *floor, 0));
        figures.set(p + ".loader_to_floor", fixed(*boot / *floor, 5));
        // Compares the unrounded totals, not the five-decimal ratio stored above, so a boot just
        // over the limit cannot pass through rounding.
        figures.set(p + ".loader_within_one_percent", boolean(*boot <= MAX_LOADER_TO_FLOOR * *floor));
    }
}

struct Spread {
    double median;
    double min;
    double max;
};

// Takes the values by copy because it sorts them. An empty list gives nullopt, which also keeps
// the indexing below within bounds.
std::optional<Spread> spread_of(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With an even count the two middle values are averaged: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5,
    // while 1, 2, 4 gives 2.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Spread{median, values.front(), values.back()};
}

// Files the median at the path and the spread beside it as "min-max".
void set_spread(FigureTree& figures, const std::string& path, const std::optional<Spread>& spread,
                int decimals)
{
    // Without samples neither path is set, and the table then shows "-" for both.
    if (!spread)
        return;
    figures.set(path, fixed(spread->median, decimals));
    // The spread is a sibling name rather than a child of the path, since a name cannot be both a
    // value and a group.
    figures.set(path + "_spread", fixed(spread->min, decimals) + "-" + fixed(spread->max, decimals));
}

// The rounds of a timed command (<command>.rounds.<n>.wall_seconds and .cpu_seconds): their
// median and spread as <command>.seconds and <command>.cpu_seconds.
void derive_timing(FigureTree& figures, const std::string& command)
{
    const std::pair<const char*, const char*> names[] = {{"wall_seconds", "seconds"},
                                                         {"cpu_seconds", "cpu_seconds"}};
    for (const auto& [in_round, summary] : names) {
        std::vector<double> values;
        // A round that lacks this figure is left out, and the median is taken over the rounds that
        // remain.
        for (const std::string& round : figures.names(command + ".rounds"))
            if (const auto value = figures.number(command + ".rounds." + round + "." + in_round))
                values.push_back(*value);
        set_spread(figures, command + "." + summary, spread_of(values), 2);
    }
}

// Summarises the build commands of one payload, then compares the image build with the other
// encoders in time and in stream size.
void derive_build(FigureTree& figures, const std::string& p)
{
    const std::string b = p + ".build.";
    for (const char* command : {"image", "lzma_alone", "xz"})
        derive_timing(figures, b + command);
    // The commands took turns, so each round gives a ratio of its own.
    for (const char* name : {"wall_seconds", "cpu_seconds"}) {
        // The median is taken over the ratios, not as a ratio of medians: image times 8 and 9
        // against 10 and 12 give 0.8 and 0.75, so 0.775. Load that slows a whole round then
        // largely cancels out.
        std::vector<double> ratios;
        for (const std::string& round : figures.names(b + "image.rounds")) {
            const std::string r = ".rounds." + round + "." + name;
            const auto image = figures.number(b + "image" + r);
            const auto alone = figures.number(b + "lzma_alone" + r);
            // A round counts only if both commands have a time in it; a zero time is skipped
            // because it is the divisor.
            if (image && alone && *alone > 0)
                ratios.push_back(*image / *alone);
        }
        const std::optional<Spread> spread = spread_of(ratios);
        const bool wall = name[0] == 'w';
        set_spread(figures, b + (wall ? "image_to_lzma_alone_time" : "image_to_lzma_alone_cpu"),
                   spread, 3);
        // Only wall time has a target. The unrounded median is tested, so 0.8004 is stored as
        // "0.800" yet misses the target.
        if (wall && spread)
            figures.set(b + "time_target_met",
                        boolean(spread->median <= MAX_IMAGE_TO_LZMA_ALONE_TIME));
    }
    const auto image = figures.number(b + "image.stream_bytes");
    const auto alone = figures.number(b + "lzma_alone.stream_bytes");
    const auto xz = figures.number(b + "xz.stream_bytes");
    // Needs all three sizes. An image stream of 990 bytes against 1000 and 995 gives "-5" and a
    // met target; an equal size also meets it.
    if (image && alone && xz) {
        const double smaller = std::min(*alone, *xz);
        figures.set(b + "stream_minus_smaller", fixed(*image - smaller, 0));
        figures.set(b + "stream_target_met", boolean(*image <= smaller));
    }
}

void derive_options(FigureTree& figures)
{
    // Walks the payload names rather than the variant's own children, because a variant also holds
    // values such as text_bytes and flags that are not payloads.
    for (const std::string& v : figures.names("options"))
        for (const std::string& p : figures.names("payload")) {
            const auto bytes = figures.number("payload." + p + ".bytes");
            const std::string o = "options." + v + "." + p + ".";
            const auto floor = figures.number(o + "floor_total");
            const auto loader = figures.number(o + "loader_total");
            if (!bytes)
                continue;
            if (floor)
                figures.set(o + "floor_per_decoded_byte", fixed(*floor / *bytes, 4));
            if (loader)
                figures.set(o + "loader_per_decoded_byte", fixed(*loader / *bytes, 4));
            if (floor && loader)
                figures.set(o + "loader_to_floor", fixed(*loader / *floor, 5));
        }
}

void write_results(const FigureTree& figures, const std::string& path)
{
    // The temporary file sits beside the target, so the rename stays within one directory and
    // replaces the old results in one step.
    const std::string temporary = path + ".tmp";
    {
        // The enclosing block destroys the stream before the rename, so its buffer is flushed and
        // the file closed by then.
        std::ofstream out(temporary);
        figures.write_json(out);
        if (!out)
            throw BenchError(temporary + ": cannot be written");
    }
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_report FIGURES RESULTS.json\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw BenchError(std::string(argv[1]) + ": cannot be read");
        std::stringstream text;
        text << in.rdbuf();
        FigureTree figures = FigureTree::parse(text.str(), argv[1]);

        // Only remembers a failed limit, so the remaining payloads are still processed and the
        // results written before the program exits with 1.
        bool within = true;
        for (const std::string& p : figures.names("payload")) {
            const std::string prefix = "payload." + p;
            const auto bytes = figures.number(prefix + ".bytes");
            if (!bytes || *bytes <= 0)
                throw BenchError(prefix + ": no payload size");
            derive_boot(figures, prefix, *bytes);
            derive_build(figures, prefix);
            // An absent verdict does not equal "false", so a payload without boot or floor totals
            // leaves the outcome unchanged.
            if (figures.get(prefix + ".loader_within_one_percent") == "false")
                within = false;
        }
        // This command is timed once per run, not per payload, so its path lies outside the
        // payload group.
        derive_timing(figures, "run.make_image_one_byte");
        derive_options(figures);
        // Must follow the derive calls, as both the file and the table show the figures they add.
        write_results(figures, argv[2]);
        print_table(figures, stdout);
        std::printf("\nresults: %s\n", argv[2]);
        if (!within) {
            std::fprintf(stderr, "bench_report: the loader's boot costs more than %.0f%% over the "
                                 "floor\n", (MAX_LOADER_TO_FLOOR - 1) * 100);
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_report: %s\n", error.what());
        return 1;
    }
}
