#pragma once
// The report page's section on the fit of the job onto known points
// (--fit-to).

#include "plan/markup_writer.h"
#include "plan/plan_model.h"

namespace r326 {

// The fit: its file and kind, the parameters with their SDs, the RMS, and
// a row per common point with its residual (those beyond the tolerance
// of class "beyond"); nothing without a fit.
void WriteFit(MarkupWriter& html, const PlanModel& model);

}  // namespace r326
