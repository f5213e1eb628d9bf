#include "reading/observed_download.h"

#include <algorithm>
#include <ios>
#include <new>
#include <utility>

#include "import/download_import.h"

namespace r326 {

namespace {

// Bytes read from upstream at a time.
constexpr std::size_t kChunkBytes = 4096;

}  // namespace

void ObservedDownloadBuf::UpstreamTap::Drop(std::size_t count)
{
    const std::size_t consumed = Consumed();
    start_ += count;
    if (start_ >= kChunkBytes) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    const std::size_t next = consumed > count ? consumed - count : 0;
    setg(Data(), Data() + next, held_.data() + held_.size());
}

bool ObservedDownloadBuf::UpstreamTap::Pull()
{
    if (failed_) return false;
    // Only sgetc reads from the device: a failure there takes no byte.
    // The bytes it makes available are then copied without another read.
    std::streamsize available = 0;
    try {
        // About to wait for the device: the passes finished so far go on.
        if (offerTo_ != nullptr && upstream_.in_avail() <= 0) offerTo_->Offer();
        if (traits_type::eq_int_type(upstream_.sgetc(), traits_type::eof())) return false;
        available = upstream_.in_avail();
    } catch (const std::bad_alloc&) {
        failed_ = true;
        outOfMemory_.store(true, std::memory_order_relaxed);
        throw;
    } catch (...) {
        failed_ = true;
        throw;
    }
    const auto take = static_cast<std::size_t>(
        std::clamp<std::streamsize>(available, 1, static_cast<std::streamsize>(kChunkBytes)));
    const std::size_t next = Consumed();
    const std::size_t before = held_.size();
    held_.resize(before + take);
    const std::streamsize got =
        upstream_.sgetn(held_.data() + before, static_cast<std::streamsize>(take));
    held_.resize(before + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    heldMost_ = std::max(heldMost_, Held());
    setg(Data(), Data() + next, held_.data() + held_.size());
    return got > 0;
}

ObservedDownloadBuf::UpstreamTap::int_type ObservedDownloadBuf::UpstreamTap::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!Pull()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

ObservedDownloadBuf::ObservedDownloadBuf(std::streambuf& upstream, DownloadDiagnostics& diagnostics,
                                         bool bounded, std::uint32_t lineLimit, HostThread thread)
    : tap_(upstream),
      hostStream_(&tap_),
      reader_(hostStream_),
      diagnostics_(diagnostics),
      bounded_(bounded),
      lineLimit_(bounded ? lineLimit : kUnboundedLineLimit)
{
    if (thread != HostThread::Own) return;
    tap_.OfferBeforeWaiting(&queue_);
    // A POSIX thread (winpthreads on Windows) so that its stack can be
    // bounded; without one the host runs on the plug-in's thread.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kHostStackBytes);
    threadRuns_ = pthread_create(&thread_, &attributes, &ObservedDownloadBuf::HostMain, this) == 0;
    pthread_attr_destroy(&attributes);
    draining_ = threadRuns_;
    if (!threadRuns_) tap_.OfferBeforeWaiting(nullptr);
}

ObservedDownloadBuf::~ObservedDownloadBuf()
{
    StopHost();
}

void ObservedDownloadBuf::StopHost()
{
    if (!threadRuns_) return;
    queue_.Stop();
    pthread_join(thread_, nullptr);
    threadRuns_ = false;
    tap_.OfferBeforeWaiting(nullptr);
}

void ObservedDownloadBuf::RunPass()
{
    hostDone_ = !ImportNextPass(reader_, record_, grid_, bounded_, lineLimit_, diagnostics_);
    diagnostics_.AfterPass(reader_.Line());
}

void* ObservedDownloadBuf::HostMain(void* buffer)
{
    static_cast<ObservedDownloadBuf*>(buffer)->RunHost();
    return nullptr;
}

void ObservedDownloadBuf::RunHost()
{
    std::exception_ptr failure;
    try {
        while (!hostDone_ && !queue_.StopAsked()) {
            RunPass();
            // The pass's bytes and codes join the block being filled; a
            // failure inside the pass leaves them to the plug-in's thread,
            // where the buffer goes on as one thread.
            PassBlock& block = queue_.Filling();
            const std::size_t consumed = tap_.Consumed();
            // A pass joins whole or not at all: bytes without their codes
            // would give the plug-in records the host cannot name.
            // (TakeCodes takes all of them or none.)
            const std::size_t bytesBefore = block.bytes.size();
            try {
                block.bytes.insert(block.bytes.end(), tap_.Data(), tap_.Data() + consumed);
                diagnostics_.TakeCodes(block.codes);
            } catch (...) {
                block.bytes.resize(bytesBefore);
                throw;
            }
            tap_.Drop(consumed);
            ++block.passes;
            if (queue_.FillingFull() && !queue_.Publish()) break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    queue_.Close(failure);
}

bool ObservedDownloadBuf::PopCode(std::string& code, std::uint64_t& line)
{
    if (handed_.empty()) return !threadRuns_ && diagnostics_.PopCode(code, line);
    code = std::move(handed_.front().code);
    line = handed_.front().line;
    handed_.pop_front();
    return true;
}

bool ObservedDownloadBuf::TakeBlock()
{
    for (PassBlock* block = queue_.Take(); block != nullptr; block = queue_.Take()) {
        for (PointCode& code : block->codes) handed_.push_back(std::move(code));
        if (block->bytes.empty()) continue;
        char* const begin = block->bytes.data();
        setg(begin, begin, begin + block->bytes.size());
        return true;
    }
    // Every block is taken: the host's thread has ended or is ending.
    StopHost();
    draining_ = false;
    setg(nullptr, nullptr, nullptr);
    if (std::exception_ptr failure = queue_.TakeFailure()) std::rethrow_exception(failure);
    return false;
}

ObservedDownloadBuf::int_type ObservedDownloadBuf::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    try {
        if (draining_ && TakeBlock()) return traits_type::to_int_type(*gptr());
        return UnderflowShared();
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        throw;
    }
}

ObservedDownloadBuf::int_type ObservedDownloadBuf::UnderflowShared()
{
    // Every byte handed out has been read: forget them, then let the host
    // run ahead until it has consumed bytes the plug-in has not had.
    tap_.Drop(served_);
    served_ = 0;
    setg(nullptr, nullptr, nullptr);
    while (!hostDone_ && tap_.Consumed() == 0) RunPass();

    // While the host runs, the plug-in gets what the host's passes
    // consumed; after its end, all that upstream holds.
    std::size_t available = hostDone_ ? tap_.Held() : tap_.Consumed();
    if (available == 0 && hostDone_) {
        if (tap_.Failed()) throw std::ios_base::failure("reading the download failed");
        if (tap_.Pull()) available = tap_.Held();
    }
    if (available == 0) return traits_type::eof();
    served_ = available;
    setg(tap_.Data(), tap_.Data(), tap_.Data() + served_);
    return traits_type::to_int_type(*gptr());
}

}  // namespace r326
