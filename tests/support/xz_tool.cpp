#include "tests/support/xz_tool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace decode_test {

namespace {

namespace fs = std::filesystem;

// A directory of its own for one run, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "decode-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

ToolRun run_xz(const std::vector<std::string>& arguments, std::span<const uint8_t> input)
{
    ScratchDirectory dir;
    {
        std::ofstream in(dir / "in", std::ios::binary);
        in.write(reinterpret_cast<const char*>(input.data()),
                 static_cast<std::streamsize>(input.size()));
    }
    std::string command = "xz";
    for (const std::string& a : arguments)
        command += " " + quoted(a);
    command += " <" + quoted((dir / "in").string()) + " >" + quoted((dir / "out").string()) +
               " 2>" + quoted((dir / "err").string());
    const int status = std::system(command.c_str());

    ToolRun run;
    run.exit_status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string out = read_all(dir / "out");
    run.output.assign(out.begin(), out.end());
    run.errors = read_all(dir / "err");
    return run;
}

std::vector<uint8_t> xz_compress(std::span<const uint8_t> data, Properties p)
{
    const std::string options = "preset=6,lc=" + std::to_string(p.lc) +
                                ",lp=" + std::to_string(p.lp) + ",pb=" + std::to_string(p.pb);
    ToolRun run = run_xz({"--format=lzma", "--lzma1=" + options, "-c"}, data);
    if (run.exit_status != 0)
        throw std::runtime_error("xz failed for " + to_string(p) + ": " + run.errors);
    return run.output;
}

ToolRun xz_decompress(std::span<const uint8_t> file)
{
    return run_xz({"--format=lzma", "-dc"}, file);
}

} // namespace decode_test
