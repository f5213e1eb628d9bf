/*
 * Collects the survey's warnings by kind and later passes them to the download's findings. Take
 * stores the first ones whole and counts the rest, and HandTo replays both, kind by kind in the
 * order of CheckKind.
 */
#include "reference_host/survey_checks.h"

#include <string>

namespace r326 {

namespace {

// The survey's checks are findings about the download's point blocks.
DiagnosticKind DiagnosticKindOf(CheckKind kind)
{
    switch (kind) {
    case CheckKind::BacksightResidual: return DiagnosticKind::BacksightResidual;
    case CheckKind::BacksightDistance: return DiagnosticKind::BacksightDistance;
    case CheckKind::FaceDifference: return DiagnosticKind::FaceDifference;
    case CheckKind::RepeatedPoint: return DiagnosticKind::RepeatedPoint;
    case CheckKind::Misclosure: return DiagnosticKind::Misclosure;
    case CheckKind::Intersection: return DiagnosticKind::Intersection;
    case CheckKind::StationNotSolved:
    case CheckKind::Count: break;
    }
    return DiagnosticKind::StationNotSolved;
}

}  // namespace

void SurveyChecks::Take(const SurveyCheck& check)
{
    std::vector<SurveyCheck>& kept = kept_[static_cast<std::size_t>(check.kind)];
    if (kept.size() < kShownPerKind) kept.push_back(check);
    else ++unshown_[static_cast<std::size_t>(check.kind)];
}

// Nothing is cleared here, so a second call would add the same findings again.
void SurveyChecks::HandTo(DownloadDiagnostics& diagnostics) const
{
    for (std::size_t k = 0; k < kCheckKinds; ++k) {
        for (const SurveyCheck& check : kept_[k])
            diagnostics.Add(DiagnosticKindOf(check.kind), check.line, check.text);
        for (std::size_t n = 0; n < unshown_[k]; ++n)
            diagnostics.Add(DiagnosticKindOf(static_cast<CheckKind>(k)), 0, std::string());
    }
}

}  // namespace r326
