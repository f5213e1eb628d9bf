#pragma once
// Records sorted in bounded memory, an external merge sort: they are
// gathered in a buffer of `runBytes`; a full buffer is sorted and appended
// as one run to a temporary file (SpillFile: unnamed, in the temporary
// folder), and the runs are merged at the end, k ways, through a read
// buffer of kMergeReadBytes each. Records that never fill the buffer never
// touch a file. Records of equal keys come out in the order they were
// added.
//
// Memory: the buffer and its index (8 bytes a record), and the merge's
// buffers, some 32 KiB per run (a few MB for a billion bytes of records).
// A temporary file that cannot be created, written or read throws Failure
// (Io: `what`, then what failed and the system's reason); memory that
// runs out, std::bad_alloc.
//
// ExternalSort takes byte records of any length and a comparison;
// ExternalSortOf, fixed-size records ordered by their operator<, sorts
// each run as those records, in place (twice as fast as through their
// bytes, and without the index), and leaves the file and the merge to
// ExternalSort; records equal under operator< come out in no particular
// order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "text/spill_file.h"

namespace r326 {

// The records one run holds at most, in bytes.
inline constexpr std::size_t kSortRunBytes = 8u << 20;
// The read buffer of each run in the merge.
inline constexpr std::size_t kMergeReadBytes = 32u << 10;

class ExternalSort {
public:
    // Whether record `a` sorts before record `b`.
    using Before = bool (*)(std::string_view a, std::string_view b);
    // `what` begins the message of a failed temporary file ("cannot sort
    // the job's point list"); `runBytes` is the buffer's size.
    ExternalSort(Before before, std::string what, std::size_t runBytes = kSortRunBytes);
    ExternalSort(const ExternalSort&) = delete;
    ExternalSort& operator=(const ExternalSort&) = delete;
    ~ExternalSort();

    // Adds one record (under 4 GiB).
    void Add(std::string_view record);
    // Adds `count` records of `recordBytes` each, end to end at `records`
    // and already in order, as one run of the file (the records gathered
    // by Add before them written first, as theirs).
    void AddSortedRun(const void* records, std::size_t count, std::size_t recordBytes);
    // The records added since the last Clear.
    std::size_t Size() const { return size_; }
    // Hands every record to `take`, in order; Add may not follow. May be
    // called again for the same records.
    void Merge(const std::function<void(std::string_view)>& take);
    // Forgets every record (the temporary file goes with it) and frees
    // the buffer; Add may follow.
    void Clear();

private:
    struct Run {
        std::uint64_t offset = 0;  // in the file
        std::uint64_t bytes = 0;
    };
    class RunReader;

    void SortBuffer();
    void WriteRun();
    // Appends one run: each record's length, then its bytes.
    template <class EachRecord>
    void AppendRun(EachRecord&& each);

    Before before_;
    std::string what_;
    std::size_t runBytes_;
    std::string buffer_;                 // the records of the run being gathered, end to end
    std::vector<std::size_t> starts_;  // where each begins in buffer_ (its length first)
    std::size_t size_ = 0;
    std::optional<SpillFile> file_;  // none until a run is written
    std::vector<Run> runs_;
    bool sorted_ = false;  // the buffer is sorted: Merge has begun
};

// Fixed-size records (trivially copyable, ordered by their operator<)
// in runs of `runBytes` / sizeof(Record), each sorted in place (std::sort:
// equal records in no particular order) and, when there are more, handed
// to ExternalSort as its bytes.
template <class Record>
class ExternalSortOf {
    static_assert(std::is_trivially_copyable_v<Record>, "records are written as bytes");

public:
    explicit ExternalSortOf(std::string what, std::size_t runBytes = kSortRunBytes)
        : runRecords_(std::max<std::size_t>(runBytes / sizeof(Record), 1)),
          sort_(&Before, std::move(what), runBytes)
    {
    }

    void Add(const Record& record)
    {
        if (held_.size() == runRecords_) Spill();
        held_.push_back(record);
    }
    std::size_t Size() const { return held_.size() + sort_.Size(); }
    // As ExternalSort::Merge, `take` given each record.
    template <class Take>
    void Merge(Take&& take)
    {
        if (!sorted_) {
            sorted_ = true;
            if (Spilled() && !held_.empty()) Spill();
            if (Spilled()) std::vector<Record>().swap(held_);
            std::sort(held_.begin(), held_.end());
        }
        if (!Spilled()) {
            for (const Record& record : held_) take(record);
            return;
        }
        sort_.Merge([&take](std::string_view bytes) { take(Of(bytes)); });
    }

private:
    void Spill()
    {
        std::sort(held_.begin(), held_.end());
        sort_.AddSortedRun(held_.data(), held_.size(), sizeof(Record));
        held_.clear();
    }
    static Record Of(std::string_view bytes)
    {
        Record record;
        std::memcpy(&record, bytes.data(), sizeof(Record));
        return record;
    }
    static bool Before(std::string_view a, std::string_view b) { return Of(a) < Of(b); }
    // Runs are in sort_ (a run spilled is never empty).
    bool Spilled() const { return sort_.Size() != 0; }

    std::size_t runRecords_;
    std::vector<Record> held_;  // the run being gathered; after Merge, all of them or none
    bool sorted_ = false;   // Merge has begun
    ExternalSort sort_;
};

}  // namespace r326
