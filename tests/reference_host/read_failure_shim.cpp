// read_failure_shim: an LD_PRELOAD library that makes read() of one file
// descriptor fail with EIO once a number of bytes has been read from it,
// for the fault rows of the reference host.
//
//   R326_EIO_FD=0 R326_EIO_AFTER=50000 LD_PRELOAD=.../libread_failure_shim.so PROGRAM ...
//
// Reads of other descriptors pass through unchanged.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadProc = ssize_t (*)(int, void*, size_t);

long long readSoFar = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = reinterpret_cast<ReadProc>(dlsym(RTLD_NEXT, "read"));
    const char* failFd = std::getenv("R326_EIO_FD");
    const char* after = std::getenv("R326_EIO_AFTER");
    if (failFd == nullptr || after == nullptr || fd != std::atoi(failFd)) return next(fd, buffer, count);
    const long long limit = std::atoll(after);
    if (readSoFar >= limit) {
        errno = EIO;
        return -1;
    }
    if (static_cast<long long>(count) > limit - readSoFar)
        count = static_cast<size_t>(limit - readSoFar);
    const ssize_t got = next(fd, buffer, count);
    if (got > 0) readSoFar += got;
    return got;
}
