#pragma once
// What the job's adjustment found, in words for stderr.

#include <string>
#include <vector>

#include "reference_host/job_adjustment.h"

namespace r326 {

// The summary, one line each (without the program's prefix).
std::vector<std::string> SummaryLines(const JobAdjustment& adjustment);
// "LABEL:LINE: warning: ..." for every flagged observation, worst first;
// first "LABEL: warning: the adjustment failed: ..." when the network
// could not be adjusted.
std::vector<std::string> FlagLines(const JobAdjustment& adjustment, const std::string& label);

}  // namespace r326
