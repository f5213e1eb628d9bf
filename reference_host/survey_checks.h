#pragma once
// The survey's checks that warned, kept as the download's findings keep
// theirs, to join those findings once the download has ended.

#include <array>
#include <cstddef>
#include <vector>

#include "reading/download_diagnostics.h"
#include "survey/station_solution.h"

namespace r326 {

// The first kShownPerKind checks of each kind, the rest only counted.
class SurveyChecks {
public:
    void Take(const SurveyCheck& check);
    // Adds them to the download's findings, each check as the finding of
    // its kind about its point block's line.
    void HandTo(DownloadDiagnostics& diagnostics) const;

private:
    static constexpr std::size_t kCheckKinds = static_cast<std::size_t>(CheckKind::Count);
    std::array<std::vector<SurveyCheck>, kCheckKinds> kept_{};
    std::array<std::size_t, kCheckKinds> unshown_{};
};

}  // namespace r326
