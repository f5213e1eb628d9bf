#include "reference_host/pipelined_sink.h"

#include <cstring>
#include <utility>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include "text/error_kind.h"

namespace r326 {

PipelinedSink::PipelinedSink(RecordSink& next) : next_(next)
{
    filling_.reserve(kBatchRecords);
#if !defined(_WIN32)
    // Without the pipe a stalled input keeps the failure until it ends.
    if (pipe(failed_) != 0) failed_[0] = failed_[1] = -1;
    for (const int fd : failed_)
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    // The worker is a POSIX thread (winpthreads on Windows) so that its
    // stack can be bounded: a default stack is 8 MB of the process's data.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    // No thread (memory or the process's threads ran out): the records go
    // to the next sink on the caller's thread, the same bytes.
    threaded_ = pthread_create(&worker_, &attributes, &PipelinedSink::WorkerMain, this) == 0;
    pthread_attr_destroy(&attributes);
}

PipelinedSink::~PipelinedSink()
{
    if (threaded_) Stop();
#if !defined(_WIN32)
    for (const int fd : failed_)
        if (fd >= 0) close(fd);
#endif
}

void* PipelinedSink::WorkerMain(void* sink)
{
    static_cast<PipelinedSink*>(sink)->Work();
    return nullptr;
}

void PipelinedSink::Work()
{
    try {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || finishing_ || !queued_.empty(); });
                if (stopping_ || queued_.empty()) break;
                batch = std::move(queued_.front());
                queued_.pop_front();
            }
            changed_.notify_all();
            for (Entry& entry : batch) next_.Add(entry.record, std::move(entry.code), entry.line);
            batch.clear();
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(batch));
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        hasFailure_.store(true, std::memory_order_release);
#if !defined(_WIN32)
        constexpr char kWake = 1;
        if (failed_[1] >= 0) {
            const ssize_t written = write(failed_[1], &kWake, 1);
            (void)written;
        }
#endif
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

void PipelinedSink::Add(const ImpPolData& record, std::string code, std::uint64_t line)
{
    if (!threaded_) {
        next_.Add(record, std::move(code), line);
        return;
    }
    if (hasFailure_.load(std::memory_order_acquire)) RethrowFailure();
    filling_.push_back(Entry{record, std::move(code), line});
    if (filling_.size() == kBatchRecords) HandOver();
}

void PipelinedSink::HandOver()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_ || queued_.size() < kQueuedBatches; });
    if (done_) {
        lock.unlock();
        RethrowFailure();
        return;
    }
    queued_.push_back(std::move(filling_));
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        filling_ = Batch();
        filling_.reserve(kBatchRecords);
    }
    lock.unlock();
    changed_.notify_all();
}

void PipelinedSink::Finish()
{
    Drain();
    next_.Finish();
}

void PipelinedSink::Drain()
{
    if (!threaded_) return;
    if (!filling_.empty()) HandOver();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
    }
    RethrowFailure();
}

void PipelinedSink::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    pthread_join(worker_, nullptr);
}

void PipelinedSink::RethrowFailure()
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace r326
