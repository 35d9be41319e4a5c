// Reading and writing whole files for the host tools of the image build.
#ifndef IMAGE_FILE_IO_H
#define IMAGE_FILE_IO_H

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The one error of the host tools: what() names the file and the problem.
class ToolError : public std::runtime_error {
public:
    ToolError(const std::string& path, const std::string& problem)
        : std::runtime_error(path + ": " + problem) {}
};

// Reads the whole file; refuses a directory.
std::vector<uint8_t> read_file(const std::string& path);

// Writes the file complete or not at all: the bytes go to a temporary file in the same folder,
// which replaces `path` only once every byte has reached it.
void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes);

// "24772608 bytes (0x17A0000)": a size as the tools' messages give it.
std::string byte_count_text(uint64_t count);

void report_tool_error(const char* tool, const char* message);

// Runs a tool's body and turns any failure into a message on stderr and exit status 1.
template <typename Body>
int run_tool(const char* tool, Body body)
{
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        report_tool_error(tool, error.what());
        return 1;
    }
}

#endif
