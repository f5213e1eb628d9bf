#include "text/pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#  include <string.h>
#else
#  include <unistd.h>
#endif

#include "text/binary_mode.h"
#include "text/pending_output_temporaries.h"

namespace r326 {

namespace {

constexpr int kStandardOutput = 1;
#if !defined(_WIN32)
constexpr const char* kNullDevice = "/dev/null";
#endif
// Bytes copied at a time from a spooled temporary to the standard output.
constexpr std::size_t kCopyChunk = 1 << 16;

// Copies the file `path` to the open descriptor `out`; false with errno set.
bool CopyFileTo(const std::string& path, int out)
{
    const int fd = open(path.c_str(), O_RDONLY | kBinaryOpenFlag);
    if (fd < 0) return false;
    static char chunk[kCopyChunk];
    bool copied = true;
    for (;;) {
        const auto got = read(fd, chunk, static_cast<unsigned>(kCopyChunk));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!WriteAll(out, chunk, static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
    }
    const int error = errno;
    close(fd);
    errno = error;
    return copied;
}

// The failure to create the output `name` for the reason `error` (an
// errno); throws std::bad_alloc when the reason is an exhausted memory.
Failure CannotCreate(const std::string& name, int error)
{
    if (error == ENOMEM) throw std::bad_alloc();
    return Failure{ErrorKind::CannotCreate, "cannot create " + name + ": " + std::strerror(error)};
}

// Opens the device, FIFO or socket `path` for writing; -1 with errno set,
// also when it turned out to be a regular file or a folder after all (it
// changed since it was looked at): such a file is never written in place.
int OpenDevice(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | kBinaryOpenFlag);
#if !defined(_WIN32)
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        close(fd);
        errno = EEXIST;
        return -1;
    }
#endif
    return fd;
}

// Refuses the target `path` (shown as `name`) when it is a folder, or when
// it exists and may not be replaced.
void RefuseTarget(const std::string& path, const std::string& name, bool replace)
{
    bool isDirectory = false;
    if (!EntryExists(path, isDirectory)) return;
    if (isDirectory)
        throw Failure{ErrorKind::CannotCreate, "cannot create " + name + ": it is a directory"};
    if (!replace)
        throw OutputExists{{ErrorKind::CannotCreate, name + " exists"}};
}

}  // namespace

