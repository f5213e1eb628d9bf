/*
 * Copies what the plan and the report need out of a finished adjustment into a PlanAdjustment.
 * Statistics and settings go over as they are, the datum and warnings as the same text that stderr
 * gets. Each flagged observation also becomes a PlanFlag that identifies it by station, point,
 * line and occurrence.
 */
#include "reference_host/adjustment_plan.h"

#include <utility>

#include "reference_host/adjustment_messages.h"

namespace r326 {

PlanAdjustment AdjustmentForPlan(const JobAdjustment& adjustment, const std::string& label)
{
    return AdjustmentForPlan(adjustment, JobDownloads({label}));
}

PlanAdjustment AdjustmentForPlan(const JobAdjustment& adjustment, const JobDownloads& downloads)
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
    // Unsolved points are left out, so the plan's list can be shorter than result.points and
    // indexes into one do not fit the other.
    for (const AdjustedPoint& point : result.points)
        if (point.role != PointRole::Unsolved) plan.points.push_back(point);
    plan.flagged = FlagLines(adjustment, downloads);
    const std::vector<Observation>& observations = set.Observations();
    for (const FlaggedObservation& flagged : result.flagged) {
        const std::size_t index = result.residuals[flagged.residual].observation;
        const Observation& observation = observations[index];
        const auto line = static_cast<std::uint64_t>(observation.line);
        PlanFlag flag{set.Name(observation.station), set.Name(observation.point),
                      static_cast<long>(downloads.LineIn(line)), 0,
                      downloads.Several() ? downloads.Label(downloads.DownloadOf(line)) : std::string()};
        // Counts the earlier blocks with the same station and point, from zero: if S sighted P at
        // indexes 2, 5 and 9, a flag on index 9 gets occurrence 2.
        for (std::size_t i = 0; i < index; ++i)
            if (observations[i].station == observation.station &&
                observations[i].point == observation.point)
                ++flag.occurrence;
        plan.flags.push_back(std::move(flag));
    }
    return plan;
}

}  // namespace r326
