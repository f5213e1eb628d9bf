#include "text/pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <string.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

#include "text/binary_mode.h"

namespace r326 {

namespace {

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

void UnlinkEveryTemporary()
{
    for (TemporarySlot& slot : temporaries)
        if (slot.used) unlink(slot.path);
}

// Removes every temporary and ends the process by `signal` as it would have
// ended without the handler. Async-signal-safe: unlink, sigaction, raise.
extern "C" void RemoveTemporariesAndRaise(int signal)
{
    UnlinkEveryTemporary();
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
// signal the process was started ignoring (nohup) stays ignored. A file
// size limit (ulimit -f) makes a write fail with EFBIG, an error like a
// full disk, instead of ending the process by SIGXFSZ with its temporaries
// left.
void InstallSignalHandlers()
{
    static const bool installed = [] {
#if !defined(_WIN32)
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
#endif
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

// The signals the handler catches, held back while it lives: they are
// delivered once the outputs are all in place or all as they were.
class HeldSignals {
public:
    HeldSignals()
    {
#if !defined(_WIN32)
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
#endif
    }
    ~HeldSignals()
    {
#if !defined(_WIN32)
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
#if !defined(_WIN32)
    sigset_t before_;
#endif
};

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

// Removes the temporary in `slot` and forgets it; a signal meanwhile
// finds it still there, or gone.
void RemoveTemporary(int& slot)
{
    if (slot < 0) return;
    unlink(temporaries[slot].path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaries[slot].used = 0;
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

// Bytes of a file's name in a folder (NAME_MAX of Linux file systems, and
// of Windows' NTFS in UTF-16 units).
constexpr std::size_t kMaxFileName = 255;
// Bytes a temporary's name must leave for what is added to it: a
// companion's suffix (".marks.tmp") or the kept earlier file's "-old-N".
constexpr std::size_t kNameSuffixRoom = 16;
// The longest extension a hashed temporary's name keeps.
constexpr std::size_t kMaxKeptExtension = 32;

// 16 hexadecimal digits of the 64-bit FNV-1a hash of `name`.
std::string NameHash(const std::string& name)
{
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    constexpr int kHexDigits = 16;
    constexpr int kBitsPerDigit = 4;
    constexpr std::uint64_t kDigitMask = 0xf;
    std::uint64_t hash = kOffsetBasis;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
    std::string hex(kHexDigits, '0');
    for (int i = kHexDigits - 1; i >= 0; --i, hash >>= kBitsPerDigit)
        hex[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & kDigitMask];
    return hex;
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
        const std::string tag = "-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
        std::string name = "." + base + tag + extension;
        // A long name gets its hash instead, so that the temporary, its
        // companions and the kept earlier file fit a folder's names.
        if (name.size() + kNameSuffixRoom > kMaxFileName)
            name = "." + NameHash(base) + tag +
                   (extension.size() <= kMaxKeptExtension ? extension : std::string());
        created = folder + name;
        const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinaryOpenFlag, kNewFileMode);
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

// Inserted before the extension of a temporary's name, the name of a
// target's earlier file while the outputs are put in place.
constexpr const char* kBackupTag = "-old";

// Keeps the file `path` as `name` too: a hard link, or renamed there (then
// `aside`) where the file system refuses links. False with errno set
// (EEXIST: `name` is taken).
bool KeepAside(const std::string& path, const std::string& name, bool& aside)
{
#if defined(_WIN32)
    aside = true;
    if (MoveFileExA(path.c_str(), name.c_str(), 0) != 0) return true;
    errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
    return false;
#else
    // No flags: a symlink is linked itself, never what it points to.
    if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
        aside = false;
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat info;
    if (lstat(name.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    aside = true;
    return std::rename(path.c_str(), name.c_str()) == 0;
#endif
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

}  // namespace

void RemoveEveryTemporary()
{
    UnlinkEveryTemporary();
}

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

// What KeepAll knows of one output while it puts them in place.
struct PendingOutput::Commit {
    PendingOutput* output;
    std::string backup;    // the earlier file kept, or empty: there was none
    bool aside = false;    // the earlier file was renamed to `backup`, not linked
    bool renamed = false;  // the temporary is the target now
};

// Keeps the target's earlier file under a new name beside it: a hard link
// (of a symlink itself, never of what it points to), or the file renamed
// aside where links are refused. Leaves `backup` empty when there is no
// earlier file. False with errno set.
bool PendingOutput::SetBackup(std::string& backup, bool& aside) const
{
    backup.clear();
    aside = false;
    bool isDirectory = false;
    if (route_ != OutputRoute::Replaced || !EntryExists(path_, isDirectory)) return true;
    // Before the extension, never before the dot that starts the name.
    std::size_t start = writePath_.size();
    while (start > 0 && !IsSeparator(writePath_[start - 1])) --start;
    const std::size_t dot = writePath_.rfind('.');
    const std::size_t split = dot != std::string::npos && dot > start ? dot : writePath_.size();
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string name = writePath_.substr(0, split) + kBackupTag +
                                 (attempt == 0 ? "" : "-" + std::to_string(attempt)) +
                                 writePath_.substr(split);
        if (KeepAside(path_, name, aside)) {
            backup = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void PendingOutput::PutBack(std::vector<Commit>& commits)
{
    // Every target as it was: the earlier file back, a new one gone.
    for (Commit& commit : commits) {
        const std::string& target = commit.output->path_;
        if (!commit.backup.empty() && (commit.renamed || commit.aside))
            RenameOver(commit.backup, target);
        else if (!commit.backup.empty())
            unlink(commit.backup.c_str());
        else if (commit.renamed)
            unlink(target.c_str());
    }
}

void KeepAll(const std::vector<PendingOutput*>& outputs)
{
    HeldSignals held;
    std::vector<PendingOutput::Commit> commits;
    for (PendingOutput* output : outputs)
        if (output != nullptr && !output->kept_) commits.push_back({output, {}, false, false});
    const auto discardAll = [&commits] {
        for (PendingOutput::Commit& commit : commits) commit.output->Discard();
    };
    try {
        for (PendingOutput::Commit& commit : commits) commit.output->CloseForKeep();
        for (PendingOutput::Commit& commit : commits) commit.output->CopySpooled();
    } catch (const Failure&) {
        discardAll();
        throw;
    }

    const PendingOutput* failed = nullptr;
    const char* what = "cannot replace ";
    int error = 0;
    for (PendingOutput::Commit& commit : commits) {
        if (commit.output->SetBackup(commit.backup, commit.aside)) continue;
        failed = commit.output;
        what = "cannot keep the earlier file of ";
        error = errno;
        break;
    }
    for (std::size_t i = 0; failed == nullptr && i < commits.size(); ++i) {
        PendingOutput& output = *commits[i].output;
        if (output.route_ != OutputRoute::Replaced) continue;
        if (!RenameOver(output.writePath_, output.path_)) {
            failed = &output;
            error = errno;
            break;
        }
        commits[i].renamed = true;
    }
    if (failed != nullptr) {
        PendingOutput::PutBack(commits);
        discardAll();
        throw Failure{ErrorKind::Io, what + failed->name_ + ": " + std::strerror(error)};
    }
    for (PendingOutput::Commit& commit : commits) {
        if (!commit.backup.empty()) unlink(commit.backup.c_str());
        commit.output->Kept();
    }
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
