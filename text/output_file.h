#pragma once
// Where the records and the other outputs go: the one buffer every record
// writer fills, and a C stream for the writers that take one, both passed
// on to a PendingOutput: the standard output, a device, or a temporary
// that becomes the file only when the whole run has succeeded.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/pending_output.h"

namespace r326 {

class OutputFile {
public:
    // Most bytes a caller may ask Room for at once.
    static constexpr std::size_t kMaxRoom = 1 << 14;

    // The standard output.
    OutputFile();
    // The output `path` ("-": the standard output), prepared as
    // PendingOutput does: an existing file is refused unless `replace` is
    // set. Throws OutputExists when it exists, Failure (CannotCreate) when
    // it cannot be created.
    OutputFile(const std::string& path, bool replace);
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
    // Passes everything on and closes the file. Throws Failure (ErrorKind::Io)
    // when a write or the close fails.
    void Close();
    // Puts the closed output in place (PendingOutput::Keep); without it the
    // output is removed again when this object ends.
    void Keep() { output_.Keep(); }
    // The output itself, for KeepAll with the others.
    PendingOutput& Pending() { return output_; }

    // "'PATH'", or "the standard output".
    const std::string& Name() const { return output_.Name(); }

private:
    // Bytes gathered before they go out in one write.
    static constexpr std::size_t kChunkSize = 1 << 16;

    void Flush();

    PendingOutput output_;
    char buffer_[kChunkSize + kMaxRoom];
    std::size_t used_ = 0;
};

// An output beside the records (the plan view, the report, the station
// report) for writers that take a C stream, prepared as OutputFile
// prepares its output ("-": the standard output).
class SideOutputFile {
public:
    SideOutputFile(const std::string& path, bool replace);
    ~SideOutputFile();
    SideOutputFile(const SideOutputFile&) = delete;
    SideOutputFile& operator=(const SideOutputFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::string& Path() const { return output_.Path(); }
    // Passes everything on and closes the stream. Throws Failure (ErrorKind::Io)
    // when a write failed or the close fails.
    void Close();
    // Puts the closed output in place, as OutputFile::Keep.
    void Keep() { output_.Keep(); }
    PendingOutput& Pending() { return output_; }

private:
    PendingOutput output_;
    std::FILE* stream_ = nullptr;
};

}  // namespace r326
