#include "reading/line_end_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <poll.h>
#  include <unistd.h>
#endif

namespace r326 {

LineEndBuffer::LineEndBuffer(int fd, LineEnds lineEnds) : fd_(fd), lineEnds_(lineEnds)
{
    setg(data_, data_, data_);
}

LineEndBuffer::LineEndBuffer(std::streambuf& upstream, LineEnds lineEnds)
    : upstream_(&upstream), lineEnds_(lineEnds)
{
    setg(data_, data_, data_);
}

bool LineEndBuffer::Refill()
{
    if (ended_) return false;
    if (fill_ > data_) lastOfBlock_ = fill_[-1];
    std::size_t count = 0;
    if (upstream_ != nullptr) {
        // What the upstream buffer holds now, at least one byte: no waiting
        // for a whole block.
        if (upstream_->sgetc() != traits_type::eof()) {
            const std::streamsize held = std::max<std::streamsize>(upstream_->in_avail(), 1);
            count = static_cast<std::size_t>(
                upstream_->sgetn(data_, std::min<std::streamsize>(held, kBlockSize)));
        }
    } else {
        for (;;) {
            if (Stopped()) break;
            const auto got = read(fd_, data_, static_cast<unsigned>(kBlockSize));
            if (got >= 0) {
                count = static_cast<std::size_t>(got);
                break;
            }
            if (errno != EINTR) {
                readError_ = errno;
                break;
            }
        }
    }
    if (count == 0) {
        ended_ = true;
        fill_ = scan_ = data_;
        return false;
    }
    readAny_ = true;
    fill_ = data_ + count;
    scan_ = data_;
    return true;
}

bool LineEndBuffer::Stopped() const
{
#if defined(_WIN32)
    return false;
#else
    if (stop_ < 0) return false;
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (poll(waits, 2, -1) < 0)
        if (errno != EINTR) return false;
    return (waits[1].revents & (POLLIN | POLLHUP)) != 0;
#endif
}

char* LineEndBuffer::FindBareLineEnd(char* from, char& missing) const
{
    for (char* at = from; at < fill_; ++at) {
        if (*at == '\n') {
            const char before = at == data_ ? lastOfBlock_ : at[-1];
            if (before != '\r') {
                missing = '\r';
                return at;
            }
        } else if (*at == '\r' && at + 1 < fill_ && at[1] != '\n') {
            missing = '\n';
            return at + 1;
        }
    }
    return nullptr;
}

LineEndBuffer::int_type LineEndBuffer::EndInput()
{
    // The last byte of the input: Refill kept it on reaching the end.
    const char last = lastOfBlock_;
    if (lineEnds_ == LineEnds::Keep || endedLastLine_ || !readAny_ || last == '\n') {
        setg(data_, data_, data_);
        return traits_type::eof();
    }
    char* begin = lineEnd_;
    if (last == '\r') {
        // A CR alone at the very end is a line end that lacks its LF.
        ++repairedCr_;
        ++begin;
    }
    endedLastLine_ = last != '\r';
    // Handed over once: the next call ends the input.
    lastOfBlock_ = '\n';
    setg(begin, begin, lineEnd_ + 2);
    return traits_type::to_int_type(*begin);
}

std::streamsize LineEndBuffer::showmanyc()
{
    return static_cast<std::streamsize>(fill_ - scan_) + (missingBeforeScan_ != 0 ? 1 : 0);
}

LineEndBuffer::int_type LineEndBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (scan_ == fill_) {
            if (!Refill()) return EndInput();
            // A CR that ended the block before and has no LF here.
            if (lineEnds_ == LineEnds::Repair && lastOfBlock_ == '\r' && *data_ != '\n')
                missingBeforeScan_ = '\n';
        }
        if (lineEnds_ == LineEnds::Keep) {
            setg(scan_, scan_, fill_);
            scan_ = fill_;
            return traits_type::to_int_type(*gptr());
        }
        char* begin = scan_;
        char* searchFrom = scan_;
        if (missingBeforeScan_ != 0) {
            // The byte before scan_ is handed over already (or is the room
            // ahead of the block): the missing CR or LF takes its place.
            *--begin = missingBeforeScan_;
            ++(missingBeforeScan_ == '\r' ? repaired_ : repairedCr_);
            // A bare LF at scan_ has its CR now.
            if (missingBeforeScan_ == '\r') ++searchFrom;
            missingBeforeScan_ = 0;
        }
        char missing = 0;
        char* bare = FindBareLineEnd(searchFrom, missing);
        char* end = bare != nullptr ? bare : fill_;
        missingBeforeScan_ = bare != nullptr ? missing : 0;
        scan_ = end;
        if (end > begin) {
            setg(begin, begin, end);
            return traits_type::to_int_type(*begin);
        }
    }
}

}  // namespace r326
