#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "text/error_kind.h"

namespace r326 {

namespace {

#if defined(_WIN32)
constexpr int kBinaryFlag = O_BINARY;
#else
constexpr int kBinaryFlag = 0;
#endif
constexpr int kStandardOutput = 1;
// Permissions of a new file, less the umask.
constexpr int kNewFileMode = 0666;

// Writes all `size` bytes; false with errno set when a write fails.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    // Bytes handed to one write call: Windows takes an unsigned int.
    constexpr std::size_t kMaxWrite = 1 << 30;
    while (size > 0) {
        const auto written = write(fd, data, static_cast<unsigned>(std::min(size, kMaxWrite)));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

OutputFile::OutputFile() : fd_(kStandardOutput), name_("the standard output")
{
#if defined(_WIN32)
    // The output is the same bytes as on Linux: no LF to CR LF translation.
    _setmode(kStandardOutput, _O_BINARY);
#endif
}

int CreateOutputDescriptor(const std::string& path, bool replace, bool& regular)
{
    const std::string name = "'" + path + "'";
    const int flags = O_WRONLY | O_CREAT | kBinaryFlag | (replace ? O_TRUNC : O_EXCL);
    const int fd = open(path.c_str(), flags, kNewFileMode);
    if (fd < 0) {
        if (errno == EEXIST) throw OutputExists{{ErrorKind::CannotCreate, name + " exists"}};
        throw Failure{ErrorKind::CannotCreate, "cannot create " + name + ": " + std::strerror(errno)};
    }
    // Only a regular file is removed after a failure, never a device such
    // as /dev/null that --force opened.
    struct stat info;
    regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return fd;
}

OutputFile::OutputFile(const std::string& path, bool replace)
    : fd_(-1), path_(path), name_("'" + path + "'")
{
    fd_ = CreateOutputDescriptor(path, replace, created_);
    opened_ = true;
}

OutputFile::~OutputFile()
{
    if (!opened_ || closed_) return;
    close(fd_);
    if (created_) std::remove(path_.c_str());
}

char* OutputFile::Room(std::size_t size)
{
    // Below a chunk, the buffer has kMaxRoom bytes to spare.
    if (used_ >= kChunkSize || size > kMaxRoom) Flush();
    return buffer_ + used_;
}

void OutputFile::Append(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kMaxRoom);
        char* at = Room(piece);
        std::memcpy(at, text.data(), piece);
        Wrote(at + piece);
        text.remove_prefix(piece);
    }
}

void OutputFile::Flush()
{
    if (used_ == 0) return;
    if (!WriteAll(fd_, buffer_, used_))
        throw Failure{ErrorKind::Io, "cannot write " + name_ + ": " + std::strerror(errno)};
    used_ = 0;
}

void OutputFile::Close()
{
    Flush();
    if (opened_) {
        if (close(fd_) != 0) {
            const int error = errno;
            fd_ = -1;
            if (created_) std::remove(path_.c_str());
            closed_ = true;
            throw Failure{ErrorKind::Io, "cannot write " + name_ + ": " + std::strerror(error)};
        }
        fd_ = -1;
    }
    closed_ = true;
}

SideOutputFile::SideOutputFile(const std::string& path, bool replace) : path_(path)
{
    const int fd = CreateOutputDescriptor(path, replace, regular_);
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        close(fd);
        if (regular_) std::remove(path.c_str());
        throw Failure{ErrorKind::CannotCreate, "cannot create '" + path + "': " + std::strerror(error)};
    }
}

SideOutputFile::~SideOutputFile()
{
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    if (regular_) std::remove(path_.c_str());
}

void SideOutputFile::Close()
{
    errno = 0;
    const bool failed = std::ferror(stream_) != 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (failed || !closed) {
        const int error = errno;
        if (regular_) std::remove(path_.c_str());
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "'" +
                                        (error != 0 ? std::string(": ") + std::strerror(error) : "")};
    }
}

}  // namespace r326
