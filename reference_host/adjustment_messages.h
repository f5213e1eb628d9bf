#pragma once
// What the job's adjustment found, in words for stderr.

#include <cstddef>
#include <string>
#include <vector>

#include "reading/job_downloads.h"
#include "reference_host/job_adjustment.h"

namespace r326 {

// The fixed points the datum line names at most, of each kind.
inline constexpr std::size_t kDatumNamesListed = 10;

// The summary, one line each (without the program's prefix).
std::vector<std::string> SummaryLines(const JobAdjustment& adjustment);
// "datum: control points A1, A5 fixed" (and given stations, the first
// kDatumNamesListed of each named), or "datum: local (first station 0,0,0;
// orientation 0) — no control".
std::string DatumText(const AdjustmentDatum& datum);
// The same without its "datum: ", as the GIS files' metadata keep it.
std::string DatumDescription(const AdjustmentDatum& datum);
// "LABEL:LINE: warning: ..." for every point the network left without
// coordinates, then for every flagged observation, worst first; first
// "LABEL: warning: the adjustment failed: ..." when the network could not
// be adjusted.
std::vector<std::string> FlagLines(const JobAdjustment& adjustment, const std::string& label);
// The same for a job of several downloads: each line names the download
// and line of its observation (a failure the whole job).
std::vector<std::string> FlagLines(const JobAdjustment& adjustment, const JobDownloads& downloads);

}  // namespace r326
