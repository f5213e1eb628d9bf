// rename_failure_shim: an LD_PRELOAD library that makes one call of
// rename() fail with EIO, and every call wait first, for the fault rows of
// the reference host that put its outputs in place.
//
//   R326_RENAME_FAIL_AT=3 LD_PRELOAD=.../librename_failure_shim.so PROGRAM ...
//   R326_RENAME_DELAY_MS=20 LD_PRELOAD=.../librename_failure_shim.so PROGRAM ...
//
// R326_RENAME_FAIL_AT=K: the K-th call of the process fails (the first is 1),
// every other one renames. R326_RENAME_DELAY_MS=MS: each call first sleeps
// MS milliseconds, so that a signal can meet the renames under way.

#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

using RenameProc = int (*)(const char*, const char*);

constexpr long kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;

long calls = 0;

long Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    static const auto next = reinterpret_cast<RenameProc>(dlsym(RTLD_NEXT, "rename"));
    if (const long delay = Setting("R326_RENAME_DELAY_MS"); delay > 0) {
        const timespec wait{delay / kMillisecondsPerSecond,
                            (delay % kMillisecondsPerSecond) * kNanosecondsPerMillisecond};
        nanosleep(&wait, nullptr);
    }
    if (++calls == Setting("R326_RENAME_FAIL_AT")) {
        errno = EIO;
        return -1;
    }
    return next(from, to);
}