bool IsDirectOutput(const std::string& path)
{
    if (path == "-") return false;
#if defined(_WIN32)
    // The null device and the console.
    if (_stricmp(path.c_str(), "NUL") == 0 || _stricmp(path.c_str(), "CON") == 0) return true;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
#else
    // What the path is, never where it is: /dev/shm holds regular files.
    struct stat info;
    return stat(path.c_str(), &info) == 0 &&
           (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
#endif
}

bool IsNullDevice(const std::string& path)
{
#if defined(_WIN32)
    return _stricmp(path.c_str(), "NUL") == 0;
#else
    struct stat info;
    struct stat null;
    return path != "-" && stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           stat(kNullDevice, &null) == 0 && S_ISCHR(null.st_mode) && info.st_rdev == null.st_rdev;
#endif
}

bool IsStandardOutputPath(const std::string& path)
{
    if (path == "-") return true;
#if defined(_WIN32)
    return false;
#else
    struct stat entry;
    struct stat info;
    struct stat out;
    if (lstat(path.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) return false;
    return stat(path.c_str(), &info) == 0 && fstat(kStandardOutput, &out) == 0 &&
           info.st_dev == out.st_dev && info.st_ino == out.st_ino && !IsNullDevice(path);
#endif
}

PendingOutput::PendingOutput(const std::string& path, bool replace, StandardOutputUse use,
                             const std::string& spoolExtension)
    : path_(path), name_(path == "-" ? "the standard output" : "'" + path + "'"),
      standardOutput_(IsStandardOutputPath(path))
{
    InstallSignalHandlers();
    if (standardOutput_ && use == StandardOutputUse::Stream) {
        route_ = OutputRoute::StandardOutput;
        fd_ = kStandardOutput;
        // The output is the same bytes as on Linux: no LF to CR LF translation.
        SetBinaryMode(kStandardOutput);
        return;
    }
    const bool device = !standardOutput_ && IsDirectOutput(path);
    if (device && use == StandardOutputUse::Stream) {
        route_ = OutputRoute::Direct;
        writePath_ = path;
        fd_ = OpenDevice(path);
        if (fd_ < 0)
            throw CannotCreate(name_, errno);
        return;
    }

    std::string folder;
    std::string base;
    if (standardOutput_ || device) {
        // A writer that needs a file writes one, copied out by Keep.
        route_ = OutputRoute::Spooled;
        folder = TemporaryFolder();
        base = "r326-import" + spoolExtension;
    } else {
        route_ = OutputRoute::Replaced;
        RefuseTarget(path, name_, replace);
        const std::size_t split = NameStart(path);
        folder = path.substr(0, split);
        base = path.substr(split);
    }
    OpenTemporary(folder, base);
#if !defined(_WIN32)
    // A replaced file keeps its permissions.
    struct stat info;
    if (route_ == OutputRoute::Replaced && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd_, info.st_mode & 07777);
#endif
}

void PendingOutput::OpenTemporary(const std::string& folder, const std::string& base)
{
    // A signal between the creation and the registration would leave the
    // temporary: it waits until both are done.
    const HeldSignals held;
    fd_ = CreateTemporary(folder, base, writePath_);
    if (fd_ < 0)
        throw CannotCreate(name_, errno);
    slot_ = RegisterTemporary(writePath_);
    if (slot_ < 0) {
        close(fd_);
        fd_ = -1;
        unlink(writePath_.c_str());
        throw Failure{ErrorKind::CannotCreate,
                      "cannot create " + name_ + ": too many outputs or too long a path"};
    }
}

PendingOutput::~PendingOutput()
{
    if (!kept_) Discard();
}

bool PendingOutput::CloseDescriptor()
{
    if (fd_ < 0 || route_ == OutputRoute::StandardOutput) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
}

int PendingOutput::ReleaseDescriptor()
{
    const int fd = fd_;
    if (route_ != OutputRoute::StandardOutput) fd_ = -1;
    return fd;
}

void PendingOutput::AddCompanion(const char* suffix)
{
    if (writePath_.empty() || route_ == OutputRoute::Direct) return;
    // A file already there is someone else's: never written or removed.
    const std::string path = writePath_ + suffix;
    bool isDirectory = false;
    if (EntryExists(path, isDirectory))
        throw Failure{ErrorKind::CannotCreate,
                      "cannot create " + name_ + ": '" + path + "' is in the way of its temporary"};
    for (int& companion : companions_) {
        if (companion >= 0) continue;
        companion = RegisterTemporary(path);
        return;
    }
}

std::string PendingOutput::InTargetTerms(std::string message) const
{
    if (writePath_.empty() || writePath_ == path_) return message;
    const std::string shown = route_ == OutputRoute::Spooled ? "-" : path_;
    for (std::size_t at = message.find(writePath_); at != std::string::npos;
         at = message.find(writePath_, at + shown.size()))
        message.replace(at, writePath_.size(), shown);
    return message;
}

void PendingOutput::Discard()
{
    CloseDescriptor();
    for (int& companion : companions_) RemoveTemporary(companion);
    RemoveTemporary(slot_);
}

void PendingOutput::CloseForKeep()
{
    if (!CloseDescriptor()) {
        const int error = errno;
        throw Failure{ErrorKind::Io, "cannot write " + name_ + ": " + std::strerror(error)};
    }
}

void PendingOutput::CopySpooled()
{
    if (route_ != OutputRoute::Spooled) return;
    const int out = standardOutput_ ? kStandardOutput : OpenDevice(path_);
    const bool copied = out >= 0 && CopyFileTo(writePath_, out);
    const int error = errno;
    if (out >= 0 && out != kStandardOutput) close(out);
    if (!copied) throw Failure{ErrorKind::Io, "cannot write " + name_ + ": " + std::strerror(error)};
    RemoveTemporary(slot_);
}

void PendingOutput::Kept()
{
    ForgetTemporary(slot_);
    for (int& companion : companions_) RemoveTemporary(companion);
    kept_ = true;
}

void PendingOutput::Keep()
{
    KeepAll({this});
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    // Bytes handed to one write call: Windows takes an unsigned int.
    constexpr std::size_t kMaxWrite = std::size_t{1} << 30;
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

}  // namespace r326