#pragma once
// Sorting more records than memory should hold: an external merge sort.
//
// ExternalSort takes fixed-size records (trivially copyable, ordered by
// their operator<) in any order and gives them back in ascending order.
// Up to `runRecords` of them are held in memory; each time that many are
// held they are sorted and written as one run to a temporary file, and on
// reading the runs are merged, each through a buffer of runRecords / runs
// records (kMinMergeRecords at least). So its memory stays at about
// runRecords records whatever their count, and a count that fits takes no
// file at all. Equal records come back in no particular order.
//
// The temporary file lies in $TMPDIR (else /tmp) and has no name: it is
// removed as soon as it is open, so it goes when the sort or the process
// ends. A temporary file that cannot be created, written or read throws
// Failure (Io: `what`, then the system's reason); memory that runs out,
// std::bad_alloc.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace r326 {

// An unnamed temporary file that only grows: runs appended, read back at
// their offsets. Failures as ExternalSort's.
class SpillFile {
public:
    explicit SpillFile(std::string what) : what_(std::move(what)) {}
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends `bytes` bytes (creating the file first); returns the offset
    // they start at.
    std::uint64_t Append(const void* data, std::size_t bytes);
    // Reads `bytes` bytes at `offset`, which Append wrote.
    void Read(std::uint64_t offset, void* data, std::size_t bytes) const;

private:
    [[noreturn]] void Fail(const char* doing) const;

    std::string what_;
    std::string folder_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

template <class Record>
class ExternalSort {
    static_assert(std::is_trivially_copyable_v<Record>, "records are written as bytes");

public:
    // Records read from a run at a time in the merge, however many runs.
    static constexpr std::size_t kMinMergeRecords = 1024;

    ExternalSort(std::size_t runRecords, std::string what)
        : runRecords_(std::max<std::size_t>(runRecords, 1)), file_(std::move(what))
    {
    }

    // Adds a record; before Sort.
    void Add(const Record& record)
    {
        if (held_.size() == runRecords_) Spill();
        held_.push_back(record);
        ++size_;
    }

    // The records added.
    std::size_t Size() const { return size_; }

    // Ends adding: Next gives the records in order from here on.
    void Sort()
    {
        std::sort(held_.begin(), held_.end());
        if (runs_.empty()) return;
        if (!held_.empty()) Spill();
        std::vector<Record>().swap(held_);
        mergeRecords_ = std::max(runRecords_ / runs_.size(), kMinMergeRecords);
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            Refill(runs_[i]);
            heap_.push_back(i);
        }
        std::make_heap(heap_.begin(), heap_.end(), Later{runs_});
    }

    // The next record in order into `record`: false after the last.
    bool Next(Record& record)
    {
        if (runs_.empty()) {
            if (next_ == held_.size()) return false;
            record = held_[next_++];
            return true;
        }
        if (heap_.empty()) return false;
        std::pop_heap(heap_.begin(), heap_.end(), Later{runs_});
        Run& run = runs_[heap_.back()];
        record = run.buffer[run.at++];
        if (run.at == run.buffer.size() && run.left > 0) Refill(run);
        if (run.at < run.buffer.size())
            std::push_heap(heap_.begin(), heap_.end(), Later{runs_});
        else
            heap_.pop_back();
        return true;
    }

private:
    // A sorted run in the file: where its unread records start, how many
    // are left there, and those read into its buffer.
    struct Run {
        std::uint64_t offset = 0;
        std::size_t left = 0;
        std::vector<Record> buffer;
        std::size_t at = 0;
        const Record& Head() const { return buffer[at]; }
    };

    // The heap's order: the run whose next record is smallest on top.
    struct Later {
        const std::vector<Run>& runs;
        bool operator()(std::size_t a, std::size_t b) const { return runs[b].Head() < runs[a].Head(); }
    };

    void Spill()
    {
        std::sort(held_.begin(), held_.end());
        Run run;
        run.left = held_.size();
        run.offset = file_.Append(held_.data(), held_.size() * sizeof(Record));
        runs_.push_back(std::move(run));
        held_.clear();
    }

    void Refill(Run& run)
    {
        const std::size_t count = std::min(mergeRecords_, run.left);
        run.buffer.resize(count);
        file_.Read(run.offset, run.buffer.data(), count * sizeof(Record));
        run.offset += count * sizeof(Record);
        run.left -= count;
        run.at = 0;
    }

    std::size_t runRecords_;
    SpillFile file_;
    std::vector<Record> held_;  // before Sort, the run being gathered; after, all of them or none
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    std::vector<Run> runs_;
    std::size_t mergeRecords_ = 0;  // a run's buffer in the merge
    std::vector<std::size_t> heap_;  // the runs with records left
};

}  // namespace r326
