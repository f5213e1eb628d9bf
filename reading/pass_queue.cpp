/*
 * Moves blocks of passes from the writer's thread to the reader's through a reused ring, steered
 * by counts that only grow: published_, taken_ and released_. The writer fills its block without
 * the lock, since the reader never goes past published_. The reader likewise uses the block it
 * took unlocked, until its next Take frees it. So mutex_ covers just the counts and flags and the
 * waits on the two conditions.
 */
#include "reading/pass_queue.h"

#include <utility>

namespace r326 {

bool PassQueue::FillingFull() const
{
    const PassBlock& block = blocks_[published_ % kPassBlocks];
    return block.bytes.size() >= kPassBlockBytes || block.passes >= kPassBlockPasses;
}

void PassQueue::HandOn()
{
    ++published_;
    if (readerWaits_) readerWakes_.notify_one();
}

bool PassQueue::Publish()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        HandOn();
        writerWaits_ = true;
        // The next block is free once fewer than kPassBlocks are handed on
        // and not yet let go of by the reader.
        writerWakes_.wait(lock,
                          [this] { return StopAsked() || published_ - released_ < kPassBlocks; });
        writerWaits_ = false;
        if (StopAsked()) {
            filling_ = false;
            return false;
        }
    }
    // Free again: the reader is done with it.
    PassBlock& next = Filling();
    next.bytes.clear();
    next.codes.clear();
    next.passes = 0;
    return true;
}

void PassQueue::Offer()
{
    if (Filling().passes == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!NextFree()) return;
        HandOn();
    }
    PassBlock& next = Filling();
    next.bytes.clear();
    next.codes.clear();
    next.passes = 0;
}

void PassQueue::Close(std::exception_ptr failure)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // After a stopped Publish filling_ is false: the slot at published_ may still hold a block the
    // reader has not let go of, so it must not be handed on again.
    if (filling_ && Filling().passes > 0) ++published_;
    filling_ = false;
    closed_ = true;
    failure_ = std::move(failure);
    readerWakes_.notify_one();
}

PassBlock* PassQueue::Take()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
        holding_ = false;
        ++released_;
        if (writerWaits_) writerWakes_.notify_one();
    }
    readerWaits_ = true;
    readerWakes_.wait(lock, [this] { return taken_ < published_ || closed_; });
    readerWaits_ = false;
    if (taken_ == published_) return nullptr;
    holding_ = true;
    return &blocks_[taken_++ % kPassBlocks];
}

std::exception_ptr PassQueue::TakeFailure()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(failure_, nullptr);
}

void PassQueue::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a writer between testing its condition and falling asleep
    // cannot miss the wake-up.
    stop_.store(true, std::memory_order_relaxed);
    writerWakes_.notify_one();
}

}  // namespace r326
