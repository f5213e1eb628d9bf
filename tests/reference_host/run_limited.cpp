// run_limited: runs a program under resource limits, for the end-to-end
// tests of the reference host.
//
//   run_limited [--address-space BYTES] [--data BYTES] [--file-size BYTES] PROGRAM ARGS...
//
// --address-space caps the virtual memory (RLIMIT_AS), so a program that
// grows with its input fails; --data caps its heap and other private
// writable memory (RLIMIT_DATA), the same without counting the code of the
// shared libraries it maps; --file-size caps the size of every file it
// writes (RLIMIT_FSIZE), so its writes fail with EFBIG instead of ending it
// by SIGXFSZ, which is ignored. Exits 125 when it cannot run PROGRAM.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exit code when the program cannot be started.
constexpr int kCannotRun = 125;

bool SetLimit(int resource, const char* bytes)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(bytes, &end, 10);
    if (end == bytes || *end != '\0') return false;
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    return setrlimit(resource, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        int resource = 0;
        if (std::strcmp(argv[i], "--address-space") == 0)
            resource = RLIMIT_AS;
        else if (std::strcmp(argv[i], "--data") == 0)
            resource = RLIMIT_DATA;
        else if (std::strcmp(argv[i], "--file-size") == 0)
            resource = RLIMIT_FSIZE;
        else
            break;
        if (!SetLimit(resource, argv[i + 1])) {
            std::fprintf(stderr, "run_limited: cannot set %s %s\n", argv[i], argv[i + 1]);
            return kCannotRun;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: run_limited [--address-space B] [--data B] [--file-size B] PROGRAM ARGS...\n");
        return kCannotRun;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "run_limited: cannot run %s: %s\n", argv[i], std::strerror(errno));
    return kCannotRun;
}
