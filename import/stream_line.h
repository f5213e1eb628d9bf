#pragma once
// One line of an input stream, read straight from its stream buffer's get
// area: the bytes, the count, the state bits, the consumed bytes, the calls
// of the buffer and the exceptions are those of
// istream::getline(line, size, '\n'), and the read also gives the line's
// length up to its first zero byte, a zero being noted in the same pass
// that finds the line feed.
//
// The stream's extraction count (gcount()) has no public setter, so the
// direct read is built only with libstdc++ (__GLIBCXX__), on little-endian
// machines, and this file is the one place that reaches into the library;
// elsewhere, or with R326_PLAIN_GETLINE defined, the read is a plain
// getline followed by a search for the zero.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <istream>
#include <streambuf>

#if defined(__GLIBCXX__) && !defined(R326_PLAIN_GETLINE) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <cxxabi.h>
#define R326_DIRECT_LINE_READ 1
#else
#define R326_DIRECT_LINE_READ 0
#endif

namespace r326 {

// What one line read met.
struct StreamLine {
    // Characters extracted, a consumed line feed included: what the stream's
    // gcount() gives afterwards.
    std::size_t extracted = 0;
    // Characters stored before the first zero among them (a NUL byte of the
    // line, or the zero stored behind it).
    std::size_t length = 0;
    // The stream's state after the read.
    std::ios_base::iostate state = std::ios_base::goodbit;
};

// True when this build reads lines from the get area, false when it calls
// istream::getline.
inline constexpr bool kDirectLineRead = R326_DIRECT_LINE_READ != 0;

// Reads one line of `stream` into `line` exactly as
// stream.getline(line, size, '\n') does (size at least 1): at most size - 1
// characters up to a line feed, which is consumed and not stored, then a
// zero; the same bytes stored and consumed, the same gcount(), state bits,
// exceptions and calls of the stream buffer (underflow, uflow) in the same
// order. Gives the count, the length of the line up to its first zero and
// the stream's state afterwards.
inline StreamLine ReadStreamLine(std::istream& stream, char* line, std::size_t size);

namespace stream_line_detail {

constexpr char kLineFeed = '\n';

// The length up to the first zero among the `stored` characters of `line`.
inline std::size_t LengthToZero(const char* line, std::size_t stored)
{
    const void* zero = std::memchr(line, '\0', stored);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - line) : stored;
}

// The plain read: getline, then the search for a zero among what it stored
// (the characters it extracted, less a line feed it consumed).
inline StreamLine PlainStreamLine(std::istream& stream, char* line, std::size_t size)
{
    stream.getline(line, static_cast<std::streamsize>(size), kLineFeed);
    const auto extracted = static_cast<std::size_t>(stream.gcount());
    const std::size_t stored = extracted > 0 && stream.good() ? extracted - 1 : extracted;
    return {extracted, LengthToZero(line, stored), stream.rdstate()};
}

#if R326_DIRECT_LINE_READ

// The get area of any stream buffer, through its protected members: a
// pointer to a member named through a derived class is the standard's way.
class GetArea : public std::streambuf {
public:
    static const char* Next(std::streambuf& buffer) { return (buffer.*&GetArea::gptr)(); }
    static const char* End(std::streambuf& buffer) { return (buffer.*&GetArea::egptr)(); }
    static void Advance(std::streambuf& buffer, std::size_t count)
    {
        (buffer.*&GetArea::gbump)(static_cast<int>(count));
    }
};

// The stream's extraction count: libstdc++'s member behind gcount().
class ExtractionCount : public std::istream {
public:
    static void Set(std::istream& stream, std::size_t count)
    {
        stream.*&ExtractionCount::_M_gcount = static_cast<std::streamsize>(count);
    }
};

using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr std::size_t kBitsPerByte = 8;
// Every byte 0x01, every byte 0x80, every byte a line feed.
constexpr Word kLowBits = 0x0101010101010101u;
constexpr Word kHighBits = 0x8080808080808080u;
constexpr Word kLineFeeds = kLowBits * static_cast<unsigned char>(kLineFeed);

inline Word LoadWord(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, kWordBytes);
    return word;
}

inline void StoreWord(char* bytes, Word word) { std::memcpy(bytes, &word, kWordBytes); }

// The high bit of every zero byte of `word`, and maybe of bytes above the
// first zero byte: the lowest set bit always marks the first zero byte.
inline Word ZeroBytes(Word word) { return (word - kLowBits) & ~word & kHighBits; }

