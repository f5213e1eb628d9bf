#include "text/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#else
#  include <unistd.h>
#endif

#include "text/pending_output_temporaries.h"

namespace r326 {

int CreateUnnamedTemporary()
{
    const std::string folder = TemporaryFolder();
#if defined(_WIN32)
    // _O_TEMPORARY: Windows removes the file when it is closed, also when
    // the process ends.
    static std::atomic<int> counter{0};  // threads may make temporaries at once
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string name = folder + "r326-tmp-" + std::to_string(_getpid()) + "-" +
                                 std::to_string(++counter);
        const int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
#else
    // The file's name until it is removed, which mkstemp completes.
    const std::string name = folder + "r326-tmp-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) ::unlink(path.data());
    return fd;
#endif
}

std::FILE* OpenUnnamedTemporary()
{
    const int fd = CreateUnnamedTemporary();
    if (fd < 0) return nullptr;
#if defined(_WIN32)
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) _close(fd);
#else
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) ::close(fd);
#endif
    return file;
}

}  // namespace r326
