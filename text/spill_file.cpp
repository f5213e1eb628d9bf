// The temporary file of an external sort: unnamed, appended to, read back.

#include "writers/gis/external_sort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "text/error_kind.h"

namespace r326 {
namespace {

// The folder of temporary files when $TMPDIR names none.
constexpr const char* kDefaultTemporaryFolder = "/tmp";
// The file's name in it until it is removed, which mkstemp completes.
constexpr const char* kTemporaryName = "/r326-sort-XXXXXX";

}  // namespace

SpillFile::~SpillFile()
{
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t SpillFile::Append(const void* data, std::size_t bytes)
{
    if (fd_ < 0) {
        const char* folder = std::getenv("TMPDIR");
        folder_ = folder != nullptr && *folder != '\0' ? folder : kDefaultTemporaryFolder;
        const std::string name = folder_ + kTemporaryName;
        std::vector<char> path(name.begin(), name.end());
        path.push_back('\0');
        fd_ = ::mkstemp(path.data());
        if (fd_ < 0) Fail("cannot create a");
        ::unlink(path.data());
    }
    const std::uint64_t offset = size_;
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::pwrite(fd_, at, bytes, static_cast<off_t>(size_));
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;  // no progress and no reason
        if (written <= 0) Fail("cannot write the");
        at += written;
        bytes -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
    return offset;
}

void SpillFile::Read(std::uint64_t offset, void* data, std::size_t bytes) const
{
    auto* at = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t read = ::pread(fd_, at, bytes, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        if (read == 0) errno = EIO;  // shorter than written
        if (read <= 0) Fail("cannot read the");
        at += read;
        bytes -= static_cast<std::size_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
}

void SpillFile::Fail(const char* doing) const
{
    const int error = errno;
    if (error == ENOMEM) throw std::bad_alloc();
    throw Failure{ErrorKind::Io,
                  what_ + ": " + doing + " temporary file in " + folder_ + ": " + std::strerror(error)};
}

}  // namespace r326