// Index of the byte whose high bit is the lowest set bit of `marks` (not 0).
inline std::size_t FirstMarked(Word marks)
{
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / kBitsPerByte;
}

// Every bit of the `count` lowest bytes (count below 8).
inline Word LowBytes(std::size_t count)
{
    return (Word{1} << (count * kBitsPerByte)) - 1;
}

// Copies `count` bytes (below 8) in at most two overlapping stores.
inline void CopyShort(char* to, const char* from, std::size_t count)
{
    if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + count - 2, from + count - 2, 2);
    } else if (count == 1) {
        *to = *from;
    }
}

// Copies the `count` bytes before a line feed: the last eight of them in
// one store (over bytes copied already), or fewer than eight piece by piece.
inline void CopyBefore(char* to, const char* from, std::size_t count)
{
    if (count >= kWordBytes)
        StoreWord(to + count - kWordBytes, LoadWord(from + count - kWordBytes));
    else
        CopyShort(to, from, count);
}

// What the scan of a window of the get area found.
struct Scan {
    // Bytes copied: those before the first line feed, or the whole window.
    std::size_t copied;
    // One of the copied bytes is zero.
    bool zero;
};

// The scan of a window shorter than a word, byte by byte.
inline Scan ScanBytes(const char* from, std::size_t window, char* to)
{
    bool zero = false;
    for (std::size_t i = 0; i < window; ++i) {
        const char c = from[i];
        if (c == kLineFeed) return {i, zero};
        to[i] = c;
        zero = zero || c == '\0';
    }
    return {window, zero};
}

// The marks of the bytes of `word` before its first line feed (`feeds`,
// not 0): the bits below the lowest mark.
inline Word BeforeFirst(Word marks, Word feeds) { return marks & ((feeds & (0 - feeds)) - 1); }

// Copies the `window` bytes at `from` to `to` up to the first line feed
// among them, testing eight bytes at a time for the line feed and for a
// zero. Reads only the window and writes only the copied bytes. The last
// word of a window that is not a whole number of words overlaps the one
// before it, whose bytes are masked out. (A zero byte's mark is exact; a false mark
// can only follow a true one in the same word, so "any zero" is exact.)
inline Scan ScanWindow(const char* from, std::size_t window, char* to)
{
    if (window < kWordBytes) return ScanBytes(from, window, to);
    Word zeros = 0;
    std::size_t at = 0;
    for (; at + kWordBytes <= window; at += kWordBytes) {
        const Word word = LoadWord(from + at);
        const Word feeds = ZeroBytes(word ^ kLineFeeds);
        if (feeds != 0) {
            const std::size_t end = at + FirstMarked(feeds);
            zeros |= BeforeFirst(ZeroBytes(word), feeds);
            CopyBefore(to, from, end);
            return {end, zeros != 0};
        }
        zeros |= ZeroBytes(word);
        StoreWord(to + at, word);
    }
    std::size_t copied = window;
    if (at < window) {
        const std::size_t start = window - kWordBytes;
        const Word fresh = ~LowBytes(at - start);
        const Word word = LoadWord(from + start);
        const Word feeds = ZeroBytes(word ^ kLineFeeds) & fresh;
        if (feeds != 0) {
            copied = start + FirstMarked(feeds);
            zeros |= BeforeFirst(ZeroBytes(word) & fresh, feeds);
            CopyBefore(to, from, copied);
        } else {
            zeros |= ZeroBytes(word) & fresh;
            StoreWord(to + start, word);
        }
    }
    return {copied, zeros != 0};
}

// The sentry of an unformatted read has work to do (it sets failbit on a
// stream that is not good, and flushes a tied stream) only then: such reads
// are left to getline itself.
inline bool NeedsSentry(const std::istream& stream)
{
    return !stream.good() || stream.tie() != nullptr;
}

#endif  // R326_DIRECT_LINE_READ

}  // namespace stream_line_detail

#if R326_DIRECT_LINE_READ

