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
#include <sstream>
#include <string>

namespace {

using namespace bench;

// The loader's boot may cost at most this much over the decoder alone.
constexpr double MAX_LOADER_TO_FLOOR = 1.01;
// The image build's targets against the SDK's command-line encoder.
constexpr double MAX_IMAGE_TO_LZMA_ALONE_TIME = 0.8;

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string boolean(bool value)
{
    return value ? "true" : "false";
}

void derive_boot(FigureTree& figures, const std::string& p, double bytes)
{
    for (const std::string& name : figures.names(p + ".boot"))
        if (name != "stack_bytes" && name != "decoded_bytes" &&
            name != "emulated_instructions_per_second")
            if (const auto value = figures.number(p + ".boot." + name))
                figures.set(p + ".boot_per_decoded_byte." + name, fixed(*value / bytes, 4));
    if (const auto floor = figures.number(p + ".floor.total"))
        figures.set(p + ".floor_per_decoded_byte", fixed(*floor / bytes, 4));
    const auto boot = figures.number(p + ".boot.total");
    const auto floor = figures.number(p + ".floor.total");
    if (boot && floor) {
        figures.set(p + ".loader_minus_floor", fixed(*boot - *floor, 0));
        figures.set(p + ".loader_to_floor", fixed(*boot / *floor, 5));
        figures.set(p + ".loader_within_one_percent", boolean(*boot <= MAX_LOADER_TO_FLOOR * *floor));
    }
}

void derive_build(FigureTree& figures, const std::string& p)
{
    const std::string b = p + ".build.";
    const auto image_time = figures.number(b + "image.seconds");
    const auto alone_time = figures.number(b + "lzma_alone.seconds");
    if (image_time && alone_time) {
        figures.set(b + "image_to_lzma_alone_time", fixed(*image_time / *alone_time, 3));
        figures.set(b + "time_target_met",
                    boolean(*image_time <= MAX_IMAGE_TO_LZMA_ALONE_TIME * *alone_time));
    }
    const auto image = figures.number(b + "image.stream_bytes");
    const auto alone = figures.number(b + "lzma_alone.stream_bytes");
    const auto xz = figures.number(b + "xz.stream_bytes");
    if (image && alone && xz) {
        const double smaller = std::min(*alone, *xz);
        figures.set(b + "stream_minus_smaller", fixed(*image - smaller, 0));
        figures.set(b + "stream_target_met", boolean(*image <= smaller));
    }
}

void derive_options(FigureTree& figures)
{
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
    const std::string temporary = path + ".tmp";
    {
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

        bool within = true;
        for (const std::string& p : figures.names("payload")) {
            const std::string prefix = "payload." + p;
            const auto bytes = figures.number(prefix + ".bytes");
            if (!bytes || *bytes <= 0)
                throw BenchError(prefix + ": no payload size");
            derive_boot(figures, prefix, *bytes);
            derive_build(figures, prefix);
            if (figures.get(prefix + ".loader_within_one_percent") == "false")
                within = false;
        }
        derive_options(figures);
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
