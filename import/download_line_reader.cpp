#include "download_line_reader.h"

#include <cstring>

namespace {

// Clears the buffer and reads one line of the file into it.
void ReadFileLine(char (&line)[kLineBufferSize], std::istream& stream)
{
    std::memset(line, 0, kLineBufferSize);
    stream.getline(line, kLineBufferSize);
    // A line longer than the buffer fills it with 199 characters and marks
    // the stream failed; clear that mark so the rest of the line comes with
    // the next read.
    if (stream.fail() && !stream.bad() && !stream.eof() &&
        stream.gcount() == static_cast<std::streamsize>(kLineBufferSize - 1))
        stream.clear(stream.rdstate() & ~std::ios_base::failbit);
}

}  // namespace

void ReadDownloadLine(char (&line)[kLineBufferSize], std::istream& stream,
                      std::uint32_t& readCount)
{
    ReadFileLine(line, stream);
    if (line[0] == '\0') ReadFileLine(line, stream);
    const std::size_t length = std::strlen(line);
    if (length > 0) line[length - 1] = '\0';
    ++readCount;
}
