#pragma once
// A record writer whose rows are formatted on a thread of their own, so
// that the survey and the number text run at once: the survey's thread
// hands each header, record and station to this writer, which copies it
// (the record, its code, coordinates, precision and source; the station's
// name, code and mark) into batches; one thread empties them, in order,
// into the real writer. The rows come out in the same order and bytes as
// from the real writer alone.
//
// Memory is bounded: at most kQueuedRowBatches batches of kRowBatchEntries
// entries (some 420 bytes each, some 500 KB in all) wait, and the thread's
// stack is kFormatterStackBytes. JobMetadata, BeginPoints and Finish first wait
// until every queued entry is written and the thread has ended, then call
// the real writer on the caller's thread: what a writer writes at the end
// follows its rows. The real writer is never called from two threads at
// once.
//
// A failure of the real writer (a Failure such as a full disk, an
// exhausted memory, anything it throws) ends the thread; the writer gets
// no call after it, and the caller gets what it threw at its next call
// (one record later at most) or at Finish, and at every call after that;
// an import blocked reading its input learns of it from WakeOnFailure.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/batch_worker.h"
#include "writers/record_writer.h"

namespace r326 {

// Entries a batch holds: enough that handing one over costs little per
// row, few enough that the batches stay in the cache.
inline constexpr std::size_t kRowBatchEntries = 256;
// Batches filled and not yet written, at most.
inline constexpr std::size_t kQueuedRowBatches = 4;
// The formatting thread's stack: the writers need little.
inline constexpr std::size_t kFormatterStackBytes = 1024 * 1024;

class PipelinedWriter final : public RecordWriter {
public:
    // Starts the thread. `writer` outlives this one. When no thread can be
    // started (memory or threads ran out), every call goes straight to
    // `writer` on the caller's thread instead: the same bytes, one thread.
    explicit PipelinedWriter(RecordWriter& writer);
    // Stops the thread without writing what waits (a run that failed).
    ~PipelinedWriter() override;
    PipelinedWriter(const PipelinedWriter&) = delete;
    PipelinedWriter& operator=(const PipelinedWriter&) = delete;

    // Header, Write and Station copy what they are given into the batch
    // being filled; a full batch goes to the thread, waiting while
    // kQueuedRowBatches are queued. Each throws the writer's failure.
    void Header(const DownloadMetadata& metadata) override;
    void Write(const OutputRecord& record) override;
    void Station(const OutputStation& station) override;
    // Drain, then the writer's own on the caller's thread.
    void JobMetadata(const std::string& key, const std::string& value) override;
    void BeginPoints() override;
    // The writer's own, on the caller's thread (BeginPoints has drained).
    void AddPoint(const JobPoint& point) override;
    void EndPoints() override;
    void Finish() override;
    // From now on a failure of the writer also writes a byte to `wake`
    // (a descriptor, -1: none), so that an import waiting for its input
    // beside it ends at once.
    void WakeOnFailure(int wake);
    // Hands on the rest and waits until the thread has written every entry
    // and ended; throws the writer's failure. Every later call goes to the
    // writer on the caller's thread.
    void Drain();

private:
    enum class EntryKind : unsigned char { Header, Record, Station };
    // A piece of a batch's text.
    struct TextSpan {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Entry {
        EntryKind kind = EntryKind::Record;
        bool precise = false;      // a record with its precision
        ImpPolData record;         // a record's
        PointCoordinates point;    // a record's point, a station's mark
        PointPrecision precision;  // with `precise`
        TextSpan code;             // a record's or a station's
        TextSpan name;             // a station's name, a record's source
        std::size_t header = 0;    // a header's, in `headers`
    };
    struct Batch {
        std::vector<Entry> entries;
        std::string text;  // the entries' texts, end to end
        std::vector<DownloadMetadata> headers;
        void clear();
    };

    // Hands every entry of `batch` to the writer, in order, on the thread.
    void WriteBatch(const Batch& batch);
    TextSpan Keep(std::string_view text);
    // Queues `filling_` when it is full.
    void Filled();
    // Queues `filling_` for the thread and takes an empty batch.
    void HandOver();
    // Writes a byte to `wake_`, on the thread.
    void WakeCaller();
    // Throws the rows' thread's failure, if any; then whether rows go to
    // that thread (false: to the writer directly, on this one).
    bool Queues();
    void ThrowIfFailed();

    RecordWriter& writer_;
    std::atomic<int> wake_{-1};  // written once the thread fails
    Batch filling_;
    BatchWorker<Batch> worker_;  // last: it ends before the rest goes
};

}  // namespace r326
