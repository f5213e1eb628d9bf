#include "text/pending_output_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#else
#  include <unistd.h>
#endif

#include "text/binary_mode.h"
#include "text/pending_output.h"

namespace r326 {

namespace {

// Permissions of a new file, less the umask.
constexpr int kNewFileMode = 0666;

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

}  // namespace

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

HeldSignals::HeldSignals()
{
#if !defined(_WIN32)
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
#endif
}

HeldSignals::~HeldSignals()
{
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
}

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

std::size_t NameStart(const std::string& path)
{
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    return start;
}

int CreateTemporary(const std::string& folder, const std::string& base, std::string& created)
{
    static std::atomic<int> counter{0};  // threads may make temporaries at once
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

void RemoveEveryTemporary()
{
    UnlinkEveryTemporary();
}

}  // namespace r326
