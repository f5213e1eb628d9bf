#include "survey/external_sort.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

#include "text/error_kind.h"

namespace r326 {

namespace {

// What precedes each record, in the buffer and on the file: its length.
using RecordLength = std::uint32_t;
constexpr std::size_t kLengthBytes = sizeof(RecordLength);
// What the buffer holds beyond a run's bytes: the record that fills it.
constexpr std::size_t kRoomPastRun = 4096;

RecordLength LengthAt(const char* at)
{
    RecordLength length = 0;
    std::memcpy(&length, at, kLengthBytes);
    return length;
}

// Moves `file` to byte `offset`, past 2 GiB on 32 bits too.
bool SeekTo(std::FILE* file, std::uint64_t offset)
{
#if defined(_WIN32)
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

// One run in the merge: its records read from the file a buffer at a time.
class ExternalSort::RunReader {
public:
    explicit RunReader(const Run& run) : next_(run.offset), left_(run.bytes), data_(kMergeReadBytes) {}

    // Moves to the run's next record; false at its end.
    bool Next(const ExternalSort& sort)
    {
        if (!Ensure(kLengthBytes, sort)) return false;
        const RecordLength length = LengthAt(data_.data() + pos_);
        pos_ += kLengthBytes;
        sort.Check(Ensure(length, sort));
        record_ = std::string_view(data_.data() + pos_, length);
        pos_ += length;
        return true;
    }
    std::string_view Record() const { return record_; }

private:
    // Whether `bytes` more are in the buffer from pos_, reading on as
    // needed; false when the run ends first.
    bool Ensure(std::size_t bytes, const ExternalSort& sort)
    {
        if (end_ - pos_ >= bytes) return true;
        if (left_ < bytes - (end_ - pos_)) return false;
        std::memmove(data_.data(), data_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        if (data_.size() < bytes) data_.resize(bytes);
        const std::size_t read = static_cast<std::size_t>(
            std::min<std::uint64_t>(left_, data_.size() - end_));
        sort.Check(SeekTo(sort.file_, next_) &&
                   std::fread(data_.data() + end_, 1, read, sort.file_) == read);
        next_ += read;
        left_ -= read;
        end_ += read;
        return true;
    }

    std::uint64_t next_;  // the file's offset of what is still unread
    std::uint64_t left_;  // the run's bytes still unread
    std::vector<char> data_;
    std::size_t pos_ = 0;  // the first byte of data_ not yet taken
    std::size_t end_ = 0;
    std::string_view record_;  // into data_, until the next Next
};

ExternalSort::ExternalSort(Before before, std::string what, std::size_t runBytes)
    : before_(before), what_(std::move(what)), runBytes_(runBytes)
{
}

ExternalSort::~ExternalSort() { Clear(); }

void ExternalSort::Clear()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    triedFile_ = false;
    std::string().swap(buffer_);
    std::vector<std::size_t>().swap(starts_);
    runs_.clear();
    fileBytes_ = 0;
    sorted_ = false;
}

void ExternalSort::Check(bool ok) const
{
    if (!ok)
        throw Failure{ErrorKind::Io, "the temporary file that holds " + what_ +
                                         " cannot be written or read"};
}

void ExternalSort::Add(std::string_view record)
{
    const auto length = static_cast<RecordLength>(record.size());
    // The buffer at its full size at once, not doubled past it.
    if (buffer_.capacity() < runBytes_ + kRoomPastRun) buffer_.reserve(runBytes_ + kRoomPastRun);
    starts_.push_back(buffer_.size());
    buffer_.append(reinterpret_cast<const char*>(&length), kLengthBytes);
    buffer_.append(record);
    if (buffer_.size() < runBytes_) return;
    if (!triedFile_) {
        triedFile_ = true;
        file_ = std::tmpfile();
    }
    if (file_ != nullptr) WriteRun();
}

void ExternalSort::SortBuffer()
{
    const char* const data = buffer_.data();
    std::stable_sort(starts_.begin(), starts_.end(), [this, data](std::size_t a, std::size_t b) {
        return before_(std::string_view(data + a + kLengthBytes, LengthAt(data + a)),
                       std::string_view(data + b + kLengthBytes, LengthAt(data + b)));
    });
}

void ExternalSort::WriteRun()
{
    SortBuffer();
    Run run{fileBytes_, 0};
    for (const std::size_t start : starts_) {
        const std::size_t bytes = kLengthBytes + LengthAt(&buffer_[start]);
        Check(std::fwrite(&buffer_[start], 1, bytes, file_) == bytes);
        run.bytes += bytes;
    }
    fileBytes_ += run.bytes;
    runs_.push_back(run);
    buffer_.clear();
    starts_.clear();
}

void ExternalSort::Merge(const std::function<void(std::string_view)>& take)
{
    if (!sorted_) {
        sorted_ = true;
        if (!runs_.empty() && !starts_.empty()) WriteRun();
        if (!runs_.empty()) {
            std::string().swap(buffer_);
            std::vector<std::size_t>().swap(starts_);
        }
        if (runs_.empty()) SortBuffer();
        if (file_ != nullptr) Check(std::fflush(file_) == 0);
    }
    if (runs_.empty()) {
        for (const std::size_t start : starts_)
            take(std::string_view(&buffer_[start + kLengthBytes], LengthAt(&buffer_[start])));
        return;
    }
    std::vector<RunReader> readers(runs_.begin(), runs_.end());
    // The run whose record comes last on top; of equal records, that of
    // the later run, so that equal records leave in the order they came.
    const auto after = [this, &readers](std::size_t a, std::size_t b) {
        const std::string_view x = readers[a].Record(), y = readers[b].Record();
        if (before_(y, x)) return true;
        return !before_(x, y) && a > b;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> next(after);
    for (std::size_t i = 0; i < readers.size(); ++i)
        if (readers[i].Next(*this)) next.push(i);
    while (!next.empty()) {
        const std::size_t i = next.top();
        next.pop();
        take(readers[i].Record());
        if (readers[i].Next(*this)) next.push(i);
    }
}

}  // namespace r326
