#include "text/external_sort.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

namespace r326 {

namespace {

// What precedes each record, in the buffer and on the file: its length.
using RecordLength = std::uint32_t;
constexpr std::size_t kLengthBytes = sizeof(RecordLength);
// What the buffer holds beyond a run's bytes: the record that fills it.
constexpr std::size_t kRoomPastRun = 4096;
// The bytes of a run gathered for one write to the file: a write per that
// many, not per record.
constexpr std::size_t kWriteBytes = 64u << 10;

RecordLength LengthAt(const char* at)
{
    RecordLength length = 0;
    std::memcpy(&length, at, kLengthBytes);
    return length;
}

}  // namespace

// One run in the merge: its records read from the file a buffer at a time.
class ExternalSort::RunReader {
public:
    RunReader(const Run& run, const SpillFile& file)
        : file_(&file), next_(run.offset), left_(run.bytes), data_(kMergeReadBytes)
    {
    }

    // Moves to the run's next record; false at its end.
    bool Next()
    {
        if (!Ensure(kLengthBytes)) return false;
        const RecordLength length = LengthAt(data_.data() + pos_);
        pos_ += kLengthBytes;
        Ensure(length);
        record_ = std::string_view(data_.data() + pos_, length);
        pos_ += length;
        return true;
    }
    std::string_view Record() const { return record_; }

private:
    // Whether `bytes` more are in the buffer from pos_, reading on as
    // needed; false when the run ends first.
    bool Ensure(std::size_t bytes)
    {
        if (end_ - pos_ >= bytes) return true;
        if (left_ < bytes - (end_ - pos_)) return false;
        std::memmove(data_.data(), data_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        if (data_.size() < bytes) data_.resize(bytes);
        const std::size_t read = static_cast<std::size_t>(
            std::min<std::uint64_t>(left_, data_.size() - end_));
        file_->Read(next_, data_.data() + end_, read);
        next_ += read;
        left_ -= read;
        end_ += read;
        return true;
    }

    const SpillFile* file_;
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

ExternalSort::~ExternalSort() = default;

void ExternalSort::Clear()
{
    file_.reset();
    std::string().swap(buffer_);
    std::vector<std::size_t>().swap(starts_);
    size_ = 0;
    runs_.clear();
    sorted_ = false;
}

void ExternalSort::Add(std::string_view record)
{
    const auto length = static_cast<RecordLength>(record.size());
    // The buffer at its full size at once, not doubled past it.
    if (buffer_.capacity() < runBytes_ + kRoomPastRun) buffer_.reserve(runBytes_ + kRoomPastRun);
    starts_.push_back(buffer_.size());
    buffer_.append(reinterpret_cast<const char*>(&length), kLengthBytes);
    buffer_.append(record);
    ++size_;
    if (buffer_.size() >= runBytes_) WriteRun();
}

void ExternalSort::SortBuffer()
{
    const char* const data = buffer_.data();
    std::stable_sort(starts_.begin(), starts_.end(), [this, data](std::size_t a, std::size_t b) {
        return before_(std::string_view(data + a + kLengthBytes, LengthAt(data + a)),
                       std::string_view(data + b + kLengthBytes, LengthAt(data + b)));
    });
}

template <class EachRecord>
void ExternalSort::AppendRun(EachRecord&& each)
{
    if (!file_) file_.emplace(what_);
    Run run{file_->Size(), 0};
    std::string staged;
    staged.reserve(kWriteBytes);
    each([&](const char* record, std::size_t bytes) {
        if (staged.size() + kLengthBytes + bytes > kWriteBytes && !staged.empty()) {
            file_->Append(staged.data(), staged.size());
            staged.clear();
        }
        const auto length = static_cast<RecordLength>(bytes);
        staged.append(reinterpret_cast<const char*>(&length), kLengthBytes);
        staged.append(record, bytes);
        run.bytes += kLengthBytes + bytes;
    });
    if (!staged.empty()) file_->Append(staged.data(), staged.size());
    runs_.push_back(run);
}

void ExternalSort::WriteRun()
{
    SortBuffer();
    AppendRun([this](const auto& put) {
        for (const std::size_t start : starts_)
            put(&buffer_[start + kLengthBytes], LengthAt(&buffer_[start]));
    });
    buffer_.clear();
    starts_.clear();
}

void ExternalSort::AddSortedRun(const void* records, std::size_t count, std::size_t recordBytes)
{
    if (!starts_.empty()) WriteRun();
    const auto* data = static_cast<const char*>(records);
    AppendRun([&](const auto& put) {
        for (std::size_t i = 0; i < count; ++i) put(data + i * recordBytes, recordBytes);
    });
    size_ += count;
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
    }
    if (runs_.empty()) {
        for (const std::size_t start : starts_)
            take(std::string_view(&buffer_[start + kLengthBytes], LengthAt(&buffer_[start])));
        return;
    }
    std::vector<RunReader> readers;
    readers.reserve(runs_.size());
    for (const Run& run : runs_) readers.emplace_back(run, *file_);
    // The run whose record comes last on top; of equal records, that of
    // the later run, so that equal records leave in the order they came.
    const auto after = [this, &readers](std::size_t a, std::size_t b) {
        const std::string_view x = readers[a].Record(), y = readers[b].Record();
        if (before_(y, x)) return true;
        return !before_(x, y) && a > b;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> next(after);
    for (std::size_t i = 0; i < readers.size(); ++i)
        if (readers[i].Next()) next.push(i);
    while (!next.empty()) {
        const std::size_t i = next.top();
        next.pop();
        take(readers[i].Record());
        if (readers[i].Next()) next.push(i);
    }
}

}  // namespace r326
