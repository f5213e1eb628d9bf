#pragma once
// The download named on the command line, open for reading as it is: a
// file, a pipe, a FIFO or a device, or the standard input for "-".

#include <string>

#include "text/error_kind.h"

namespace r326 {

// How every message names the standard input, as compilers do.
inline constexpr const char* kStandardInputName = "<stdin>";

class DownloadFile {
public:
    // Opens `path` in binary mode ("-": the standard input). Throws Failure
    // NoInput when it cannot be opened or is a directory.
    explicit DownloadFile(const std::string& path);
    // Closes a file it opened.
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    int Descriptor() const { return fd_; }
    // "'PATH'", or kStandardInputName.
    const std::string& Name() const { return name_; }

    // The failure of a read of this download with the errno `error`:
    // Io, naming the download and the system's reason.
    Failure ReadFailure(int error) const;

private:
    int fd_ = -1;
    bool opened_ = false;
    std::string name_;
};

}  // namespace r326
