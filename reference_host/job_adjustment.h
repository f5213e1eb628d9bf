#pragma once
// --adjust in the run: the observations of every record collected as the
// plug-in hands them over, the least-squares adjustment after the import,
// and what it found in words for stderr.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "plan/plan_model.h"
#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"
#include "writers/record_writer.h"

namespace r326 {

// A point as the adjustment determined it, for the outputs: `point.known`
// false when it did not (its station had no coordinates); a height it did
// not determine is NaN, as is its SD.
struct AdjustedOutput {
    PointCoordinates point;
    PointPrecision precision;
};

class JobAdjustment {
public:
    explicit JobAdjustment(const AdjustmentSettings& settings) : settings_(settings) {}

    // The next record, from the point block at download line `line`.
    void Add(const ImpPolData& record, std::uint64_t line);

    // Adjusts what was collected. A network that cannot be solved is a
    // Failure (ErrorKind::Data) naming `label`.
    void Adjust(const StationTable& stations, const ControlTable& control,
                const std::string& label);

    // The observed point, and the station, of record `record` (0-based, in
    // the order of Add) after Adjust; not known for a record past the last.
    AdjustedOutput PointOf(std::size_t record) const;
    AdjustedOutput StationOf(std::size_t record) const;
    // The setup record `record` belongs to; nullptr past the last or
    // before Adjust.
    const AdjustedSetup* SetupOf(std::size_t record) const;

    const ObservationSet& Observations() const { return set_; }
    const AdjustmentResult& Result() const { return result_; }

    // The summary for stderr, one line each (without the program's prefix).
    std::vector<std::string> SummaryLines() const;
    // "LABEL:LINE: warning: ..." for every flagged observation, worst first.
    std::vector<std::string> FlagLines(const std::string& label) const;
    // What the report and the plan show of it, after Adjust: the model,
    // the statistics, the points it determined and FlagLines(label).
    PlanAdjustment ForPlan(const std::string& label) const;

private:
    AdjustmentSettings settings_;
    ObservationSet set_;
    AdjustmentResult result_;
};

}  // namespace r326
