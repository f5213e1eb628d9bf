#include "download_line_reader.h"

#include <cstring>

namespace {

// The character that ends a line of the download.
constexpr char kLineFeed = '\n';

// Reads one line of the file into the buffer, leaving it as if it had been
// cleared first: getline overwrites the start of the buffer, so only the
// bytes that the last read wrote behind the new line are cleared (all
// others are zero already).
void ReadFileLine(DownloadReader& reader)
{
    std::istream& stream = reader.stream;
    stream.getline(reader.line, kLineBufferSize, kLineFeed);

    // getline stored what it extracted, less a line feed it found, and a
    // zero behind it.
    const auto extracted = static_cast<std::size_t>(stream.gcount());
    const std::size_t stored = extracted > 0 && stream.good() ? extracted - 1 : extracted;
    const std::size_t written = stored + 1;
    if (written < reader.written)
        std::memset(reader.line + written, 0, reader.written - written);
    reader.written = written;

    // A line longer than the buffer fills it with 199 characters and marks
    // the stream failed; clear that mark so the rest of the line comes with
    // the next read.
    if (stream.fail() && !stream.bad() && !stream.eof() && stored == kLineBufferSize - 1)
        stream.clear(stream.rdstate() & ~std::ios_base::failbit);
}

}  // namespace

void ReadDownloadLine(DownloadReader& reader)
{
    ReadFileLine(reader);
    if (reader.line[0] == '\0') ReadFileLine(reader);
    const std::size_t length = std::strlen(reader.line);
    if (length > 0) reader.line[length - 1] = '\0';
    ++reader.readCount;
}
