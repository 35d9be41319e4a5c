// Runs the image build (image/build_image.sh) the way `make image` does, for tests that need
// images: it takes the target build's objects and link script from its image.env.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "image/elf_reader.h"
#include "tests/support/tool_process.h"

struct ImageBuild {
    ToolRun run;
    std::string elf, bin, debug_elf, map; // the outputs' paths in the output folder
};

// `kind` is "--kernel" or "--stream".
ImageBuild build_image(const std::string& kind, const std::string& input, const std::string& out_dir);

// Runs `make image` in the source tree on the target and host builds these tests use, with
// `variables` (such as "KERNEL=file") on its command line and O=out_dir.
ToolRun make_image(const std::vector<std::string>& variables, const std::string& out_dir);

// A symbol of a linked file, by its name as the link wrote it (zero and a failure if absent).
ElfSymbol find_symbol(const std::string& elf, const std::string& name);
uint32_t symbol_value(const std::string& elf, const std::string& name);

// The target build's settings (LINK_SCRIPT, LOADER_OBJECTS, CROSS_COMPILE).
const std::map<std::string, std::string>& target_build();
