#include "import/download_line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "import/stream_line.h"

namespace r326 {

namespace {

// Bytes of the words in which the buffer is cleared.
using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);

// Sets the bytes of `buffer` from `first` up to `end` to zero, by whole
// words: the last word may run up to seven bytes beyond `end`, over bytes
// that are zero already or over the buffer's slack. Short gaps are the
// rule, and a library call per line cost more.
void ClearFrom(char* buffer, std::size_t first, std::size_t end)
{
    static_assert(kClearingSlack >= kWordBytes - 1 && kFieldSlack >= kClearingSlack,
                  "the last word fits the slack");
    constexpr Word kZeroWord = 0;
    for (std::size_t i = first; i < end; i += kWordBytes) std::memcpy(buffer + i, &kZeroWord, kWordBytes);
}

}  // namespace

// Inline in both reads: a call per getline costs more than the code.
template <bool kTell>
[[gnu::always_inline]] inline std::size_t DownloadReader::ReadFileLine(FileLineRead& read)
{
    // One getline, taken straight from the stream's buffer, which also
    // tells where the line's first zero is.
    const StreamLine got = ReadStreamLine(stream_, line_, kLineBufferSize);

    // getline stored what it extracted, less a line feed it found, and a
    // zero behind it.
    const std::size_t extracted = got.extracted;
    const std::size_t stored =
        extracted > 0 && got.state == std::ios_base::goodbit ? extracted - 1 : extracted;

    // The line ends at its first zero: a NUL byte inside it, or the one
    // getline put behind it. Whatever getline stored behind a NUL, and what
    // the last read left behind the new line, is cleared, so the buffer
    // reads as if it had been cleared before the read.
    const std::size_t length = got.length;
    const std::size_t end = std::max(dirty_, stored + 1);
    ClearFrom(line_, length + 1, end);
    dirty_ = length;

    // A line longer than the buffer fills it with 199 characters and marks
    // the stream failed; clear that mark so the rest of the line comes with
    // the next read.
    constexpr std::ios_base::iostate kEndOrFailure =
        std::ios_base::eofbit | std::ios_base::failbit | std::ios_base::badbit;
    const bool partial =
        stored == kLineBufferSize - 1 && (got.state & kEndOrFailure) == std::ios_base::failbit;
    if (partial) stream_.clear(got.state & ~std::ios_base::failbit);
    if constexpr (kTell) read = FileLineRead{stored, length, extracted > stored, partial};
    return length;
}

void DownloadReader::ReadDownloadLine()
{
    FileLineRead unused;
    std::size_t length = ReadFileLine<false>(unused);
    if (length == 0) length = ReadFileLine<false>(unused);
    if (length > 0) line_[--length] = '\0';
    lineLength_ = length;
    ++readCount_;
}

void DownloadReader::ReadDownloadLine(DownloadLineRead& read)
{
    read.count = 1;
    std::size_t length = ReadFileLine<true>(read.reads[0]);
    if (length == 0) {
        read.count = 2;
        length = ReadFileLine<true>(read.reads[1]);
    }
    if (length > 0) line_[--length] = '\0';
    lineLength_ = length;
    ++readCount_;
}

}  // namespace r326
