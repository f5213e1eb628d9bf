#pragma once
// Where the records go: the one buffer every writer fills, passed on to the
// standard output or to a file in large writes.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/error_kind.h"

namespace r326 {

// What the output files throw when the file exists and may not be
// replaced: a Failure of kind CannotCreate whose message names the file.
struct OutputExists : Failure {};

class OutputFile {
public:
    // Most bytes a caller may ask Room for at once.
    static constexpr std::size_t kMaxRoom = 1 << 14;

    // The standard output.
    OutputFile();
    // Creates the file `path`. An existing file is refused unless `replace`
    // is set. Throws Failure (ErrorKind::CannotCreate; OutputExists when it exists) when the file exists or cannot be
    // created.
    OutputFile(const std::string& path, bool replace);
    // A regular file this object opened is removed again unless Close
    // succeeded: a failed run leaves no partial output behind.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Room for `size` (at most kMaxRoom) bytes at the end of the buffer;
    // write them there and hand the end of what was written to Wrote.
    // Passes a full buffer on first, which throws Failure (ErrorKind::Io) when the
    // write fails.
    char* Room(std::size_t size);
    void Wrote(char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
    // Appends `text` of any length.
    void Append(std::string_view text);
    // Passes everything on and closes a created file, which is then kept.
    // Throws Failure (ErrorKind::Io) when a write or the close fails.
    void Close();

    // "'PATH'", or "the standard output".
    const std::string& Name() const { return name_; }

private:
    // Bytes gathered before they go out in one write.
    static constexpr std::size_t kChunkSize = 1 << 16;

    void Flush();

    int fd_;
    bool opened_ = false;   // this object opened `path_`
    bool created_ = false;  // ... and it is a regular file, removed after a failure
    bool closed_ = false;
    std::string path_;
    std::string name_;
    char buffer_[kChunkSize + kMaxRoom];
    std::size_t used_ = 0;
};

// Creates `path` for writing, as an output file is created: an existing
// file is refused unless `replace` is set; throws Failure (ErrorKind::CannotCreate; OutputExists when it exists) when it
// exists or cannot be created. `regular` tells whether it is a regular file
// (one that a failed run removes again). Gives the open descriptor.
int CreateOutputDescriptor(const std::string& path, bool replace, bool& regular);

// A file beside the main output (the plan view, the report, the station
// report) for writers that take a C stream. Created as OutputFile creates
// its file, and likewise removed again unless Close succeeded.
class SideOutputFile {
public:
    SideOutputFile(const std::string& path, bool replace);
    ~SideOutputFile();
    SideOutputFile(const SideOutputFile&) = delete;
    SideOutputFile& operator=(const SideOutputFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::string& Path() const { return path_; }
    // Closes the file, which is then kept. Throws Failure (ErrorKind::Io) when a
    // write failed or the close fails; the file is removed then.
    void Close();

private:
    std::string path_;
    bool regular_ = false;
    std::FILE* stream_ = nullptr;
};

}  // namespace r326
