#include "text/pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <string.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace r326 {

namespace {

#if defined(_WIN32)
constexpr int kBinaryFlag = O_BINARY;
#else
constexpr int kBinaryFlag = 0;
#endif
constexpr int kStandardOutput = 1;
#if !defined(_WIN32)
constexpr const char* kNullDevice = "/dev/null";
#endif
// Permissions of a new file, less the umask.
constexpr int kNewFileMode = 0666;
// Names tried for a temporary before giving up (another process may hold
// the first ones).
constexpr int kTemporaryAttempts = 100;
// Bytes copied at a time from a spooled temporary to the standard output.
constexpr std::size_t kCopyChunk = 1 << 16;

// The temporaries of this process, for the signal handler: fixed storage,
// written before `used` is set and read only where `used` is set.
constexpr int kMaxTemporaries = 32;
constexpr std::size_t kMaxTemporaryPath = 4096;
struct TemporarySlot {
    char path[kMaxTemporaryPath];
    volatile std::sig_atomic_t used;
};
TemporarySlot temporaries[kMaxTemporaries];

// Removes every temporary and ends the process by `signal` as it would have
// ended without the handler. Async-signal-safe: unlink, sigaction, raise.
extern "C" void RemoveTemporariesAndRaise(int signal)
{
    for (TemporarySlot& slot : temporaries)
        if (slot.used) unlink(slot.path);
#if defined(_WIN32)
    std::signal(signal, SIG_DFL);
#else
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
#endif
    // Delivered once the handler returns (the signal is blocked in it).
    std::raise(signal);
}

// Installs the handler for the signals that end a run from outside; a
// signal the process was started ignoring (nohup) stays ignored.
void InstallSignalHandlers()
{
    static const bool installed = [] {
#if defined(_WIN32)
        for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, RemoveTemporariesAndRaise);
#else
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction old {};
            if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = RemoveTemporariesAndRaise;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
#endif
        return true;
    }();
    (void)installed;
}

// Puts `path` in a free slot; its index, or -1 when there is none or the
// path is too long.
int RegisterTemporary(const std::string& path)
{
    InstallSignalHandlers();
    if (path.size() >= kMaxTemporaryPath) return -1;
    for (int i = 0; i < kMaxTemporaries; ++i) {
        TemporarySlot& slot = temporaries[i];
        if (slot.used) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return i;
    }
    return -1;
}

void ForgetTemporary(int& slot)
{
    if (slot < 0) return;
    temporaries[slot].used = 0;
    slot = -1;
}

// Removes the temporary in `slot` and forgets it.
void RemoveTemporary(int& slot)
{
    if (slot < 0) return;
    temporaries[slot].used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    unlink(temporaries[slot].path);
    slot = -1;
}

bool IsSeparator(char c)
{
#if defined(_WIN32)
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// The folder of the temporary for a spooled standard output, with its
// separator.
std::string TemporaryFolder()
{
#if defined(_WIN32)
    const char* const variables[] = {"TEMP", "TMP"};
    const char* fallback = ".\\";
#else
    const char* const variables[] = {"TMPDIR"};
    const char* fallback = "/tmp/";
#endif
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string folder = value;
            if (!IsSeparator(folder.back())) folder += '/';
            return folder;
        }
    }
    return fallback;
}

