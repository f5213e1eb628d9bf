#pragma once
// The report page's section on the least-squares adjustment.

#include "plan/markup_writer.h"
#include "plan/plan_model.h"

namespace r326 {

// The least-squares adjustment: the model, the datum, the networks'
// statistics, the flagged observations, the largest ellipse and the
// precision of the first kStationsListed points; nothing without an
// adjustment.
void WriteAdjustment(MarkupWriter& html, const PlanModel& model);

}  // namespace r326
