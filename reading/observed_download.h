#pragma once
// The download as the plug-in reads it, with the host's own instance of the
// block grammar running at least one pass ahead on the same bytes: one pass
// over the input (which may be a pipe), flat memory, on the plug-in's thread
// or on a thread of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include <pthread.h>

#include "host/bde_grid.h"
#include "host/imp_pol_data.h"
#include "import/download_line_reader.h"
#include "reading/download_diagnostics.h"
#include "reading/pass_queue.h"

namespace r326 {

// Where the host's grammar runs: on the plug-in's thread, one pass at a
// time as the plug-in needs it, or on a thread of its own, ahead of the
// plug-in by up to the blocks of a PassQueue.
enum class HostThread { Shared, Own };

// The host grammar's thread's stack: the grammar and its observer need little.
inline constexpr std::size_t kHostStackBytes = 1024 * 1024;
// The unit in which processors share memory between cores: state written by
// different threads is kept this far apart.
inline constexpr std::size_t kCacheLineBytes = 64;

// A read-only stream buffer for the plug-in's stream. Whenever the plug-in
// has read every byte handed to it, the buffer runs one more pass of the
// host's grammar (observed by `diagnostics`, into a grid that discards the
// records, with the plug-in's `bounded` flag and line limit) over
// `upstream`, and hands the plug-in exactly the bytes that pass consumed.
// Once the host's loop has ended, the rest of `upstream` passes through
// unchanged, so the plug-in reads exactly the bytes of `upstream` in every
// case. Memory holds one pass and one chunk of read-ahead. When reading
// `upstream` fails (an exception from its underflow), the plug-in gets the
// bytes read before and then the failure, as an exception that its stream
// turns into badbit. (Upstream is read by sgetc and then as many bytes as
// its get area holds, so a failure loses no byte of a buffered upstream
// such as a file or string buffer.) The host's grammar calls ImpPolRec and EmptyAll of the host import
// library, as the plug-in's does.
//
// With HostThread::Own the host's loop runs on a thread of its own, started
// here, reading `upstream` and `diagnostics` there: the plug-in gets the
// same bytes in the same order and the same failure at the same byte, only
// in blocks of whole passes (a PassQueue: at most kPassBlocks blocks of
// some kPassBlockBytes each, about 220 KB more memory, and the codes of
// one block waiting on the plug-in's side). A block goes to the plug-in once it
// is full, when the host is about to wait for `upstream` to read its
// device, and at the host's end. Once that thread has ended (StopHost, or
// the end of the host's loop), the buffer goes on as with
// HostThread::Shared. When no thread can be started it is Shared from the
// start.
class ObservedDownloadBuf final : public std::streambuf {
public:
    ObservedDownloadBuf(std::streambuf& upstream, DownloadDiagnostics& diagnostics, bool bounded,
                        std::uint32_t lineLimit, HostThread thread = HostThread::Shared);
    ObservedDownloadBuf(const ObservedDownloadBuf&) = delete;
    ObservedDownloadBuf& operator=(const ObservedDownloadBuf&) = delete;
    // Stops the host's thread (StopHost).
    ~ObservedDownloadBuf() override;

    // The code in effect for the next record not yet taken and the line of
    // its point block, in step with the bytes the plug-in has had (see
    // DownloadDiagnostics::PopCode): call it from the plug-in's grid for
    // each record. False when no record is waiting.
    bool PopCode(std::string& code, std::uint64_t& line);

    // Ends the host's thread, if it runs, after the pass it is in (a read of
    // `upstream` it has begun is waited for): the host's state below, that
    // of `diagnostics` and that of `upstream` may then be read. The blocks
    // it handed on still reach the plug-in, and the host goes on from there
    // on the plug-in's thread, so the plug-in's bytes stay the same.
    void StopHost();
    // Whether the host's loop runs on a thread of its own now.
    bool HostThreadRuns() const { return threadRuns_; }

