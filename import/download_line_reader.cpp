#include "import/download_line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace r326 {

namespace {

// The character that ends a line of the download.
constexpr char kLineFeed = '\n';

// Bytes of the words in which the stored line is tested for a zero byte.
using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
// Every byte 0x01, and every byte 0x80: for the test of a zero byte in a word.
constexpr Word kLowBits = 0x0101010101010101u;
constexpr Word kHighBits = 0x8080808080808080u;

bool HoldsZero(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, kWordBytes);
    return ((word - kLowBits) & ~word & kHighBits) != 0;
}

// True when the first `stored` bytes of `line` hold a zero byte. Inline,
// and read so that every load finds its bytes in the one store of getline's
// copy that wrote them last: a load spanning two stores (the library's
// strnlen, or a first word that the copy's overlapping last word partly
// rewrote) waits for both to reach the cache. The copy of a short line ends
// with a store of its last 8, 16 or 32 bytes, so whole words are taken from
// the end backwards and the few bytes left at the head one by one.
bool ZeroAmong(const char* line, std::size_t stored)
{
    std::size_t head = stored;
    for (; head >= kWordBytes; head -= kWordBytes)
        if (HoldsZero(line + head - kWordBytes)) return true;
    for (std::size_t i = 0; i < head; ++i)
        if (line[i] == '\0') return true;
    return false;
}

// Sets the bytes of `buffer` from `first` up to `end` to zero, by whole
// words: the last word may run up to seven bytes beyond `end`, over bytes
// that are zero already or over the buffer's slack. Short gaps are the
// rule, and a library call per line cost more.
void ClearFrom(char* buffer, std::size_t first, std::size_t end)
{
    static_assert(kClearingSlack >= kWordBytes - 1, "the last word fits the slack");
    constexpr Word kZeroWord = 0;
    for (std::size_t i = first; i < end; i += kWordBytes) std::memcpy(buffer + i, &kZeroWord, kWordBytes);
}

}  // namespace

// Inline in both reads: a call per getline costs more than the code.
template <bool kTell>
[[gnu::always_inline]] inline std::size_t DownloadReader::ReadFileLine(FileLineRead& read)
{
    stream_.getline(line_, kLineBufferSize, kLineFeed);

    // getline stored what it extracted, less a line feed it found, and a
    // zero behind it.
    const auto extracted = static_cast<std::size_t>(stream_.gcount());
    const std::size_t stored = extracted > 0 && stream_.good() ? extracted - 1 : extracted;

    // The line ends at its first zero: a NUL byte inside it, or the one
    // getline put behind it. Whatever getline stored behind a NUL, and what
    // the last read left behind the new line, is cleared, so the buffer
    // reads as if it had been cleared before the read.
    const std::size_t length = ZeroAmong(line_, stored) ? strnlen(line_, stored) : stored;
    const std::size_t end = std::max(dirty_, stored + 1);
    ClearFrom(line_, length + 1, end);
    dirty_ = length;

    // A line longer than the buffer fills it with 199 characters and marks
    // the stream failed; clear that mark so the rest of the line comes with
    // the next read.
    // (The count first: it is at hand, the stream's state is not.)
    const bool partial =
        stored == kLineBufferSize - 1 && stream_.fail() && !stream_.bad() && !stream_.eof();
    if (partial) stream_.clear(stream_.rdstate() & ~std::ios_base::failbit);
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
