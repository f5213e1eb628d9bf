#include "reference_host/adjustment_plan.h"

#include "reference_host/adjustment_messages.h"

namespace r326 {

PlanAdjustment AdjustmentForPlan(const JobAdjustment& adjustment, const std::string& label)
{
    const AdjustmentResult& result = adjustment.Result();
    const ObservationSet& set = adjustment.Observations();
    PlanAdjustment plan;
    plan.done = result.Solved();
    plan.settings = adjustment.Settings();
    plan.pointBlocks = set.Observations().size();
    plan.setups = set.Setups();
    plan.iterations = result.iterations;
    plan.datum = DatumText(result.datum);
    plan.aPosteriori = result.horizontalScaled;
    plan.horizontal = result.horizontal;
    plan.vertical = result.vertical;
    for (const AdjustedPoint& point : result.points)
        if (point.role != PointRole::Unsolved) plan.points.push_back(point);
    plan.flagged = FlagLines(adjustment, label);
    return plan;
}

}  // namespace r326
