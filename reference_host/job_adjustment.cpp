#include "reference_host/job_adjustment.h"

#include <cmath>
#include <cstdio>

#include "survey/network_adjustment.h"
#include "survey/station_coordinates.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Millimetres in a metre, milligon in a gon.
constexpr double kThousand = 1000.0;

std::string Fixed(double value, int decimals)
{
    if (!std::isfinite(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string NetworkLine(const char* name, const NetworkStatistics& s)
{
    std::string line = std::string("adjustment: ") + name + ": " + Counted(s.observations, "observation") +
                       ", " + Counted(s.unknowns, "unknown") + ", redundancy " +
                       std::to_string(s.redundancy);
    if (!s.tested) return line + ": no redundancy, nothing tested";
    // The test's inequality as it holds: inside the bounds, or outside them.
    const std::string test = s.passed ? Fixed(s.lower, 2) + " <= " + Fixed(s.vtpv, 2) + " <= " +
                                            Fixed(s.upper, 2)
                                      : Fixed(s.vtpv, 2) + " outside " + Fixed(s.lower, 2) + " to " +
                                            Fixed(s.upper, 2);
    line += ", sigma0 " + Fixed(s.sigma0, 2) + ", global test " + (s.passed ? "passed" : "failed") +
            " (" + test + " at 5 %)";
    if (s.uncontrolled > 0) line += ", " + Counted(s.uncontrolled, "uncontrolled observation");
    return line;
}

// The residual in the unit people read: mgon for a direction, mm otherwise.
std::string ResidualText(const ObservationResidual& residual)
{
    const bool direction = residual.kind == ObservationKind::Direction;
    return Fixed(residual.residual * kThousand, 1) + (direction ? " mgon" : " mm");
}

AdjustedOutput OutputOf(const AdjustedPoint& adjusted)
{
    AdjustedOutput output;
    if (adjusted.role == PointRole::Unsolved) return output;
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
    if (record >= observations.size() || observations[record].point >= result_.points.size())
        return {};
    return OutputOf(result_.points[observations[record].point]);
}

AdjustedOutput JobAdjustment::StationOf(std::size_t record) const
{
    const std::vector<Observation>& observations = set_.Observations();
    if (record >= observations.size() || observations[record].station >= result_.points.size())
        return {};
    return OutputOf(result_.points[observations[record].station]);
}

const AdjustedSetup* JobAdjustment::SetupOf(std::size_t record) const
{
    const std::vector<Observation>& observations = set_.Observations();
    if (record >= observations.size() || observations[record].setup >= result_.setups.size())
        return nullptr;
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

void JobAdjustment::Adjust(const StationTable& stations, const ControlTable& control,
                           const std::string& label)
{
    result_ = AdjustNetwork(set_, stations, control, settings_);
    if (!result_.solved)
        throw Failure{ErrorKind::Data, label + ": the adjustment failed: " + result_.failure};
}

std::vector<std::string> JobAdjustment::SummaryLines() const
{
    std::vector<std::string> lines;
    std::size_t sideShots = 0, unsolved = 0;
    const AdjustedPoint* largest = nullptr;
    for (const AdjustedPoint& point : result_.points) {
        if (point.role == PointRole::SideShot) ++sideShots;
        if (point.role == PointRole::Unsolved) ++unsolved;
        if ((point.role == PointRole::Network || point.role == PointRole::SideShot) &&
            (largest == nullptr || point.ellipse.semiMajor > largest->ellipse.semiMajor))
            largest = &point;
    }
    lines.push_back(std::string("adjustment: ") + Counted(set_.Observations().size(), "point block") +
                    " from " + Counted(set_.Setups(), "setup") + ", " +
                    Counted(static_cast<std::size_t>(result_.iterations), "iteration") +
                    (sideShots > 0 ? ", " + Counted(sideShots, "point") + " observed once (side shots)" : ""));
    lines.push_back(NetworkLine("horizontal", result_.horizontal));
    lines.push_back(NetworkLine("vertical", result_.vertical));
    if (largest != nullptr)
        lines.push_back("adjustment: largest error ellipse " +
                        Fixed(largest->ellipse.semiMajor * kThousand, 1) + " x " +
                        Fixed(largest->ellipse.semiMinor * kThousand, 1) + " mm at '" +
                        largest->name + "', bearing " + Fixed(largest->ellipse.bearing, 1) +
                        " gon (1 sigma; x 2.45 for 95 %)");
    lines.push_back("adjustment: " + Counted(result_.flagged.size(), "observation") +
                    " flagged by data snooping (|w| > 3.29)");
    if (unsolved > 0 || result_.unsolvedObservations > 0)
        lines.push_back("adjustment: " + Counted(result_.unsolvedObservations, "point block") +
                        " left out: their stations have no coordinates");
    for (const std::string& warning : result_.warnings) lines.push_back("warning: " + warning);
    return lines;
}

PlanAdjustment JobAdjustment::ForPlan(const std::string& label) const
{
    PlanAdjustment plan;
    plan.done = result_.solved;
    plan.settings = settings_;
    plan.pointBlocks = set_.Observations().size();
    plan.setups = set_.Setups();
    plan.iterations = result_.iterations;
    plan.horizontal = result_.horizontal;
    plan.vertical = result_.vertical;
    for (const AdjustedPoint& point : result_.points)
        if (point.role != PointRole::Unsolved) plan.points.push_back(point);
    plan.flagged = FlagLines(label);
    return plan;
}

std::vector<std::string> JobAdjustment::FlagLines(const std::string& label) const
{
    std::vector<std::string> lines;
    for (const FlaggedObservation& flagged : result_.flagged) {
        const ObservationResidual& residual = result_.residuals[flagged.residual];
        const Observation& observation = set_.Observations()[residual.observation];
        std::string line = label + ":" + std::to_string(observation.line) + ": warning: point '" +
                           set_.Name(observation.point) + "' from '" +
                           set_.Name(observation.station) + "': " +
                           ObservationKindName(residual.kind) + " residual " + ResidualText(residual) +
                           ", w = " + Fixed(flagged.w, 1) + " (above 3.29): a blunder?";
        if (flagged.without.tested) {
            line += "; without it sigma0 " + Fixed(flagged.without.sigma0, 2) + ", global test " +
                    (flagged.without.passed ? "passed" : "failed");
            if (!flagged.shiftedPoint.empty())
                line += ", '" + flagged.shiftedPoint + "' moves " +
                        Fixed(flagged.largestShift * kThousand, 1) + " mm";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace r326
