#pragma once
// A run's reports for people, on its MessageSink: the line ends repaired,
// the given coordinates that disagree, the findings about the download,
// the writers' and the adjustment's notes; and the one place that turns
// what a run did (RunSummary) into its last messages and its exit code.

#include <string>
#include <vector>

#include "reading/download_diagnostics.h"
#include "reading/download_file.h"
#include "reading/job_downloads.h"
#include "reading/line_end_buffer.h"
#include "reference_host/job_adjustment.h"
#include "reference_host/message_sink.h"
#include "reference_host/run_options.h"
#include "reference_host/run_summary.h"
#include "survey/control_points.h"
#include "writers/record_writer.h"

namespace r326 {

// The line ends a download's line-end buffer repaired.
struct LineEndRepairs {
    std::size_t lineFeeds = 0;        // LF alone, given its CR
    std::size_t carriageReturns = 0;  // CR alone, given its LF
    bool lastLine = false;            // a last line without its line end, given one
};
LineEndRepairs RepairsOf(const LineEndBuffer& input);

// Notes on the line ends `input` repaired in `download` (LF alone, CR
// alone, a last line without its line end).
void ReportLineEnds(const DownloadFile& download, const LineEndBuffer& input,
                    MessageSink& messages);
// The same for the download named `name` ("'PATH'", "<stdin>").
void ReportLineEnds(const std::string& name, const LineEndRepairs& repairs, MessageSink& messages);

// The disagreements of the coordinates given, as findings on their rows.
void ReportConflicts(const std::vector<ControlConflict>& conflicts, MessageSink& messages);

// The note that a bounded import stopped at its limit of `limit` reads.
void ReportStoppedAtLimit(const DownloadFile& download, std::uint32_t limit, MessageSink& messages);
// The same for a job stopped in the download named `name` (or at its end,
// the limit used up), `unread` when downloads after it were not read.
void ReportStoppedAtLimit(const std::string& name, std::uint32_t limit, bool unread,
                          MessageSink& messages);

// The findings about the download `label` names, as compilers print
// theirs, and the note on the lines outside any block.
void ReportFindings(const std::string& label, const DownloadDiagnostics& diagnostics,
                    MessageSink& messages);
// The findings of a job's downloads, each naming its download and line,
// then the note on the lines outside any block of each download that
// `summary` counts.
void ReportFindings(const JobDownloads& downloads, const RunSummary& summary, MessageSink& messages);

// What the point list's or GIS writer `writer` (the one `options` asked
// for; nullptr: none) has to say: records it skipped, a coordinate system
// its file does not carry.
void ReportWriterNotes(const Options& options, const RecordWriter* writer, MessageSink& messages);

// The adjustment's flagged observations, as findings on their lines of the
// download `label` names, and its summary.
void ReportAdjustment(const JobDownloads& downloads, const JobAdjustment& adjustment,
                      MessageSink& messages);

// The end of a run of `options` that did what `summary` says: its failure,
// or the summary of --check (exit 0 when the download is clean, 65 when it
// is not), or no point blocks (65), or the count of records, and with
// --strict any warning or conflict (65). A job of several downloads gives
// each download's counts, then the job's. Gives the exit code.
int ReportOutcome(const Options& options, const RunSummary& summary, MessageSink& messages);

// Says `failure` (a usage error adds a line that points to --help) and
// gives its exit code.
int ReportFailure(const Failure& failure, MessageSink& messages);

}  // namespace r326