int ProcessId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// Creates a new temporary named after `folder` and `base`, keeping the
// extension of `base`; gives its descriptor and sets `created`, or -1 with
// errno set.
int CreateTemporary(const std::string& folder, const std::string& base, std::string& created)
{
    static int counter = 0;
    const std::size_t dot = base.rfind('.');
    const std::string extension = dot != std::string::npos && dot > 0 ? base.substr(dot) : "";
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        created = folder + "." + base + "-" + std::to_string(ProcessId()) + "-" +
                  std::to_string(++counter) + extension;
        const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinaryFlag, kNewFileMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool EntryExists(const std::string& path, bool& isDirectory)
{
    struct stat info;
#if defined(_WIN32)
    const bool exists = stat(path.c_str(), &info) == 0;
#else
    const bool exists = lstat(path.c_str(), &info) == 0;
#endif
    isDirectory = exists && S_ISDIR(info.st_mode);
    return exists;
}

// Copies the file `path` to the open descriptor `out`; false with errno set.
bool CopyFileTo(const std::string& path, int out)
{
    const int fd = open(path.c_str(), O_RDONLY | kBinaryFlag);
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

// Renames `from` over `to`, replacing it; false with errno set.
bool RenameOver(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    errno = EACCES;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Opens the device, FIFO or socket `path` for writing; -1 with errno set,
// also when it turned out to be a regular file or a folder after all (it
// changed since it was looked at): such a file is never written in place.
int OpenDevice(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | kBinaryFlag);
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
    if (standardOutput_ && use == StandardOutputUse::Stream) {
        route_ = OutputRoute::StandardOutput;
        fd_ = kStandardOutput;
#if defined(_WIN32)
        // The output is the same bytes as on Linux: no LF to CR LF translation.
        _setmode(kStandardOutput, _O_BINARY);
#endif
        return;
    }
    const bool device = !standardOutput_ && IsDirectOutput(path);
    if (device && use == StandardOutputUse::Stream) {
        route_ = OutputRoute::Direct;
        writePath_ = path;
        fd_ = OpenDevice(path);
        if (fd_ < 0)
            throw Failure{ErrorKind::CannotCreate, "cannot create " + name_ + ": " + std::strerror(errno)};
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
        bool isDirectory = false;
        if (EntryExists(path, isDirectory)) {
            if (isDirectory)
                throw Failure{ErrorKind::CannotCreate, "cannot create " + name_ + ": it is a directory"};
            if (!replace)
                throw OutputExists{{ErrorKind::CannotCreate, name_ + " exists"}};
        }
        std::size_t split = path.size();
        while (split > 0 && !IsSeparator(path[split - 1])) --split;
        folder = path.substr(0, split);
        base = path.substr(split);
    }
    fd_ = CreateTemporary(folder, base, writePath_);
    if (fd_ < 0)
        throw Failure{ErrorKind::CannotCreate, "cannot create " + name_ + ": " + std::strerror(errno)};
    slot_ = RegisterTemporary(writePath_);
    if (slot_ < 0) {
        close(fd_);
        fd_ = -1;
        unlink(writePath_.c_str());
        throw Failure{ErrorKind::CannotCreate,
                      "cannot create " + name_ + ": too many outputs or too long a path"};
    }
#if !defined(_WIN32)
    // A replaced file keeps its permissions.
    struct stat info;
    if (route_ == OutputRoute::Replaced && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd_, info.st_mode & 07777);
#endif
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
    for (int& companion : companions_) {
        if (companion >= 0) continue;
        companion = RegisterTemporary(writePath_ + suffix);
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

void PendingOutput::Keep()
{
    if (kept_) return;
    const auto fail = [this](const char* what, int error) {
        Discard();
        throw Failure{ErrorKind::Io, std::string(what) + name_ + ": " + std::strerror(error)};
    };
    if (!CloseDescriptor()) fail("cannot write ", errno);
    switch (route_) {
    case OutputRoute::StandardOutput:
    case OutputRoute::Direct: break;
    case OutputRoute::Spooled: {
        const int out = standardOutput_ ? kStandardOutput : OpenDevice(path_);
        const bool copied = out >= 0 && CopyFileTo(writePath_, out);
        const int error = errno;
        if (out >= 0 && out != kStandardOutput) close(out);
        if (!copied) fail("cannot write ", error);
        RemoveTemporary(slot_);
        break;
    }
    case OutputRoute::Replaced:
        if (!RenameOver(writePath_, path_)) fail("cannot replace ", errno);
        ForgetTemporary(slot_);
        break;
    }
    for (int& companion : companions_) RemoveTemporary(companion);
    kept_ = true;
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
