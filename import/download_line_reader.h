#pragma once
// Reading the download one line at a time into the import's line buffer.

#include <cstddef>
#include <cstdint>
#include <istream>

// Bytes of the import's line buffer: a line of at most 199 characters and
// its terminating zero.
inline constexpr std::size_t kLineBufferSize = 200;

// Reads the next line of `stream` into `line` and adds one to `readCount`.
// The buffer is cleared first, so every byte behind the delivered line is
// zero. A line is the characters up to a line feed (consumed, not stored),
// at most 199 of them; the rest of a longer line comes with the next read.
// An empty line is replaced by the line after it, once. A non-empty line
// loses its last character (the CR of a CR LF line end). At the end or
// failure of the stream the delivered line is empty.
void ReadDownloadLine(char (&line)[kLineBufferSize], std::istream& stream,
                      std::uint32_t& readCount);
