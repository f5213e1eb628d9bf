#include "reading/observed_download.h"

#include <algorithm>
#include <ios>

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
        if (traits_type::eq_int_type(upstream_.sgetc(), traits_type::eof())) return false;
        available = upstream_.in_avail();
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
                                         bool bounded, std::uint32_t lineLimit)
    : tap_(upstream),
      hostStream_(&tap_),
      reader_(hostStream_),
      diagnostics_(diagnostics),
      bounded_(bounded),
      lineLimit_(bounded ? lineLimit : kUnboundedLineLimit)
{
}

ObservedDownloadBuf::int_type ObservedDownloadBuf::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

    // Every byte handed out has been read: forget them, then let the host
    // run ahead until it has consumed bytes the plug-in has not had.
    tap_.Drop(served_);
    served_ = 0;
    setg(nullptr, nullptr, nullptr);
    while (!hostDone_ && tap_.Consumed() == 0) {
        hostDone_ = !ImportNextPass(reader_, record_, grid_, bounded_, lineLimit_, diagnostics_);
        diagnostics_.AfterPass(reader_.Line());
    }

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
