#pragma once
// The download on its way to the plug-in: a stream buffer that reads a file
// descriptor, or another stream buffer, a block at a time and hands the
// bytes on, with their line ends repaired in passing.
//
// The plug-in removes the last character of every line itself, which is
// right for the CR LF line ends downloads carry. Repairing, the buffer puts
// a CR before each line feed that has none and a line feed after each CR
// that has none (older software ends its lines in CR alone), and a last
// line without a line end is handed over as if it ended in CR LF. A CR at
// the end of one block and an LF at the start of the next are one CR LF.
// It never reads further ahead than its own block, so it works on pipes and
// on endless streams alike. Without repairing it hands every byte over
// unchanged.

#include <cstddef>
#include <streambuf>

namespace r326 {

enum class LineEnds { Repair, Keep };

class LineEndBuffer : public std::streambuf {
public:
    // Reads the open file descriptor `fd` (not closed here).
    LineEndBuffer(int fd, LineEnds lineEnds);
    // Reads `upstream`, taking what it holds at a time.
    LineEndBuffer(std::streambuf& upstream, LineEnds lineEnds);
    LineEndBuffer(const LineEndBuffer&) = delete;
    LineEndBuffer& operator=(const LineEndBuffer&) = delete;

    // Line feeds that were given a CR so far.
    std::size_t RepairedLineFeeds() const { return repaired_; }
    // Carriage returns that were given a line feed so far.
    std::size_t RepairedCarriageReturns() const { return repairedCr_; }
    // Whether the input ended in a line without a line end that was given one.
    bool EndedLastLine() const { return endedLastLine_; }
    // The errno of a failed read of the file descriptor (the input then
    // ends there), or 0.
    int ReadError() const { return readError_; }
    // From now on each read of the file descriptor first waits for it or
    // for `stop` (a descriptor, -1: none) to be readable, and ends the input
    // as at its end once `stop` is: the reader whose records can no longer
    // go anywhere is not kept waiting for a stalled stream. POSIX only.
    void StopWhenReadable(int stop) { stop_ = stop; }

protected:
    int_type underflow() override;
    // The bytes still to come from the block read last (with the CR or LF
    // still to be put in): what can be read without waiting for the file
    // descriptor or `upstream`; 0 when the next byte needs a read.
    std::streamsize showmanyc() override;

private:
    // Bytes read at a time.
    static constexpr std::size_t kBlockSize = 1 << 16;

    // Reads the next block into data_; false at the end of the input.
    bool Refill();
    // Waits until the descriptor or stop_ is readable; whether stop_ is.
    bool Stopped() const;
    // The first line end in [from, fill_) that lacks its CR or its LF: a
    // line feed with no CR before it (sets `missing` to '\r' and gives the
    // LF), or a CR with another byte than LF after it (sets `missing` to
    // '\n' and gives the byte after the CR). A CR that ends the block is
    // judged when the next block comes. nullptr when there is none.
    char* FindBareLineEnd(char* from, char& missing) const;
    // Hands over the line end that the last line lacks, if it lacks one.
    int_type EndInput();

    int fd_ = -1;
    std::streambuf* upstream_ = nullptr;
    LineEnds lineEnds_;
    // One byte ahead of the block: room for the CR before a bare line feed
    // at the block's start.
    char storage_[1 + kBlockSize];
    char* const data_ = storage_ + 1;
    char* fill_ = data_;  // end of the bytes read into the block
    char* scan_ = data_;  // first byte not yet handed over
    char missingBeforeScan_ = 0;  // the CR or LF still to come before scan_, or 0
    char lastOfBlock_ = '\n';    // last byte read of the block before (a line start)
    bool readAny_ = false;
    bool ended_ = false;
    char lineEnd_[2] = {'\r', '\n'};
    std::size_t repaired_ = 0;
    std::size_t repairedCr_ = 0;
    bool endedLastLine_ = false;
    int readError_ = 0;
    int stop_ = -1;
};

}  // namespace r326
