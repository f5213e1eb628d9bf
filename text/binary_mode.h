#pragma once
// Files as bytes on every system: Windows translates LF to CR LF (and stops
// reading at a Ctrl-Z) unless a descriptor is opened or set in binary mode;
// other systems have no such mode.

#include <fcntl.h>

#if defined(_WIN32)
#  include <io.h>
#endif

namespace r326 {

// The flag open() takes for binary mode: O_BINARY on Windows, 0 elsewhere.
#if defined(_WIN32)
inline constexpr int kBinaryOpenFlag = O_BINARY;
#else
inline constexpr int kBinaryOpenFlag = 0;
#endif

// Puts the open descriptor `fd` (the standard input or output) in binary
// mode; does nothing where there is no such mode.
inline void SetBinaryMode(int fd)
{
#if defined(_WIN32)
    _setmode(fd, _O_BINARY);
#else
    static_cast<void>(fd);
#endif
}

}  // namespace r326
