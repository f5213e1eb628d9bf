#include "reference_host/progress_line.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include "text/formatted_number.h"

namespace r326 {

namespace {

// A run shorter than this shows no progress: most runs end before it.
constexpr std::chrono::seconds kShowAfter{2};
// The line is redrawn at most this often.
constexpr std::chrono::milliseconds kRedrawInterval{250};
// The clock is looked at once per this many points (a power of two).
constexpr std::uint64_t kPointsPerLook = 1024;
// Bytes in the MB the line counts in.
constexpr double kBytesPerMb = 1e6;
// From this rate on, the rate is given in millions of points per second.
constexpr double kMillion = 1e6;

// Back to the start of the line and erase it (ANSI / VT100).
constexpr const char* kClearLine = "\r\033[K";

// The download's offset, 0 where it has none (a pipe).
std::uint64_t OffsetOf(int fd)
{
#if defined(_WIN32)
    (void)fd;
    return 0;
#else
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
#endif
}

// The size of a regular file, 0 for anything else.
std::uint64_t SizeOf(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::string ProgressText(std::uint64_t bytes, std::uint64_t size, std::uint64_t points, double seconds)
{
    std::string text;
    if (size > 0)
        text = Formatted("%.1f", static_cast<double>(bytes) / kBytesPerMb) + " of " +
               Formatted("%.1f", static_cast<double>(size) / kBytesPerMb) + " MB, ";
    else if (bytes > 0)
        text = Formatted("%.1f", static_cast<double>(bytes) / kBytesPerMb) + " MB read, ";
    text += std::to_string(points) + (points == 1 ? " point" : " points");
    if (seconds > 0) {
        const double rate = static_cast<double>(points) / seconds;
        text += rate >= kMillion ? ", " + Formatted("%.1f", rate / kMillion) + " M points/s"
                                 : ", " + Formatted("%.0f", rate) + " points/s";
    }
    return text;
}

ProgressLine::ProgressLine(MessageSink& messages, int download, bool show)
    : ProgressLine(messages, std::vector<int>{download}, show)
{
}

ProgressLine::ProgressLine(MessageSink& messages, const std::vector<int>& downloads, bool show)
    : messages_(messages), downloads_(downloads), show_(show),
      start_(std::chrono::steady_clock::now()), lastDrawn_(start_)
{
    if (!show_) return;
    for (const int download : downloads_) {
        const std::uint64_t size = SizeOf(download);
        if (size == 0) {
            size_ = 0;
            break;
        }
        size_ += size;
    }
}

void ProgressLine::NextDownload()
{
    if (current_ >= downloads_.size()) return;
    bytesBefore_ += OffsetOf(downloads_[current_]);
    ++current_;
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Say(MessageKind kind, const std::string& line)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    messages_.Say(kind, line);
}

void ProgressLine::Tick()
{
    ++points_;
    if (!show_ || points_ % kPointsPerLook != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kShowAfter || now - lastDrawn_ < kRedrawInterval) return;
    // A message being written wins; the next look draws.
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !show_) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string text = ProgressText(BytesRead(), size_, points_, seconds);
    std::fprintf(stderr, "%sr326-import: %s", kClearLine, text.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::Finish()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    show_ = false;
}

std::uint64_t ProgressLine::BytesRead() const
{
    return bytesBefore_ + (current_ < downloads_.size() ? OffsetOf(downloads_[current_]) : 0);
}

void ProgressLine::ClearLocked()
{
    if (!shown_) return;
    std::fputs(kClearLine, stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace r326
