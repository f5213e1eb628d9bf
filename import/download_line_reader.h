#pragma once
// Reading the download one line at a time into the import's line buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>

namespace r326 {

// Bytes of the import's line buffer: a line of at most 199 characters and
// its terminating zero.
inline constexpr std::size_t kLineBufferSize = 200;
// Bytes behind the buffer that a clearing by eight-byte words may write.
inline constexpr std::size_t kClearingSlack = 8;
// Bytes behind the buffer, always zero, that let a text field of up to this
// width be copied whole from any place in the line (DownloadReader::Field).
inline constexpr std::size_t kFieldSlack = 100;

// What one getline of the reader met in the file, for an observer of the
// download. A line of the file ends at a line feed or at the end of the
// stream; a line longer than 199 characters takes several getlines.
struct FileLineRead {
    // Characters getline stored, a consumed line feed not counted (0 to 199).
    std::size_t stored = 0;
    // Characters before the first zero among them; below `stored` when the
    // line holds a NUL byte.
    std::size_t length = 0;
    // The line feed that ends the line was consumed.
    bool lineFeed = false;
    // 199 characters were stored and the line goes on: its rest comes with
    // the next getline.
    bool partial = false;
};

// The getlines behind one delivered line: one, or two when the first gave
// an empty line.
struct DownloadLineRead {
    FileLineRead reads[2];
    std::size_t count = 0;
};

// The stream, line buffer and read count of one import, which every read
// goes through. The buffer and the count live in the reader, in the call.
class DownloadReader {
public:
    explicit DownloadReader(std::istream& stream) : stream_(stream) {}
    DownloadReader(const DownloadReader&) = delete;
    DownloadReader& operator=(const DownloadReader&) = delete;

    // Reads the next line of the stream into the line buffer and adds one to
    // the read count. A line is the characters up to a line feed (consumed,
    // not stored), at most 199 of them; the rest of a longer line comes with
    // the next read. A line ends at its first zero byte. An empty line is
    // replaced by the line after it, once. A non-empty line loses its last
    // character (the CR of a CR LF line end). At the end or failure of the
    // stream the delivered line is empty. Every byte of the buffer behind
    // the delivered line is zero.
    void ReadDownloadLine();

    // The same read, which also tells `read` what its getlines met.
    void ReadDownloadLine(DownloadLineRead& read);

    // The line the last read delivered, zero-terminated; empty before the
    // first read.
    const char* Line() const { return line_; }
    // Stores the text at `value`, a place in the delivered line (its zero
    // included) or behind it in the buffer, in the text field `field`: at
    // most N - 1 characters, then zeros to the end of the field, as
    // StoreText does. The bytes behind the line are zero, so the field is
    // copied whole, without a test per character.
    template <std::size_t N>
    static void StoreField(char (&field)[N], const char* value)
    {
        static_assert(N <= kFieldSlack, "the copy stays within the buffer's slack");
        std::memcpy(field, value, N);
        field[N - 1] = '\0';
    }
    // Characters of the line the last read delivered, up to its zero.
    std::size_t LineLength() const { return lineLength_; }
    // Reads so far: one per ReadDownloadLine, 32-bit unsigned.
    std::uint32_t ReadCount() const { return readCount_; }
    std::istream& Stream() const { return stream_; }

private:
    // One getline into the buffer, leaving every byte from the line's first
    // zero on zero; gives the line's length. With kTell, also tells `read`
    // what it met (the unobserved read leaves `read` alone, at no cost).
    template <bool kTell>
    std::size_t ReadFileLine(FileLineRead& read);

    std::istream& stream_;
    // The buffer, and behind it room for the last word of a clearing, which
    // writes whole words of zeros, and for a field copied whole: bytes that
    // stay zero.
    alignas(8) char line_[kLineBufferSize + kFieldSlack] = {};
    std::size_t lineLength_ = 0;
    std::uint32_t readCount_ = 0;
    // Leading bytes of the buffer that may be nonzero; every byte behind
    // them is zero.
    std::size_t dirty_ = 0;
};

}  // namespace r326