    // The host's state, read on the plug-in's thread without a host thread
    // (after StopHost). True once the host's loop has ended (end or failure
    // of the stream, or the line limit).
    bool HostDone() const { return hostDone_; }
    // True when reading `upstream` failed.
    bool UpstreamFailed() const { return tap_.Failed(); }
    // True once memory ran out in the host's reading (on either thread):
    // the plug-in's stream took that as badbit, like a failed read, so the
    // caller must end the run as out of memory, not as a short download.
    bool RanOutOfMemory() const { return outOfMemory_ || tap_.OutOfMemory(); }
    // The most bytes held at once: one pass and one chunk of read-ahead (the
    // PassQueue's blocks not counted).
    std::size_t HeldMost() const { return tap_.HeldMost(); }
    // The reads the host's grammar made so far: the plug-in's, once it has
    // read everything (what a line limit counts).
    std::uint32_t Reads() const { return reader_.ReadCount(); }

protected:
    int_type underflow() override;

private:
    // One pass of the host's grammar and what follows it.
    void RunPass();
    // The host's loop on its own thread, handing each pass's bytes and
    // codes on through queue_.
    static void* HostMain(void* buffer);
    void RunHost();
    // The plug-in's next block from the host's thread, or false once that
    // thread has ended and every block is taken.
    bool TakeBlock();
    // The plug-in's next bytes from the host's loop on this thread.
    int_type UnderflowShared();

    // The host grammar's stream buffer: bytes pulled from upstream in
    // chunks, kept from the first one not yet handed to the plug-in.
    class UpstreamTap final : public std::streambuf {
    public:
        explicit UpstreamTap(std::streambuf& upstream) : upstream_(upstream) {}
        // Offered each block filled so far whenever upstream is about to
        // read its device (null: none).
        void OfferBeforeWaiting(PassQueue* queue) { offerTo_ = queue; }
        // Bytes the host's grammar consumed that the plug-in has not had.
        std::size_t Consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
        std::size_t Held() const { return held_.size() - start_; }
        char* Data() { return held_.data() + start_; }
        // Forgets the first `count` held bytes (handed to the plug-in).
        void Drop(std::size_t count);
        // Reads one more chunk from upstream; false at its end or failure.
        bool Pull();
        bool Failed() const { return failed_; }
        // Whether that failure was memory running out (read from either thread).
        bool OutOfMemory() const { return outOfMemory_.load(std::memory_order_relaxed); }
        std::size_t HeldMost() const { return heldMost_; }

    protected:
        int_type underflow() override;

    private:
        std::streambuf& upstream_;
        PassQueue* offerTo_ = nullptr;
        std::vector<char> held_;
        // Bytes at the front of held_ already handed on; moved out only once
        // they fill a chunk, not at every pass.
        std::size_t start_ = 0;
        bool failed_ = false;
        std::atomic<bool> outOfMemory_{false};
        std::size_t heldMost_ = 0;
    };

    // A grid that takes the host grammar's records and keeps nothing.
    class DiscardingGrid final : public TBDEGrid {
    public:
        void FinishImport() override {}
        void RefreshView() override {}
        void InsertPolRow(const ImpPolData& /*record*/, bool /*bounded*/) override {}
    };

    // The host's state, on a cache line apart from the plug-in's (the
    // buffer's get area above, handed_ below): the two threads write both
    // all along.
    alignas(kCacheLineBytes) UpstreamTap tap_;
    std::istream hostStream_;
    DownloadReader reader_;
    ImpPolData record_{};
    DiscardingGrid grid_;
    DownloadDiagnostics& diagnostics_;
    bool bounded_;
    std::uint32_t lineLimit_;
    bool hostDone_ = false;
    // Bytes at the start of the tap's store handed to the plug-in now.
    std::size_t served_ = 0;

    // The host's own thread, while it runs, and the blocks it hands on.
    alignas(kCacheLineBytes) PassQueue queue_;
    // The plug-in's side: the codes of the blocks it has had, not yet taken.
    alignas(kCacheLineBytes) std::deque<PointCode> handed_;
    pthread_t thread_{};
    bool threadRuns_ = false;
    bool draining_ = false;  // blocks of the host's thread may still wait
    bool outOfMemory_ = false;  // std::bad_alloc left underflow (RanOutOfMemory)
};

}  // namespace r326
