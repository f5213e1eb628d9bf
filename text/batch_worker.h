#pragma once
// A thread of its own that empties batches of work, in the order they are
// handed over: what the pipelined outputs and the GeoPackage's features
// written behind the caller share.
//
// At most `depth` batches wait (Hand waits beyond); one more is being
// emptied. An emptied batch is cleared and kept, and Hand gives it back in
// place of the next full one, so the batches go round and their memory is
// taken once. The thread's stack is the `stackBytes` given to Start. While
// the thread runs, an object of ThreadScope lives on it (a per-thread
// setting of a library, for instance).
//
// A failure of `empty` (any exception) ends the thread: the batches that
// wait are dropped, the failure is kept for the caller (Failed, Failure,
// TakeFailure), and `onFailure` runs on the thread, once, under the
// worker's lock (to wake a caller that waits elsewhere).
//
// Batch is movable, default-constructible and has clear().

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace r326 {

// No per-thread setting.
struct NoThreadScope {};

template <class Batch, class ThreadScope = NoThreadScope>
class BatchWorker {
public:
    // Empties one batch on the thread.
    using Empty = std::function<void(Batch& batch)>;
    using OnFailure = std::function<void()>;

    BatchWorker(std::size_t depth, Empty empty, OnFailure onFailure = {})
        : depth_(depth), empty_(std::move(empty)), onFailure_(std::move(onFailure))
    {
    }
    // Stop.
    ~BatchWorker() { Stop(); }
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;

    // Starts the thread with a stack of `stackBytes` (a default stack is
    // 8 MB of the process's data); false when none can be started (memory
    // or the process's threads ran out). Once only.
    bool Start(std::size_t stackBytes)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackBytes);
        running_ = pthread_create(&thread_, &attributes, &BatchWorker::ThreadMain, this) == 0;
        pthread_attr_destroy(&attributes);
        return running_;
    }

    // The thread was started and is not yet joined (Finish, Stop).
    bool Running() const { return running_; }

    // Queues `batch`, waiting while `depth` wait, and puts an emptied batch
    // (or a new one) in its place. False, `batch` kept, when the thread has
    // ended (a failure, Stop).
    bool Hand(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_ || queued_.size() < depth_; });
        if (done_) return false;
        queued_.push_back(std::move(batch));
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        } else {
            batch = Batch();
        }
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // Waits until every batch handed over is emptied, or the thread has
    // ended; the thread goes on.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_ || (queued_.empty() && !busy_); });
    }

    // The thread empties what waits and ends; joins it.
    void Finish()
    {
        if (!running_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finishing_ = true;
        }
        changed_.notify_all();
        Join();
    }

    // Drops what waits and ends the thread after the batch it empties;
    // joins it.
    void Stop()
    {
        if (!running_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queued_.clear();
        }
        changed_.notify_all();
        Join();
    }

    // A failure is kept: cheap enough to ask on every item.
    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    // The failure kept, or none; it stays kept.
    std::exception_ptr Failure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }
    // The failure kept, or none; none is kept after.
    std::exception_ptr TakeFailure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failure_, nullptr);
    }

private:
    static void* ThreadMain(void* self)
    {
        static_cast<BatchWorker*>(self)->Run();
        return nullptr;
    }

    void Run()
    {
        [[maybe_unused]] const ThreadScope scope;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || finishing_ || !queued_.empty(); });
            if (stopping_ || queued_.empty()) break;
            Batch batch = std::move(queued_.front());
            queued_.pop_front();
            busy_ = true;
            lock.unlock();
            changed_.notify_all();
            std::exception_ptr failure;
            try {
                empty_(batch);
            } catch (...) {
                failure = std::current_exception();
            }
            batch.clear();
            lock.lock();
            busy_ = false;
            spare_.push_back(std::move(batch));
            if (failure != nullptr) {
                Fail(failure);
                break;
            }
            changed_.notify_all();
        }
        done_ = true;
        lock.unlock();
        changed_.notify_all();
    }

    // Under the lock.
    void Fail(std::exception_ptr failure)
    {
        failure_ = std::move(failure);
        failed_.store(true, std::memory_order_release);
        queued_.clear();
        if (onFailure_) onFailure_();
    }

    void Join()
    {
        pthread_join(thread_, nullptr);
        running_ = false;
    }

    const std::size_t depth_;
    const Empty empty_;
    const OnFailure onFailure_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a batch queued or taken, emptied, or the thread ended
    std::deque<Batch> queued_;         // under mutex_: filled, in order
    std::vector<Batch> spare_;         // under mutex_: emptied, for reuse
    bool busy_ = false;                // under mutex_: the thread empties a batch
    bool finishing_ = false;           // under mutex_: the thread ends when the queue is empty
    bool stopping_ = false;            // under mutex_: the thread ends at once
    bool done_ = false;                // under mutex_: the thread has ended
    std::exception_ptr failure_;       // under mutex_
    std::atomic<bool> failed_{false};  // a failure was kept (stays true when taken)
    pthread_t thread_{};
    bool running_ = false;
};

}  // namespace r326
