#pragma once
// The whole run of the reference host as a function of its options.

#include "reference_host/message_sink.h"
#include "reference_host/run_options.h"
#include "reference_host/run_summary.h"

namespace r326 {

// Imports `options.files`, one job of one or more downloads, as the
// options ask and writes every output; what it has to say while it runs
// and about the downloads goes to `messages`
// (its last messages and exit code come from ReportOutcome, run_report.h).
// A failure ends the run in summary.failure, with no output kept. Memory
// running out throws std::bad_alloc, with no output kept.
RunSummary Run(const Options& options, MessageSink& messages);

// Run with its messages on stderr (--quiet as `options` say) and
// ReportOutcome's exit code; memory running out is one line and exit 71.
// Every failure is printed as one line on stderr, "r326-import: " and the
// message naming the file and the reason (a usage error adds a line that
// points to --help).
int RunImport(const Options& options);

}  // namespace r326
