#pragma once
// Writing behind the caller. A GeoPackage feature costs most in GDAL's
// feature and SQLite's row insert; through a WriteBehind the caller hands
// over what a feature is made of (an Item, copied: nothing of the caller's
// is kept) and a thread of its own makes and writes each one with `write`,
// in the order given, while the caller goes on with the next record.
//
// Items go over in batches of kItemsPerBatch; at most kBatchesInFlight
// batches wait (the caller waits beyond), so the memory stays at some
// thousands of items, and the batches go round, so that memory is taken
// and given back on one thread. The thread holds the only access to what
// `write` writes while items are pending: the caller drains the queue
// (Drain) before it touches that itself. The thread's stack is
// kStackBytes. A WriteBehind made not to use a thread, or whose thread
// cannot be started (memory or the process's threads ran out), writes each
// item at once on the caller's thread: the same writes in the same order.
//
// A failure of `write` (any exception: Failure, std::bad_alloc) stops the
// writing: the items after it are dropped, and the caller's next Push or
// Drain rethrows it. GDAL's errors on the thread are as quiet as on the
// caller's (QuietGdal).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>

#include "writers/gis/gdal_errors.h"

namespace r326 {

template <class Item>
class WriteBehind {
public:
    // Items handed over at a time, and the batches that may wait.
    static constexpr std::size_t kItemsPerBatch = 512;
    static constexpr std::size_t kBatchesInFlight = 4;
    // The thread's stack: GDAL's feature and SQLite's insert need little
    // (a default stack is 8 MB of the process's data).
    static constexpr std::size_t kStackBytes = 1024 * 1024;

    using Write = std::function<void(const Item& item)>;

    // `threaded` false: every item is written on the caller's thread.
    WriteBehind(Write write, bool threaded) : write_(std::move(write)), direct_(!threaded) {}
    ~WriteBehind() { Stop(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Hands `item` over (starting the thread with the first); rethrows the
    // failure of an earlier one.
    void Push(Item item)
    {
        if (!started_) Start();
        if (direct_) {
            Rethrow();
            const QuietGdal quiet;
            try {
                write_(item);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
                throw;
            }
            return;
        }
        filling_.push_back(std::move(item));
        if (filling_.size() == kItemsPerBatch) Hand();
    }

    // Waits until every item handed over is written, then rethrows the
    // failure of one.
    void Drain()
    {
        if (running_) {
            if (!filling_.empty()) Hand();
            std::unique_lock<std::mutex> lock(mutex_);
            idle_.wait(lock, [this] { return (waiting_.empty() && !busy_) || failure_ != nullptr; });
        }
        Rethrow();
    }

    // Drops the items not yet written and ends the thread (after the batch
    // it is writing).
    void Stop()
    {
        if (!running_) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            waiting_.clear();
        }
        work_.notify_all();
        pthread_join(thread_, nullptr);
        running_ = false;
    }

private:
    using Batch = std::vector<Item>;

    void Start()
    {
        started_ = true;
        if (direct_) return;
        filling_.reserve(kItemsPerBatch);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kStackBytes);
        running_ = pthread_create(&thread_, &attributes, &WriteBehind::ThreadMain, this) == 0;
        pthread_attr_destroy(&attributes);
        direct_ = !running_;
    }

    static void* ThreadMain(void* self)
    {
        static_cast<WriteBehind*>(self)->Run();
        return nullptr;
    }

    // The batch being filled goes to the thread; a spare one, emptied by
    // the thread, is filled next.
    void Hand()
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            idle_.wait(lock, [this] { return waiting_.size() < kBatchesInFlight || failure_ != nullptr; });
            if (failure_ == nullptr) {
                waiting_.push_back(std::move(filling_));
                filling_ = Batch();
                if (!spare_.empty()) {
                    filling_ = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
        }
        work_.notify_one();
        filling_.clear();
        filling_.reserve(kItemsPerBatch);
        Rethrow();
    }

    void Run()
    {
        const QuietGdal quiet;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (stop_) return;
            Batch batch = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
            lock.unlock();
            idle_.notify_all();
            std::exception_ptr failure;
            try {
                for (const Item& item : batch) write_(item);
            } catch (...) {
                failure = std::current_exception();
            }
            batch.clear();
            lock.lock();
            busy_ = false;
            spare_.push_back(std::move(batch));
            if (failure != nullptr) {
                failure_ = failure;
                waiting_.clear();
            }
            idle_.notify_all();
            if (failure_ != nullptr) return;
        }
    }

    void Rethrow()
    {
        std::exception_ptr failure;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            failure = failure_;
        }
        if (failure != nullptr) std::rethrow_exception(failure);
    }

    Write write_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable work_;  // for the thread: a batch waits, or stop
    std::condition_variable idle_;  // for the caller: room for a batch, or none left
    std::deque<Batch> waiting_;     // under mutex_
    std::vector<Batch> spare_;      // under mutex_: emptied batches, to fill again
    bool busy_ = false;             // under mutex_: the thread writes a batch
    bool stop_ = false;             // under mutex_
    std::exception_ptr failure_;    // under mutex_
    bool started_ = false;
    bool direct_;  // no thread: each item written at once
    bool running_ = false;
    pthread_t thread_{};
};

}  // namespace r326
