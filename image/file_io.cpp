/*
 * Reads whole files into memory and replaces files by way of a temporary one, using POSIX calls.
 * FileDescriptor owns the descriptor in both directions, so a thrown ToolError still closes it.
 * Writing goes through create, set mode, write, close and rename in that order, and a failure
 * after the creation removes the temporary file.
 */
#include "image/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string system_error_text(int error_number)
{
    return std::strerror(error_number);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close (a late write error) can be reported.
    int close()
    {
        int result = ::close(fd_);
        // Cleared even after a failed close, so that the destructor does not close a number that
        // may by then belong to another file.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void write_all(int fd, std::span<const uint8_t> bytes, const std::string& path)
{
    // write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the other
    // 6.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal came before any byte was written, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            throw ToolError(path, "cannot write: " + system_error_text(errno));
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
}

// The mask can only be read by setting it, so the old one is put back at once. A mask of 022 gives
// mode 0644.
mode_t creation_mode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::vector<uint8_t> read_file(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw ToolError(path, "cannot open: " + system_error_text(errno));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw ToolError(path, "cannot read: " + system_error_text(errno));
    if (S_ISDIR(status.st_mode))
        throw ToolError(path, "is a directory, not a file");

    std::vector<uint8_t> bytes;
    // The size is only a hint for the reservation; the loop reads until end of file, so pipes and
    // files that change size work too.
    if (S_ISREG(status.st_mode))
        bytes.reserve(static_cast<size_t>(status.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError(path, "cannot read: " + system_error_text(errno));
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes)
{
    // Sharing the target's folder keeps both names on one file system, which rename needs. mkstemp
    // replaces the X's in this string, so the later calls see the real name.
    std::string temporary = path + ".tmp-XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0)
        throw ToolError(path, "cannot create: " + system_error_text(errno));

    try {
        // mkstemp creates the file private to its owner; give it the mode of an ordinary output.
        if (::fchmod(file.get(), creation_mode()) != 0)
            throw ToolError(path, "cannot set mode: " + system_error_text(errno));
        write_all(file.get(), bytes, path);
        // Comes before the rename, so an error reported only at close leaves the old file in
        // place.
        if (file.close() != 0)
            throw ToolError(path, "cannot write: " + system_error_text(errno));
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw ToolError(path, "cannot create: " + system_error_text(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

std::string byte_count_text(uint64_t count)
{
    // The largest count gives 47 characters, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, "%llu bytes (0x%llX)", static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(count));
    return text;
}

void report_tool_error(const char* tool, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", tool, message);
}
