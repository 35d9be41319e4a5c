/*
 * Runs the image build script or `make image` as a child process and looks up symbols in linked
 * files. Both build functions return the process result unjudged, so a caller must check it before
 * relying on the output files. A missing settings file, a rejected ELF file or an absent symbol is
 * recorded as a GoogleTest failure, and the caller continues with an empty or zero value.
 */
#include "tests/support/image_builder.h"

#include <gtest/gtest.h>

#include <fstream>

const std::map<std::string, std::string>& target_build()
{
    // Filled once, on the first call; an image.env rewritten later in the same process is not
    // seen.
    static const std::map<std::string, std::string> settings = [] {
        std::map<std::string, std::string> s;
        std::ifstream in(IMAGE_ENV_PATH);
        if (!in)
            ADD_FAILURE() << IMAGE_ENV_PATH << " is missing: run `make check-target` first";
        for (std::string line; std::getline(in, line);) {
            // Splits at the first '=' only, so `A=b=c` gives key `A` and value `b=c`. A repeated
            // key keeps its last value.
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                s[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return s;
    }();
    return settings;
}

ImageBuild build_image(const std::string& kind, const std::string& input, const std::string& out_dir)
{
    const std::vector<std::string> args = {
        "bash", BUILD_IMAGE_SCRIPT, "--manifest", IMAGE_ENV_PATH, "--tools", IMAGE_TOOLS_DIR, kind, input, "--out", out_dir,
    };
    // The paths are formed from `out_dir` alone, whether or not the script succeeded.
    ImageBuild b{run_process("/usr/bin/env", args), out_dir + "/loader.elf", out_dir + "/loader.bin",
                 out_dir + "/loader.debug.elf", out_dir + "/loader.map"};
    return b;
}

ToolRun make_image(const std::vector<std::string>& variables, const std::string& out_dir)
{
    // Nothing of a make that runs these tests reaches this one but what is given here.
    std::vector<std::string> args = {"-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL",
                                     "-u", "KERNEL", "-u", "STREAM", "-u", "O",
                                     "make", "--no-print-directory", "-C", SOURCE_DIR, "image",
                                     std::string("BUILD=") + BUILD_DIR,
                                     std::string("HOST_BUILD=") + HOST_BUILD_DIR,
                                     "O=" + out_dir};
    args.insert(args.end(), variables.begin(), variables.end());
    return run_process("/usr/bin/env", args);
}

ElfSymbol find_symbol(const std::string& elf, const std::string& name)
{
    std::optional<ElfSymbol> symbol;
    try {
        symbol = ElfFile(read_bytes(elf)).find_symbol(name);
    } catch (const ElfError& error) {
        ADD_FAILURE() << elf << ": " << error.what();
    }
    // A file that ElfFile rejects also arrives here empty, so it is reported twice.
    if (!symbol)
        ADD_FAILURE() << name << " not found in " << elf;
    return symbol.value_or(ElfSymbol{});
}

uint32_t symbol_value(const std::string& elf, const std::string& name)
{
    return find_symbol(elf, name).value;
}
