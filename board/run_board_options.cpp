/*
 * Turns the command line into a RunBoardOptions and produces the usage text. Parsing is a single
 * pass: a cursor over argv hands out an option, and the matching branch takes as many values from
 * the same cursor as that option needs. Values are checked as they are read, while rules that
 * involve several options wait until the pass is over, so options may come in any order. The first
 * error ends the parse with a UsageError, and settings that are not mentioned keep the defaults of
 * BoardConfig.
 */
#include "board/run_board_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace board {

// The defaults are those of a BoardConfig as it is constructed.
std::string run_board_usage()
{
    const BoardConfig defaults;
    // When no output range is configured by default, a default AddressRange stands in, because the
    // format needs two values either way.
    const AddressRange output = defaults.output_range.value_or(AddressRange{});
    // The ten conversions in this text must match the arguments of the snprintf call below in
    // order and type; an option added with a default needs a change in both places.
    const char* const format
        = "usage: run_board IMAGE.elf [options]\n"
          "Boots IMAGE on the emulated board; console bytes go to stdout, a summary to stderr.\n"
          "  --raw ADDRESS            IMAGE is a raw binary, placed and started at ADDRESS\n"
          "  --load-address ADDRESS   load the ELF segment here instead of at its p_vaddr\n"
          "  --ram-mib N              RAM size in MiB (default %u, at most %u)\n"
          "  --args A0 A1 A2 A3       the four argument words (default 0x%08x .. 0x%08x)\n"
          "  --sp ADDRESS             stack pointer at entry (default 0x%08x)\n"
          "  --busy K M               the UART's THRE bit reads clear K times before and M times after each "
          "byte\n"
          "  --limit N                stop after at most N instructions (default %llu)\n"
          "  --entry ADDRESS          kernel entry: reaching it again is the hand-off (default 0x%08x)\n"
          "  --phase-boundary ADDRESS phase 2 starts at the first instruction at or above it (default "
          "0x%08x)\n"
          "  --stack-range LO HI      report the lowest address written in [LO, HI)\n"
          "                           (default: the loader's stack, from the loader.debug.elf beside the image)\n"
          "  --output-range LO HI     bytes decoded are counted in [LO, HI) (default 0x%08x 0x%08x)\n"
          "  --record LO HI           record coprocessor-0 writes, cache operations, sync and ehb\n"
          "                           executed in [LO, HI)\n"
          "  --mfc0 REG SEL VALUE     within the --record range, mfc0 of REG/SEL reads VALUE\n"
          "  --allow-write LO HI      report writes outside every such range (repeatable)\n"
          "  --forbid-read LO HI      report reads within [LO, HI) (repeatable)\n"
          "  --follow N               after the hand-off, go on into the kernel for at most N\n"
          "                           instructions, to show what it prints\n"
          "  --quiet                  do not copy the console to stdout\n"
          "Exit status: 0 hand-off (with --follow: whatever the kernel did next), 10 halt, 11 fault,\n"
          "12 instruction limit, 13 a write or read fence violated (whatever the outcome),\n"
          "2 usage error, 1 bad input.\n";
    // One lambda serves both the measuring and the writing call, so the two cannot differ in their
    // arguments. Shifting by 20 turns bytes into MiB: 0x08000000 becomes 128.
    const auto print = [&](char* buffer, std::size_t size) {
        return std::snprintf(buffer, size, format, defaults.ram_size >> 20, MAX_RAM_SIZE >> 20,
            defaults.args.front(), defaults.args.back(), defaults.stack_pointer,
            static_cast<unsigned long long>(defaults.instruction_limit), defaults.entry, defaults.phase2.begin,
            output.begin, output.end);
    };
    // With no buffer, snprintf only returns the length, without the terminator. The second call is
    // given one byte more, and its terminating zero lands on the one the string already has.
    std::string text(static_cast<std::size_t>(print(nullptr, 0)), '\0');
    print(text.data(), text.size() + 1);
    return text;
}

namespace {

// A cursor over argv. Each read moves it on, so the order of the calls decides which word is taken
// for what.
class Arguments {
public:
    Arguments(int argc, const char* const* argv) : argc_(argc), argv_(argv) { }

    bool done() const { return next_ >= argc_; }
    // Must only be called while done() is false. The view points into argv and is not a copy.
    std::string_view take() { return argv_[next_++]; }

    // Reads the next word as a number from 0 to max inclusive. Base 0 lets the prefix choose the
    // base: "16" and "0x10" both give 16, while "010" is octal and gives 8.
    uint64_t number(std::string_view option, uint64_t max)
    {
        if (done())
            throw UsageError(std::string(option) + ": value missing");
        const char* text = argv_[next_++];
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 0);
        // The minus sign is tested because strtoull accepts it and wraps: "-1" would become the
        // largest 64-bit value. It also catches an option standing where a value belongs, as in
        // "--sp --quiet". The test on `end` refuses trailing text such as "12k".
        if (*text == '\0' || *text == '-' || *end != '\0' || errno == ERANGE || value > max)
            throw UsageError(
                std::string(option) + ": '" + text + "' is not a number up to " + std::to_string(max));
        return value;
    }

