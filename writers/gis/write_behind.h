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
// caller's (QuietGdal). The queue and the thread are text/'s BatchWorker.

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "text/batch_worker.h"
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
    WriteBehind(Write write, bool threaded)
        : write_(std::move(write)),
          direct_(!threaded),
          worker_(kBatchesInFlight, [this](Batch& batch) {
              for (const Item& item : batch) write_(item);
          })
    {
    }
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
                directFailure_ = std::current_exception();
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
        if (worker_.Running()) {
            if (!filling_.empty()) Hand();
            worker_.WaitIdle();
        }
        Rethrow();
    }

    // Drops the items not yet written and ends the thread (after the batch
    // it is writing).
    void Stop() { worker_.Stop(); }

private:
    using Batch = std::vector<Item>;

    void Start()
    {
        started_ = true;
        if (direct_) return;
        filling_.reserve(kItemsPerBatch);
        direct_ = !worker_.Start(kStackBytes);
    }

    // The batch being filled goes to the thread; a spare one, emptied by
    // the thread, is filled next.
    void Hand()
    {
        if (!worker_.Hand(filling_)) filling_.clear();
        filling_.reserve(kItemsPerBatch);
        Rethrow();
    }

    void Rethrow()
    {
        const std::exception_ptr failure = direct_ ? directFailure_ : worker_.Failure();
        if (failure != nullptr) std::rethrow_exception(failure);
    }

    Write write_;
    Batch filling_;
    std::exception_ptr directFailure_;  // without the thread: the write that failed
    bool started_ = false;
    bool direct_;  // no thread: each item written at once
    BatchWorker<Batch, QuietGdal> worker_;  // last: it ends before the rest goes
};

}  // namespace r326
