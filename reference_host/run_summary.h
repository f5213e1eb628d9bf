#pragma once
// What one run did, as Run returns it: enough to write its last messages
// and to pick its exit code (run_report.h), or for another caller to judge
// the run its own way.

#include <cstddef>
#include <optional>
#include <string>

#include "reading/download_diagnostics.h"
#include "text/error_kind.h"

namespace r326 {

struct RunSummary {
    std::string download;          // the download's name in messages: "'PATH'" or "<stdin>"
    std::size_t records = 0;       // records the plug-in handed over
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
