/*
 * Gathers record bytes in a fixed buffer that goes to the descriptor in large writes, and offers a
 * C stream over the same kind of output. Nothing flushes OutputFile's buffer on destruction, so
 * Close must precede Keep or the tail is lost. Failed writes surface as exceptions.
 */
#include "text/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "text/error_kind.h"

namespace r326 {

namespace {

// The failure of a write to `name`; an exhausted memory (ENOMEM) is one.
Failure WriteFailure(const std::string& name, int error)
{
    if (error == ENOMEM) throw std::bad_alloc();
    return Failure{ErrorKind::Io, "cannot write " + name +
                                      (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

}  // namespace

OutputFile::OutputFile() : output_("-", false) {}

OutputFile::OutputFile(const std::string& path, bool replace) : output_(path, replace) {}

char* OutputFile::Room(std::size_t size)
{
    // Below a chunk, the buffer has kMaxRoom bytes to spare.
    if (used_ >= kChunkSize || size > kMaxRoom) Flush();
    // used_ is at most 65535 here, so 16384 more bytes still fit the buffer's 81920.
    return buffer_ + used_;
}

void OutputFile::Append(std::string_view text)
{
    while (!text.empty()) {
        // A text of 40000 bytes goes as 16384, 16384 and 7232.
        const std::size_t piece = std::min(text.size(), kMaxRoom);
        char* at = Room(piece);
        std::memcpy(at, text.data(), piece);
        Wrote(at + piece);
        text.remove_prefix(piece);
    }
}

void OutputFile::Flush()
{
    if (used_ == 0) return;
    if (!WriteAll(output_.Descriptor(), buffer_, used_)) throw WriteFailure(Name(), errno);
    used_ = 0;
}

void OutputFile::Close()
{
    Flush();
    if (!output_.CloseDescriptor()) throw WriteFailure(Name(), errno);
}

SideOutputFile::SideOutputFile(const std::string& path, bool replace) : output_(path, replace)
{
    if (output_.Route() == OutputRoute::StandardOutput) {
        stream_ = stdout;
        return;
    }
    stream_ = fdopen(output_.Descriptor(), "wb");
    if (stream_ == nullptr)
        throw Failure{ErrorKind::CannotCreate,
                      "cannot create " + output_.Name() + ": " + std::strerror(errno)};
    // The stream owns the descriptor from here; leaving it in output_ too would close it twice.
    output_.ReleaseDescriptor();
}

SideOutputFile::~SideOutputFile()
{
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
}

void SideOutputFile::Close()
{
    if (stream_ == nullptr) return;
    // A stale errno would be reported as the reason when only an earlier write failed.
    errno = 0;
    std::FILE* const stream = stream_;
    // Cleared first, so that the destructor cannot close the stream again after a throw.
    stream_ = nullptr;
    const bool failed = std::ferror(stream) != 0;
    const bool closed = stream == stdout ? std::fflush(stream) == 0 : std::fclose(stream) == 0;
    if (failed || !closed) throw WriteFailure(output_.Name(), errno);
}

}  // namespace r326
