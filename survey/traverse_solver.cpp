#include "survey/traverse_solver.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "host/double_array.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Millimetres in a metre (lengths of the data are metres).
constexpr double kMmPerMetre = 1000.0;

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string Points(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " point is" : " points are");
}

}  // namespace

const char* StationSourceName(StationSource source)
{
    switch (source) {
    case StationSource::Given: return "given";
    case StationSource::Control: return "control";
    case StationSource::Traverse: return "traverse";
    case StationSource::None: break;
    }
    return "";
}

TraverseSolver::TraverseSolver(StationTable stations, ControlTable control,
                               const SurveySettings& settings, SurveySink& sink)
    : stations_(std::move(stations)),
      control_(std::move(control)),
      settings_(settings),
      sink_(sink),
      observed_(settings.rememberedPoints),
      earlier_(settings.rememberedPoints)
{
}

bool TraverseSolver::SameStation(const ImpPolData& record) const
{
    return FieldBytes(record.StaName) == FieldBytes(opening_.StaName) &&
           FieldBytes(record.StaCode) == FieldBytes(opening_.StaCode) &&
           SameNumber(record.InstHeight, opening_.InstHeight);
}

void TraverseSolver::Add(const ImpPolData& record)
{
    if (inStation_ && !SameStation(record)) EndStation();
    if (!inStation_) BeginStation(record);
    ++current_.points;
    if (!passThrough_) {
        held_.push_back(record);
        return;
    }
    const std::string pointName = PointName(record);
    const KnownPoint target = Known(pointName);
    if (IsBacksight(pointName, target)) AddBacksight(record, pointName, target);
    Pass(record);
}

void TraverseSolver::Finish()
{
    if (inStation_) EndStation();
}

void TraverseSolver::BeginStation(const ImpPolData& record)
{
    inStation_ = true;
    opening_ = record;
    current_ = StationSolution();
    current_.name = StationName(record);
    current_.nameBytes = std::string(FieldBytes(record.StaName));
    current_.codeBytes = std::string(FieldBytes(record.StaCode));
    station_ = StationCoordinates();
    stationLength_ = 0.0;
    observedFrom_.clear();
    hasFromBacksight_ = false;
    held_.clear();

    const auto given = stations_.find(current_.name);
    const auto control = control_.find(current_.name);
    const EarlierStation* earlier = earlier_.Find(current_.name);
    const ObservedPoint* observed = observed_.Find(current_.name);
    if (given != stations_.end()) {
        station_ = given->second;
        current_.source = StationSource::Given;
        current_.orientationGiven = station_.hasOrientation;
    } else if (control != control_.end()) {
        station_.easting = control->second.easting;
        station_.northing = control->second.northing;
        station_.height = control->second.height;
        current_.source = StationSource::Control;
    } else if (settings_.localGrid && firstStation_) {
        // The origin of a local grid: 0,0,0 and orientation 0, as given.
        station_.hasOrientation = true;
        current_.source = StationSource::Given;
        current_.orientationGiven = true;
    } else if (earlier != nullptr) {
        station_.easting = earlier->mark.easting;
        station_.northing = earlier->mark.northing;
        station_.height = earlier->mark.height;
        stationLength_ = earlier->traverseLength;
        current_.source = StationSource::Traverse;
    } else if (observed != nullptr) {
        station_.easting = observed->point.easting;
        station_.northing = observed->point.northing;
        station_.height = observed->point.height;
        stationLength_ = observed->traverseLength;
        observedFrom_ = observed->station;
        current_.source = StationSource::Traverse;
    }
    firstStation_ = false;

    current_.mark.known = current_.source != StationSource::None;
    if (current_.mark.known) {
        current_.mark.easting = station_.easting;
        current_.mark.northing = station_.northing;
        current_.mark.height = station_.height;
    }
    if (current_.orientationGiven) {
        station_.orientation = OrientationOnCircle(station_.orientation);
        current_.orientation = station_.orientation;
        current_.oriented = true;
    }
    // Nothing a later record brings can change how this station's points
    // are computed: they go on at once.
    passThrough_ = !current_.mark.known || current_.orientationGiven;
}

TraverseSolver::KnownPoint TraverseSolver::Known(const std::string& name) const
{
    KnownPoint known;
    if (const auto given = stations_.find(name); given != stations_.end()) {
        known = {true, true, false, given->second.easting, given->second.northing,
                 given->second.height};
    } else if (const auto control = control_.find(name); control != control_.end()) {
        known = {true, true, false, control->second.easting, control->second.northing,
                 control->second.height};
    } else if (const EarlierStation* earlier = earlier_.Find(name)) {
        known = {true, false, true, earlier->mark.easting, earlier->mark.northing,
                 earlier->mark.height};
    }
    return known;
}

bool TraverseSolver::IsBacksight(const std::string& pointName, const KnownPoint& target) const
{
    if (!current_.mark.known || !target.known || pointName == current_.name) return false;
    // A traverse station looks back at the station that observed it.
    if (hasFromBacksight_) return pointName == observedFrom_;
    return true;
}

