#pragma once
// The import's progress on a terminal: once a run has taken two seconds,
// one line on stderr, rewritten in place, with the bytes read of the
// download's size, the points so far and their rate; cleared before every
// other message and at the end, so that nothing of it stays on the screen.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "reference_host/message_sink.h"

namespace r326 {

// The progress line's text: "812.4 of 1204.0 MB, 3100000 points, 1.2 M
// points/s" (`size` 0: a download of unknown size, "812.4 MB read, ...";
// `bytes` and `size` both 0: a download whose position is unknown, the
// points alone). MB are 10^6 bytes; the rate is points per second over
// `seconds` since the start, left out for a time of 0.
std::string ProgressText(std::uint64_t bytes, std::uint64_t size, std::uint64_t points, double seconds);

// Forwards every message to `messages`, clearing the progress line first
// where one is shown. With `show` false (stderr no terminal, --quiet) it
// only forwards.
class ProgressLine final : public MessageSink {
public:
    // `download` is the descriptor of the download: its offset is the bytes
    // read, its size (a regular file) the whole.
    ProgressLine(MessageSink& messages, int download, bool show);
    // The same for the downloads of a job, read one after another: the
    // bytes read are those of the downloads before and the current one's
    // offset, the size that of them all (known only when every one is a
    // regular file). The first is the current one.
    ProgressLine(MessageSink& messages, const std::vector<int>& downloads, bool show);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Say(MessageKind kind, const std::string& line) override;
    // One more point handed over; on the plug-in's thread. Looks at the
    // clock every kPointsPerLook points and redraws at most every
    // kRedrawInterval, after kShowAfter.
    void Tick();
    // The next download of the job is read from now on; on the plug-in's
    // thread.
    void NextDownload();
    // The bytes read so far and the size of the whole job, as the line
    // shows them (0: not known); the size only when the line is shown.
    std::uint64_t BytesRead() const;
    std::uint64_t Size() const { return size_; }
    // The import has ended: the line is cleared and not drawn again.
    void Finish();

private:
    void ClearLocked();

    MessageSink& messages_;
    std::vector<int> downloads_;
    std::size_t current_ = 0;       // the download read now
    std::uint64_t bytesBefore_ = 0; // read of the downloads before it
    bool show_;
    std::uint64_t size_ = 0;
    std::uint64_t points_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    bool shown_ = false;
    std::mutex mutex_;  // between the plug-in's thread and the survey's messages
};

}  // namespace r326
