#pragma once
// What the plan and the report show of the job's adjustment.

#include <string>

#include "plan/plan_model.h"
#include "reading/job_downloads.h"
#include "reference_host/job_adjustment.h"

namespace r326 {

// After JobAdjustment::Adjust: the model, the statistics, the points it
// determined and FlagLines(adjustment, label).
PlanAdjustment AdjustmentForPlan(const JobAdjustment& adjustment, const std::string& label);
// The same for a job of several downloads; a flag's line is the line of
// its own download.
PlanAdjustment AdjustmentForPlan(const JobAdjustment& adjustment, const JobDownloads& downloads);

}  // namespace r326
