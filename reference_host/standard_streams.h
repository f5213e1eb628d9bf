#pragma once
// The reference host's standard streams: its messages on stderr, the help
// and version on stdout, and the descriptors a run needs to be open.

#include <string>

#include "reference_host/message_sink.h"

namespace r326 {

// The messages on stderr, one line each, control characters escaped:
// notes and errors after "r326-import: ", findings and summary lines as
// they are. With `quiet` (--quiet) notes and findings are dropped.
class StderrMessages final : public MessageSink {
public:
    explicit StderrMessages(bool quiet) : quiet_(quiet) {}
    void Say(MessageKind kind, const std::string& line) override;

private:
    bool quiet_;
};

// Whether stderr is a terminal (where a progress line may be drawn).
bool StderrIsATerminal();

// Memory ran out somewhere in the run: one line on stderr, written without
// allocating.
void SayOutOfMemory();

// The three standard descriptors, opened on /dev/null where closed (as
// under cron), so that no file of the run takes the place of stdout or
// stderr and gets the messages. Nothing on Windows.
void OpenStandardDescriptors();

// Writes `text` (the help or the version) to standard output; its exit
// code (74 when the write fails, printed as any failure).
int PrintText(const std::string& text);

}  // namespace r326
