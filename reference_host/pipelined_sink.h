#pragma once
// Records handed to the outputs on a thread of their own, so that the
// survey and the writers run while the plug-in reads on: the plug-in runs
// on the caller's thread, as its contract asks, and fills batches of
// records; one worker thread empties them, in order, into the next sink.
//
// Memory is bounded: at most kQueuedBatches batches of kBatchRecords
// records (315 bytes and a short code each, some 400 KB in all) wait, and
// the worker's stack is kWorkerStackBytes. The next sink's Add runs on the
// worker, its Finish on the caller once the worker has ended: never two
// threads at once.
//
// A failure of the next sink (a Failure, an exhausted memory, anything it
// throws) ends the worker; the caller gets it at its next Add, at Drain or
// at Finish, whichever comes first, so the import stops where it is, one
// record later at most. A caller blocked reading its input learns of it
// from FailureDescriptor, which becomes readable at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "reference_host/record_sink.h"
#include "text/batch_worker.h"

namespace r326 {

// Records a batch holds: enough that handing one over costs little per
// record, few enough that a record reaches the outputs soon.
inline constexpr std::size_t kBatchRecords = 256;
// Batches filled and not yet emptied, at most.
inline constexpr std::size_t kQueuedBatches = 4;
// The worker thread's stack: the writers and the survey need little.
inline constexpr std::size_t kWorkerStackBytes = 1024 * 1024;

// Writes one byte to `descriptor` (-1: none) to wake a caller waiting on
// it, as a worker that failed does; nothing on Windows.
void WriteWakeByte(int descriptor);

class PipelinedSink final : public RecordSink {
public:
    // Starts the worker. `next` outlives this sink. When no thread can be
    // started (memory or threads ran out), every record goes straight to
    // `next` on the caller's thread instead: the same bytes, one thread.
    explicit PipelinedSink(RecordSink& next);
    // Stops the worker without handing on what waits (a run that failed).
    ~PipelinedSink() override;
    PipelinedSink(const PipelinedSink&) = delete;
    PipelinedSink& operator=(const PipelinedSink&) = delete;

    // Adds the record to the batch being filled; a full batch goes to the
    // worker, waiting while kQueuedBatches are queued. Throws what the next
    // sink threw, once.
    void Add(const ImpPolData& record, std::string code, std::uint64_t line) override;
    // Hands on the rest and waits until the worker has added every record
    // to the next sink and ended; throws what the next sink threw. No Add
    // after it.
    void Drain();
    // Drain, then the next sink's Finish on the caller's thread.
    void Finish() override;
    // A descriptor that becomes readable when the next sink has failed (to
    // wait on beside the input), or -1 when there is none. Closed with the
    // sink.
    int FailureDescriptor() const { return failed_[0]; }
    // The descriptor that makes FailureDescriptor readable when written to
    // (-1: none): for an output that fails on a thread of its own.
    int WakeDescriptor() const { return failed_[1]; }

private:
    struct Entry {
        ImpPolData record;
        std::string code;
        std::uint64_t line;
    };
    using Batch = std::vector<Entry>;

    // Adds every record of `batch` to the next sink, on the worker.
    void AddBatch(Batch& batch);
    // Queues `filling_` for the worker and takes an empty batch.
    void HandOver();
    // Writes to the pipe, on the worker.
    void WakeCaller();
    void RethrowFailure();

    RecordSink& next_;
    int failed_[2] = {-1, -1};  // a pipe: written once the worker fails
    Batch filling_;
    BatchWorker<Batch> worker_;  // last: it ends before the rest goes
};

}  // namespace r326
