#pragma once
// Reading the download one line at a time into the import's line buffer.

#include <cstddef>
#include <cstdint>
#include <istream>

// Bytes of the import's line buffer: a line of at most 199 characters and
// its terminating zero.
inline constexpr std::size_t kLineBufferSize = 200;

// The stream, line buffer and read count of one import, which every read
// goes through.
struct DownloadReader {
    DownloadReader(std::istream& stream_, char (&line_)[kLineBufferSize], std::uint32_t& readCount_)
        : stream(stream_), line(line_), readCount(readCount_)
    {
    }

    std::istream& stream;
    char (&line)[kLineBufferSize];
    std::uint32_t& readCount;
    // Leading bytes of `line` that the last read wrote; every byte behind
    // them is zero. The whole buffer until the first read.
    std::size_t written = kLineBufferSize;
};

// Reads the next line of the stream into the line buffer and adds one to
// the read count. The buffer is cleared first, so every byte behind the
// delivered line is zero. A line is the characters up to a line feed
// (consumed, not stored), at most 199 of them; the rest of a longer line
// comes with the next read. An empty line is replaced by the line after it,
// once. A non-empty line loses its last character (the CR of a CR LF line
// end). At the end or failure of the stream the delivered line is empty.
void ReadDownloadLine(DownloadReader& reader);
