#pragma once
// --adjust in the run: the observations of every record collected as the
// plug-in hands them over, the least-squares adjustment after the import,
// and the adjusted point and station of every record. Its words for
// stderr are in adjustment_messages.h, its part of the plan in
// adjustment_plan.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/point_coordinates.h"
#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"
#include "writers/record_writer.h"

namespace r326 {

// A point as the adjustment determined it, for the outputs: `point.known`
// false when it did not (its station had no coordinates); a height it did
// not determine is NaN, as is its SD. `precise` false when the network
// could not be adjusted: the point is at its approximate coordinates and
// has no SDs.
struct AdjustedOutput {
    PointCoordinates point;
    PointPrecision precision;
    bool precise = false;
};

class JobAdjustment {
public:
    explicit JobAdjustment(const AdjustmentSettings& settings) : settings_(settings) {}

    // The next record, from the point block at download line `line`.
    void Add(const ImpPolData& record, std::uint64_t line);

    // Adjusts what was collected. A network that cannot be adjusted gives
    // the approximate coordinates and Result().failure, never throws.
    void Adjust(const StationTable& stations, const ControlTable& control);

    // The observed point, and the station, of record `record` (0-based, in
    // the order of Add) after Adjust; not known for a record past the last.
    AdjustedOutput PointOf(std::size_t record) const;
    AdjustedOutput StationOf(std::size_t record) const;
    // The setup record `record` belongs to; nullptr past the last or
    // before Adjust.
    const AdjustedSetup* SetupOf(std::size_t record) const;

    const ObservationSet& Observations() const { return set_; }
    const AdjustmentResult& Result() const { return result_; }
    const AdjustmentSettings& Settings() const { return settings_; }
    // The warnings it gives, after Adjust (for --strict): the flagged
    // observations and those they cannot be told apart from, the points
    // and free stations it left without coordinates, and one when the
    // network could not be adjusted.
    std::size_t Warnings() const;

private:
    AdjustmentSettings settings_;
    ObservationSet set_;
    AdjustmentResult result_;
};

}  // namespace r326
