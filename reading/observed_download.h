#pragma once
// The download as the plug-in reads it, with the host's own instance of the
// block grammar running one pass ahead on the same bytes: one pass over the
// input (which may be a pipe), flat memory, one thread.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

#include "host/bde_grid.h"
#include "host/imp_pol_data.h"
#include "import/download_line_reader.h"
#include "reading/download_diagnostics.h"

namespace r326 {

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
class ObservedDownloadBuf final : public std::streambuf {
public:
    ObservedDownloadBuf(std::streambuf& upstream, DownloadDiagnostics& diagnostics, bool bounded,
                        std::uint32_t lineLimit);
    ObservedDownloadBuf(const ObservedDownloadBuf&) = delete;
    ObservedDownloadBuf& operator=(const ObservedDownloadBuf&) = delete;

    // True once the host's loop has ended (end or failure of the stream, or
    // the line limit).
    bool HostDone() const { return hostDone_; }
    // True when reading `upstream` failed.
    bool UpstreamFailed() const { return tap_.Failed(); }
    // The most bytes held at once: one pass and one chunk of read-ahead.
    std::size_t HeldMost() const { return tap_.HeldMost(); }
    // The reads the host's grammar made so far: the plug-in's, once it has
    // read everything (what a line limit counts).
    std::uint32_t Reads() const { return reader_.ReadCount(); }

protected:
    int_type underflow() override;

private:
    // The host grammar's stream buffer: bytes pulled from upstream in
    // chunks, kept from the first one not yet handed to the plug-in.
    class UpstreamTap final : public std::streambuf {
    public:
        explicit UpstreamTap(std::streambuf& upstream) : upstream_(upstream) {}
        // Bytes the host's grammar consumed that the plug-in has not had.
        std::size_t Consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
        std::size_t Held() const { return held_.size() - start_; }
        char* Data() { return held_.data() + start_; }
        // Forgets the first `count` held bytes (handed to the plug-in).
        void Drop(std::size_t count);
        // Reads one more chunk from upstream; false at its end or failure.
        bool Pull();
        bool Failed() const { return failed_; }
        std::size_t HeldMost() const { return heldMost_; }

    protected:
        int_type underflow() override;

    private:
        std::streambuf& upstream_;
        std::vector<char> held_;
        // Bytes at the front of held_ already handed on; moved out only once
        // they fill a chunk, not at every pass.
        std::size_t start_ = 0;
        bool failed_ = false;
        std::size_t heldMost_ = 0;
    };

    // A grid that takes the host grammar's records and keeps nothing.
    class DiscardingGrid final : public TBDEGrid {
    public:
        void FinishImport() override {}
        void RefreshView() override {}
        void InsertPolRow(const ImpPolData& /*record*/, bool /*bounded*/) override {}
    };

    UpstreamTap tap_;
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
};

}  // namespace r326
