// The temporary file of an external sort: unnamed, appended to, read back.

#include "text/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "text/error_kind.h"
#include "text/pending_output_temporaries.h"
#include "text/temporary_file.h"

namespace r326 {
namespace {

#if defined(_WIN32)
// The bytes one _read or _write moves at most (it counts in an int).
constexpr std::size_t kMostBytesPerCall = std::size_t{1} << 30;

// Moves `bytes` bytes at `offset` through `transfer` (_read or _write);
// false with errno set when a call fails or moves nothing.
template <class Transfer, class Bytes>
bool TransferAt(int fd, std::uint64_t offset, Bytes* at, std::size_t bytes, Transfer transfer)
{
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return false;
    while (bytes > 0) {
        const auto chunk = static_cast<unsigned>(std::min(bytes, kMostBytesPerCall));
        const int moved = transfer(fd, at, chunk);
        if (moved == 0) errno = EIO;  // no progress and no reason
        if (moved <= 0) return false;
        at += moved;
        bytes -= static_cast<std::size_t>(moved);
    }
    return true;
}
#endif

}  // namespace

SpillFile::~SpillFile()
{
#if defined(_WIN32)
    if (fd_ >= 0) _close(fd_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

void SpillFile::Create()
{
    const std::string folder = TemporaryFolder();
    folder_ = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    fd_ = CreateUnnamedTemporary();
    if (fd_ < 0) Fail("cannot create a");
}

std::uint64_t SpillFile::Append(const void* data, std::size_t bytes)
{
    if (fd_ < 0) Create();
    const std::uint64_t offset = size_;
#if defined(_WIN32)
    if (!TransferAt(fd_, size_, static_cast<const char*>(data), bytes, _write))
        Fail("cannot write the");
    size_ += bytes;
#else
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
#endif
    return offset;
}

void SpillFile::Read(std::uint64_t offset, void* data, std::size_t bytes) const
{
#if defined(_WIN32)
    if (!TransferAt(fd_, offset, static_cast<char*>(data), bytes, _read)) Fail("cannot read the");
#else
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
#endif
}

void SpillFile::Fail(const char* doing) const
{
    const int error = errno;
    if (error == ENOMEM) throw std::bad_alloc();
    throw Failure{ErrorKind::Io,
                  what_ + ": " + doing + " temporary file in " + folder_ + ": " + std::strerror(error)};
}

}  // namespace r326