void TraverseSolver::AddBacksight(const ImpPolData& record, const std::string& pointName,
                                  const KnownPoint& target)
{
    Backsight backsight;
    double bearing = 0.0;
    if (!BearingDistGon(target.easting - station_.easting, target.northing - station_.northing,
                        backsight.distance, bearing))
        return;  // a point on the station gives no direction
    backsight.name = pointName;
    backsight.nameBytes = std::string(FieldBytes(record.PtName));
    backsight.orientation = OrientationOnCircle(bearing - record.HorizAngle);
    backsight.residualGon = kUnknown;
    backsight.residualMm = kUnknown;
    current_.backsights.push_back(std::move(backsight));
}

void TraverseSolver::Orient()
{
    std::vector<Backsight>& backsights = current_.backsights;
    if (!current_.mark.known) return;
    if (!current_.oriented && !backsights.empty()) {
        // The mean on the circle: differences from the first, each within
        // half a circle, averaged and added back.
        const double first = backsights.front().orientation;
        TDoubleArray differences;
        for (const Backsight& backsight : backsights)
            differences.Add(GonDiffSigned(backsight.orientation, first));
        double mean = 0.0;
        const double deviation = SeriesStdDev(differences, mean);
        if (deviation >= 0.0) current_.orientationSd = deviation;
        current_.orientation = OrientationOnCircle(first + mean);
        current_.oriented = true;
    } else if (!current_.oriented && current_.source == StationSource::Given) {
        current_.orientation = 0.0;
        current_.oriented = true;
        current_.warnings.push_back("station '" + current_.name +
                                    "' has no orientation given and no backsight: its horizontal "
                                    "angles are taken as bearings (orientation 0)");
    } else if (!current_.oriented) {
        std::string reason = "station '" + current_.name + "' cannot be oriented: it observes ";
        if (!observedFrom_.empty()) reason += "neither '" + observedFrom_ + "', which observed it, nor ";
        reason += "any control point or station with coordinates; its " +
                  Points(current_.points) + " left without coordinates";
        current_.warnings.push_back(reason);
        return;
    }
    station_.orientation = current_.orientation;
    for (Backsight& backsight : backsights) {
        backsight.residualGon = GonDiffSigned(backsight.orientation, current_.orientation);
        backsight.residualMm = backsight.residualGon * kRadPerGon * backsight.distance * kMmPerMetre;
        const double size = std::fabs(backsight.residualMm);
        if (!(size <= current_.maxResidualMm)) current_.maxResidualMm = size;
    }
}

void TraverseSolver::Pass(const ImpPolData& record)
{
    PointCoordinates point;
    if (current_.Solved()) {
        point = LocatePoint(record, station_, settings_.curvature);
        const std::string pointName = PointName(record);
        if (pointName != current_.name) {
            const double length = stationLength_ + record.HorizDist;
            if (current_.source == StationSource::Traverse) {
                const KnownPoint target = Known(pointName);
                if (target.fixed && !IsBacksight(pointName, target)) {
                    Misclosure misclosure;
                    misclosure.name = pointName;
                    misclosure.deltaEasting = point.easting - target.easting;
                    misclosure.deltaNorthing = point.northing - target.northing;
                    misclosure.deltaHeight = point.height - target.height;
                    misclosure.linear = std::hypot(misclosure.deltaEasting, misclosure.deltaNorthing);
                    misclosure.traverseLength = length;
                    misclosure.ratio = misclosure.linear > 0.0
                                           ? length / misclosure.linear
                                           : std::numeric_limits<double>::infinity();
                    current_.misclosures.push_back(misclosure);
                }
            }
            observed_.Put(pointName, {point, length, current_.name,
                                      current_.source == StationSource::Traverse});
        }
    }
    sink_.Point(record, point);
}

void TraverseSolver::ReportNoCoordinates()
{
    std::string reason = "station '" + current_.name +
                         "' has no coordinates: it is neither given nor a control point, and no "
                         "earlier station observed a point of its name";
    if (observed_.Forgotten())
        reason += " among the last " + std::to_string(observed_.Capacity()) + " remembered";
    reason += "; its " + Points(current_.points) + " left without coordinates";
    current_.warnings.push_back(reason);
}

void TraverseSolver::EndStation()
{
    inStation_ = false;
    if (!current_.mark.known) ReportNoCoordinates();
    if (!passThrough_) {
        for (const ImpPolData& record : held_)
            if (PointName(record) == observedFrom_ && !observedFrom_.empty() &&
                Known(observedFrom_).known)
                hasFromBacksight_ = true;
        for (const ImpPolData& record : held_) {
            const std::string pointName = PointName(record);
            const KnownPoint target = Known(pointName);
            if (IsBacksight(pointName, target)) AddBacksight(record, pointName, target);
        }
    }
    Orient();
    if (!passThrough_) {
        for (const ImpPolData& record : held_) Pass(record);
        held_.clear();
        // Gives the memory of a large station back.
        held_.shrink_to_fit();
    }
    if (current_.mark.known)
        earlier_.Put(current_.name, {current_.mark, stationLength_});
    sink_.Station(current_);
}

}  // namespace r326
