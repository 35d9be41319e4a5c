// Runs a host tool as its own process and a scratch folder for its files.
#ifndef TESTS_SUPPORT_TOOL_PROCESS_H
#define TESTS_SUPPORT_TOOL_PROCESS_H

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct ToolRun {
    int exit_code; // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

// fork and exec, never through a shell: each argument reaches the tool as it is, spaces and all.
ToolRun run_process(const std::string& program, const std::vector<std::string>& arguments);

// A fresh folder, with a space in its name, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    std::string path(const std::string& name) const;
    std::string write(const std::string& name, std::span<const uint8_t> bytes) const;
    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path root_;
};

std::vector<uint8_t> read_bytes(const std::string& path);

// "Above the limit" as the tools word it for `size` bytes against the kernel's limit, MAX_KERNEL_SIZE:
// "24772609 bytes (0x17A0001), above the limit of 24772608 bytes (0x17A0000)".
std::string above_the_limit_text(uint64_t size);

// Bytes that repeat only every 251, so that a shifted or reordered copy shows.
std::vector<uint8_t> patterned_bytes(size_t size);

#endif
