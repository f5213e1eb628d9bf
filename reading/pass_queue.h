#pragma once
// The host grammar's passes on their way from the thread that runs them to
// the plug-in's thread: blocks of the bytes whole passes consumed, each with
// the codes of the point blocks those passes closed, in order. A ring of
// kPassBlocks blocks, reused: memory stays flat, at most kPassBlocks blocks
// of about kPassBlockBytes bytes (one pass more at most) and
// kPassBlockPasses codes. One writer thread and one reader thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "reading/download_diagnostics.h"

namespace r326 {

// A block is handed on once it holds this many bytes...
inline constexpr std::size_t kPassBlockBytes = 32 * 1024;
// ...or this many passes, whichever comes first.
inline constexpr std::size_t kPassBlockPasses = 2048;
// Blocks in the ring: the one being filled, the one being read and the
// ones waiting between them.
inline constexpr std::size_t kPassBlocks = 6;

struct PassBlock {
    std::vector<char> bytes;        // what the block's passes consumed, in order
    std::vector<PointCode> codes;   // one per point block the passes closed
    std::size_t passes = 0;
};

class PassQueue {
public:
    PassQueue() = default;
    PassQueue(const PassQueue&) = delete;
    PassQueue& operator=(const PassQueue&) = delete;

    // The writer's side. The block being filled; the writer's alone.
    PassBlock& Filling() { return blocks_[published_ % kPassBlocks]; }
    // Whether the block being filled is full (kPassBlockBytes or
    // kPassBlockPasses).
    bool FillingFull() const;
    // Hands the block being filled on, then waits until the next one is
    // free. False, with no block to fill any more, once the reader asked
    // the writer to stop.
    bool Publish();
    // Hands the block being filled on if it holds anything and the next
    // one is free, without waiting: before the writer may wait for its
    // input, so that the reader is not kept waiting for a full block.
    void Offer();
    // No more blocks: hands on the one being filled (if any) and, behind
    // every block, `failure` (null: none).
    void Close(std::exception_ptr failure);
    // Whether the reader asked the writer to stop.
    bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }

    // The reader's side. The next block, waiting for it; nullptr once the
    // queue is closed and every block taken. The block taken before is
    // free again (its bytes and codes must not be used any more).
    PassBlock* Take();
    // After Take gave nullptr: the failure Close handed on, once (then null).
    std::exception_ptr TakeFailure();
    // Asks the writer to stop: its Publish gives false and waits no more.
    // The blocks handed on already can still be taken.
    void Stop();

private:
    // Whether the block after the one being filled is free.
    bool NextFree() const { return published_ + 1 - released_ < kPassBlocks; }
    void HandOn();

    PassBlock blocks_[kPassBlocks];
    std::mutex mutex_;
    std::condition_variable writerWakes_;
    std::condition_variable readerWakes_;
    // Blocks handed on, taken and freed again since the start; the block
    // being filled is blocks_[published_ % kPassBlocks].
    std::size_t published_ = 0;
    std::size_t taken_ = 0;
    std::size_t released_ = 0;
    bool holding_ = false;  // the reader holds block taken_ - 1
    bool filling_ = true;   // the writer may fill blocks_[published_ % kPassBlocks]
    bool closed_ = false;
    bool writerWaits_ = false;
    bool readerWaits_ = false;
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
};

}  // namespace r326