namespace stream_line_detail {

// libstdc++'s getline for char on a good, untied stream, step by step: the
// same calls of the buffer (sgetc, snextc, sbumpc) at the same places, and
// where it searches and copies the available part of the get area, one scan
// of it that also notes a zero. Out of line: it runs where a line crosses
// the end of the get area, and for lines longer than the buffer.
[[gnu::noinline]] inline StreamLine StepwiseStreamLine(std::istream& stream, char* line,
                                                       std::size_t size)
{
    using Traits = std::istream::traits_type;
    std::streambuf& buffer = *stream.rdbuf();
    const Traits::int_type eof = Traits::eof();
    const Traits::int_type lineFeed = Traits::to_int_type(kLineFeed);
    // The stream was good: its state afterwards is what the read sets.
    std::ios_base::iostate state = std::ios_base::goodbit;
    std::size_t count = 0;
    bool zero = false;  // a zero among the stored characters
    char* out = line;
    try {
        Traits::int_type c = buffer.sgetc();
        bool lineFeedTaken = false;
        while (count + 1 < size && c != eof && c != lineFeed) {
            const auto available =
                static_cast<std::size_t>(GetArea::End(buffer) - GetArea::Next(buffer));
            const std::size_t room = size - count - 1;
            const std::size_t window = available < room ? available : room;
            if (window > 1) {
                const Scan scan = ScanWindow(GetArea::Next(buffer), window, out);
                const std::size_t copied = scan.copied;
                zero = zero || scan.zero;
                out += copied;
                count += copied;
                if (copied < window) {
                    // The line feed lies in the get area, where getline's
                    // sgetc and sbumpc of it only move the next pointer.
                    GetArea::Advance(buffer, copied + 1);
                    ++count;
                    lineFeedTaken = true;
                    break;
                }
                GetArea::Advance(buffer, copied);
                c = buffer.sgetc();
            } else {
                const char stored = Traits::to_char_type(c);
                zero = zero || stored == '\0';
                *out++ = stored;
                ++count;
                c = buffer.snextc();
            }
        }
        if (!lineFeedTaken) {
            if (c == eof) {
                state |= std::ios_base::eofbit;
            } else if (c == lineFeed) {
                ++count;
                buffer.sbumpc();
            } else {
                state |= std::ios_base::failbit;
            }
        }
    } catch (__cxxabiv1::__forced_unwind&) {
        ExtractionCount::Set(stream, count);
        stream._M_setstate(std::ios_base::badbit);
        throw;
    } catch (...) {
        // Sets badbit without throwing ios_base::failure, and rethrows what
        // the buffer threw when badbit is among the stream's exceptions.
        ExtractionCount::Set(stream, count);
        stream._M_setstate(std::ios_base::badbit);
        state |= std::ios_base::badbit;
    }
    ExtractionCount::Set(stream, count);
    *out = '\0';
    if (count == 0) state |= std::ios_base::failbit;
    // Badbit is set already; setstate adds the rest, and may throw.
    if (state != std::ios_base::goodbit) stream.setstate(state);
    const auto stored = static_cast<std::size_t>(out - line);
    return {count, zero ? LengthToZero(line, stored) : stored, state};
}

}  // namespace stream_line_detail

[[gnu::always_inline]] inline StreamLine ReadStreamLine(std::istream& stream, char* line,
                                                      std::size_t size)
{
    using namespace stream_line_detail;
    if (NeedsSentry(stream)) return PlainStreamLine(stream, line, size);

    // The common read: the line and its line feed lie in the get area.
    // There the stepwise read calls no function of the buffer: its sgetc
    // finds a character, its first search the line feed, and its sgetc and
    // sbumpc of the line feed only move the next pointer. Any other read
    // starts again stepwise; nothing has been consumed, and the bytes
    // copied here are copied again the same.
    std::streambuf& buffer = *stream.rdbuf();
    const char* next = GetArea::Next(buffer);
    const auto available = static_cast<std::size_t>(GetArea::End(buffer) - next);
    const std::size_t room = size - 1;
    const std::size_t window = available < room ? available : room;
    if (window > 1) {
        const Scan scan = ScanWindow(next, window, line);
        if (scan.copied < window) {
            const std::size_t count = scan.copied + 1;
            GetArea::Advance(buffer, count);
            ExtractionCount::Set(stream, count);
            line[scan.copied] = '\0';
            const std::size_t length = scan.zero ? LengthToZero(line, scan.copied) : scan.copied;
            return {count, length, std::ios_base::goodbit};
        }
    }
    return StepwiseStreamLine(stream, line, size);
}

#else

inline StreamLine ReadStreamLine(std::istream& stream, char* line, std::size_t size)
{
    return stream_line_detail::PlainStreamLine(stream, line, size);
}

#endif  // R326_DIRECT_LINE_READ

}  // namespace r326
