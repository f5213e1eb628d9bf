#pragma once
// What one run did, as Run returns it: enough to write its last messages
// and to pick its exit code (run_report.h), or for another caller to judge
// the run its own way.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reading/download_diagnostics.h"
#include "text/error_kind.h"

namespace r326 {

// What one download of the job gave, in the job's order.
struct DownloadSummary {
    std::string name;              // "'PATH'" or "<stdin>", as in messages
    std::size_t records = 0;       // records the plug-in handed over from it
    std::size_t stations = 0;      // stations those records came from
    std::size_t stationBlocks = 0; // station and point blocks the host read in it
    std::size_t pointBlocks = 0;
    std::size_t outsideLines = 0;  // lines outside any block in it
};

struct RunSummary {
    // The download's name in messages: "'PATH'" or "<stdin>"; for a job of
    // several downloads the first one's (each is in `downloads`).
    std::string download;
    // Each download of the job that was imported, in order: a job stopped
    // at its limit has not imported those after it.
    std::vector<DownloadSummary> downloads;
    std::size_t records = 0;       // records the plug-in handed over, of every download
    std::size_t stations = 0;      // stations those records came from
    // The findings about the download, the survey's checks that warned
    // among them: by kind findings.Count(kind), in all findings.Warnings().
    DownloadDiagnostics findings;
    // The adjustment's warnings (flagged observations, a failure; --adjust)
    // and the fit's (common points beyond the tolerance; --fit-to).
    std::size_t flagged = 0;
    std::size_t conflicts = 0;     // given coordinates that disagree with others given
    bool stoppedAtLimit = false;   // a bounded import stopped with the download unread
    // The failure that ended the run early; then no output was kept and
    // the other fields tell how far it came.
    std::optional<Failure> failure;
};

}  // namespace r326
