/*
 * Collects one observation per record, adjusts them together and leads each record back to its
 * adjusted point, station and setup. Add fills set_, Adjust builds result_ from it, and the
 * lookups use the record's number as its place in Observations(), whose entry holds the indices
 * into result_. They therefore rely on Add being called once for each record, in order.
 */
#include "reference_host/job_adjustment.h"

#include <cmath>

#include "survey/network_adjustment.h"
#include "survey/station_coordinates.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Turns an adjusted point into what the outputs take. An unsolved point gives the default output;
// `solved` speaks for the whole network, so a point with coordinates may still not be precise.
AdjustedOutput OutputOf(const AdjustedPoint& adjusted, bool solved)
{
    AdjustedOutput output;
    if (adjusted.role == PointRole::Unsolved) return output;
    output.precise = solved;
    const double noValue = std::nan("");
    output.point = {true, adjusted.easting, adjusted.northing,
                    adjusted.hasHeight ? adjusted.height : noValue};
    output.precision = {adjusted.sdEasting,        adjusted.sdNorthing,
                        adjusted.hasHeight ? adjusted.sdHeight : noValue,
                        adjusted.ellipse.semiMajor, adjusted.ellipse.semiMinor,
                        adjusted.ellipse.bearing};
    return output;
}

}  // namespace

AdjustedOutput JobAdjustment::PointOf(std::size_t record) const
{
    const std::vector<Observation>& observations = set_.Observations();
    // The first test catches a record past the last, the second an index with no entry in the
    // result, as before Adjust when there are no points.
    if (record >= observations.size() || observations[record].point >= result_.points.size())
        return {};
    return OutputOf(result_.points[observations[record].point], result_.Solved());
}

AdjustedOutput JobAdjustment::StationOf(std::size_t record) const
{
    const std::vector<Observation>& observations = set_.Observations();
    if (record >= observations.size() || observations[record].station >= result_.points.size())
        return {};
    return OutputOf(result_.points[observations[record].station], result_.Solved());
}

const AdjustedSetup* JobAdjustment::SetupOf(std::size_t record) const
{
    const std::vector<Observation>& observations = set_.Observations();
    if (record >= observations.size() || observations[record].setup >= result_.setups.size())
        return nullptr;
    // Points into result_, so it must not be used after another Adjust, which replaces the result.
    return &result_.setups[observations[record].setup];
}

void JobAdjustment::Add(const ImpPolData& record, std::uint64_t line)
{
    PointBlock block;
    block.line = static_cast<long>(line);
    block.station = StationName(record);
    block.point = PointName(record);
    block.horizAngle = record.HorizAngle;
    block.zenithAngle = record.ZenithAngle;
    block.slopeDist = record.SlopeDist;
    block.instHeight = record.InstHeight;
    block.targetHeight = record.TargetHeight;
    set_.Add(block);
}

void JobAdjustment::Adjust(const StationTable& stations, const ControlTable& control)
{
    result_ = AdjustNetwork(set_, stations, control, settings_);
}

std::size_t JobAdjustment::Warnings() const
{
    // A solved network with two undetermined names and one flagged observation that has two
    // inseparable ones gives 0 + 2 + (1 + 2) = 5.
    std::size_t warnings = result_.Solved() ? 0 : 1;
    warnings += result_.undetermined.size();
    for (const FlaggedObservation& flagged : result_.flagged) warnings += 1 + flagged.inseparable.size();
    return warnings;
}

}  // namespace r326
