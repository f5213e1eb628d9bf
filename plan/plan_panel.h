#pragma once
// The side panel of the plan view below the scale bar: the legend (the
// station, the lines, the ellipses and one row per code with its count, as
// many as fit), the counts of what is drawn and left out, and the title
// block at the bottom.

#include "plan/drawn_plan.h"
#include "plan/markup_writer.h"
#include "plan/plan_model.h"

namespace r326 {

// One row of the legend, picture units.
inline constexpr double kLegendRow = 18.0;

void WritePanel(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model);

}  // namespace r326
