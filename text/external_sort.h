#pragma once
// Byte records sorted in bounded memory: they are gathered in a buffer of
// kSortRunBytes; a full buffer is sorted and written as one run to a
// temporary file (std::tmpfile: gone on every exit, signals included), and
// the runs are merged at the end, k ways, through a read buffer of
// kMergeReadBytes each. Records that never fill the buffer never touch a
// file. Records of equal keys come out in the order they were added.
//
// Memory: the buffer and its index (8 bytes a record), and the merge's
// buffers, some 32 KiB per run of kSortRunBytes (a few MB for a billion
// bytes of records). Where no temporary file can be made, every record
// stays in memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace r326 {

// The records one run holds at most, in bytes.
inline constexpr std::size_t kSortRunBytes = 8u << 20;
// The read buffer of each run in the merge.
inline constexpr std::size_t kMergeReadBytes = 32u << 10;

class ExternalSort {
public:
    // Whether record `a` sorts before record `b`.
    using Before = bool (*)(std::string_view a, std::string_view b);
    // `what` names the records in the message of a failed temporary file
    // ("the job's point list"); `runBytes` is the buffer's size.
    ExternalSort(Before before, std::string what, std::size_t runBytes = kSortRunBytes);
    ExternalSort(const ExternalSort&) = delete;
    ExternalSort& operator=(const ExternalSort&) = delete;
    ~ExternalSort();

    // Adds one record (under 4 GiB). A temporary file that
    // cannot be written is a Failure (ErrorKind::Io).
    void Add(std::string_view record);
    // Hands every record to `take`, in order; Add may not follow. May be
    // called again for the same records. A temporary file that cannot be
    // read back is a Failure (ErrorKind::Io).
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
    void Check(bool ok) const;

    Before before_;
    std::string what_;
    std::size_t runBytes_;
    std::string buffer_;                 // the records of the run being gathered, end to end
    std::vector<std::size_t> starts_;  // where each begins in buffer_ (its length first)
    bool triedFile_ = false;
    std::FILE* file_ = nullptr;  // nullptr: no run written yet, or none can be
    std::vector<Run> runs_;
    std::uint64_t fileBytes_ = 0;
    bool sorted_ = false;  // the buffer is sorted: Merge has begun
};

}  // namespace r326