    uint32_t word(std::string_view option) { return static_cast<uint32_t>(number(option, 0xFFFFFFFF)); }

    AddressRange range(std::string_view option)
    {
        // Two separate statements, so that LO is surely read before HI; as arguments of one
        // function call their order would be unspecified.
        const uint32_t begin = word(option);
        const uint32_t end = word(option);
        if (end <= begin)
            throw UsageError(std::string(option) + ": the range's end must lie above its start");
        return {begin, end};
    }

private:
    int argc_;
    const char* const* argv_;
    // Starts at 1 to skip the program name in argv[0].
    int next_ = 1;
};

} // namespace

RunBoardOptions parse_run_board_options(int argc, const char* const* argv)
{
    RunBoardOptions options;
    Arguments arguments(argc, argv);
    // Remembers that --record itself was given, for the check on --mfc0 after the loop.
    bool record_given = false;
    while (!arguments.done()) {
        const std::string_view option = arguments.take();
        BoardConfig& config = options.config;
        if (option == "--help" || option == "-h") {
            // Parsing goes on after --help, so a malformed option behind it is still reported as
            // an error.
            options.help = true;
        } else if (option == "--raw") {
            options.raw_address = arguments.word(option);
        } else if (option == "--load-address") {
            options.load_address = arguments.word(option);
        } else if (option == "--ram-mib") {
            // The bound is applied in MiB, before the shift, which is done in 64 bits: 64 becomes
            // 0x04000000. number() has no lower limit, so zero is refused separately.
            config.ram_size = static_cast<uint32_t>(arguments.number(option, MAX_RAM_SIZE >> 20) << 20);
            if (config.ram_size == 0)
                throw UsageError("--ram-mib: at least 1");
        } else if (option == "--args") {
            for (uint32_t& arg : config.args)
                arg = arguments.word(option);
        } else if (option == "--sp") {
            config.stack_pointer = arguments.word(option);
        } else if (option == "--busy") {
            config.busy.before_store = arguments.word(option);
            config.busy.after_store = arguments.word(option);
        } else if (option == "--follow") {
            config.follow_kernel = arguments.number(option, UINT64_MAX);
        } else if (option == "--limit") {
            config.instruction_limit = arguments.number(option, UINT64_MAX);
        } else if (option == "--entry") {
            config.entry = arguments.word(option);
        } else if (option == "--phase-boundary") {
            // Phase 2 runs from the given address up to KSEG1, so 0x80400000 gives [0x80400000,
            // 0xa0000000). A boundary at or above KSEG1 would leave nothing in it.
            config.phase2 = {arguments.word(option), KSEG1};
            if (config.phase2.empty())
                throw UsageError("--phase-boundary: must lie below 0xa0000000");
        } else if (option == "--stack-range") {
            config.stack_range = arguments.range(option);
        } else if (option == "--output-range") {
            config.output_range = arguments.range(option);
        } else if (option == "--record") {
            config.cp0_range = arguments.range(option);
            record_given = true;
        } else if (option == "--mfc0") {
            // A coprocessor-0 register is named by a 5-bit number and a 3-bit select, hence the
            // limits 31 and 7. Repeating a pair replaces its value.
            const uint32_t reg = static_cast<uint32_t>(arguments.number(option, 31));
            const uint32_t select = static_cast<uint32_t>(arguments.number(option, 7));
            config.mfc0_values[{reg, select}] = arguments.word(option);
        } else if (option == "--allow-write") {
            // The list stays unset until the first --allow-write, so without the option no write
            // fence is asked for. Further ranges add to the list, unlike most options, where the
            // last one given wins.
            if (!config.allowed_writes)
                config.allowed_writes.emplace();
            config.allowed_writes->push_back(arguments.range(option));
        } else if (option == "--forbid-read") {
            config.forbidden_reads.push_back(arguments.range(option));
        } else if (option == "--quiet") {
            // The tests below must follow those for the known options: whatever still starts with
            // a dash is an error, and only then may a word be taken as the image.
            options.quiet = true;
        } else if (option.starts_with("-")) {
            throw UsageError("unknown option " + std::string(option));
        } else if (options.image.empty()) {
            options.image = option;
        } else {
            throw UsageError("more than one image given");
        }
    }
    // Leaves before the checks below, so that --help works without an image.
    if (options.help)
        return options;
    if (options.image.empty())
        throw UsageError("no image given");
    if (!options.config.mfc0_values.empty() && !record_given)
        throw UsageError("--mfc0 needs --record: values are given within the recorded code range");
    // Tests whether the options were given, not their values, so address 0 counts. --raw already
    // says where the image goes, and there is no ELF segment to move.
    if (options.raw_address && options.load_address)
        throw UsageError("--raw and --load-address exclude each other");
    return options;
}

} // namespace board
