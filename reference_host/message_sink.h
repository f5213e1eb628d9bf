#pragma once
// Where a run's messages for people go, each line with its kind: the
// command line prints them on stderr (StderrMessages), another caller may
// keep or show them its own way.

#include <string>

namespace r326 {

enum class MessageKind {
    Note,     // a note or warning of the run; printed after the program's name; --quiet drops it
    Finding,  // a finding about an input, "FILE:LINE: warning: TEXT" as compilers print
              // theirs, or a note about the file; --quiet drops it
    Summary,  // a line asked for whatever --quiet says: the summary of --check, the
              // pointer to --help after a usage error
    Error,    // the failure that ends the run; printed after the program's name, always
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // One line, without its line end. Called from one thread at a time
    // (with --threads 2 the survey's notes come from the survey's thread).
    virtual void Say(MessageKind kind, const std::string& line) = 0;
};

}  // namespace r326
