#include "reference_host/pipelined_sink.h"

#include <utility>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace r326 {

PipelinedSink::PipelinedSink(RecordSink& next)
    : next_(next),
      worker_(kQueuedBatches, [this](Batch& batch) { AddBatch(batch); }, [this] { WakeCaller(); })
{
    filling_.reserve(kBatchRecords);
#if !defined(_WIN32)
    // Without the pipe a stalled input keeps the failure until it ends.
    if (pipe(failed_) != 0) failed_[0] = failed_[1] = -1;
    for (const int fd : failed_)
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    // The worker is a POSIX thread (winpthreads on Windows) so that its
    // stack can be bounded. No thread (memory or the process's threads ran
    // out): the records go to the next sink on the caller's thread, the
    // same bytes.
    worker_.Start(kWorkerStackBytes);
}

PipelinedSink::~PipelinedSink()
{
    // The worker ends before the pipe it may write to is closed.
    worker_.Stop();
#if !defined(_WIN32)
    for (const int fd : failed_)
        if (fd >= 0) close(fd);
#endif
}

void PipelinedSink::AddBatch(Batch& batch)
{
    for (Entry& entry : batch) next_.Add(entry.record, std::move(entry.code), entry.line);
}

void WriteWakeByte(int descriptor)
{
#if !defined(_WIN32)
    constexpr char kWake = 1;
    if (descriptor >= 0) {
        const ssize_t written = write(descriptor, &kWake, 1);
        (void)written;
    }
#else
    (void)descriptor;
#endif
}

void PipelinedSink::WakeCaller()
{
    WriteWakeByte(failed_[1]);
}

void PipelinedSink::Add(const ImpPolData& record, std::string code, std::uint64_t line)
{
    if (!worker_.Running()) {
        next_.Add(record, std::move(code), line);
        return;
    }
    if (worker_.Failed()) RethrowFailure();
    filling_.push_back(Entry{record, std::move(code), line});
    if (filling_.size() == kBatchRecords) HandOver();
}

void PipelinedSink::HandOver()
{
    if (!worker_.Hand(filling_)) {
        RethrowFailure();
        return;
    }
    filling_.reserve(kBatchRecords);
}

void PipelinedSink::Finish()
{
    Drain();
    next_.Finish();
}

void PipelinedSink::Drain()
{
    if (!worker_.Running()) return;
    if (!filling_.empty()) HandOver();
    worker_.Finish();
    RethrowFailure();
}

void PipelinedSink::RethrowFailure()
{
    if (const std::exception_ptr failure = worker_.TakeFailure()) std::rethrow_exception(failure);
}

}  // namespace r326
