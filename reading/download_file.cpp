/*
 * Turns the given path into a descriptor to read and the name its messages use; name_ is set
 * before stat and open, because the constructor's own failures quote it just as ReadFailure does.
 */
#include "reading/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "text/binary_mode.h"

namespace r326 {

namespace {

constexpr int kStandardInput = 0;

}  // namespace

DownloadFile::DownloadFile(const std::string& path)
{
    if (path == "-") {
        fd_ = kStandardInput;
        name_ = kStandardInputName;
        SetBinaryMode(kStandardInput);
    } else {
        name_ = "'" + path + "'";
        // Asked before opening: Windows cannot open a folder at all.
        struct stat info;
        // A failed stat is passed over here: open then reports the reason.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            throw Failure{ErrorKind::NoInput, "cannot open " + name_ + ": it is a directory"};
        fd_ = open(path.c_str(), O_RDONLY | kBinaryOpenFlag);
        if (fd_ < 0) throw Failure{ErrorKind::NoInput, "cannot open " + name_ + ": " + std::strerror(errno)};
        // Set only after a successful open, so the destructor leaves the standard input open.
        opened_ = true;
    }
}

DownloadFile::~DownloadFile()
{
    if (opened_) close(fd_);
}

Failure DownloadFile::ReadFailure(int error) const
{
    return Failure{ErrorKind::Io, "error reading " + name_ + ": " + std::strerror(error)};
}

}  // namespace r326
