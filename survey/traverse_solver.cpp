#include "survey/traverse_solver.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "host/double_array.h"
#include "survey/face_reduction.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Face 1 and face 2 as indices.
constexpr int kFaceOne = 0;
constexpr int kFaceTwo = 1;

// Lengths in checks to the millimetre, tolerances and angles to 0.1.
std::string Metres(double value) { return Formatted("%.3f", value) + " m"; }
std::string SignedMm(double value) { return Formatted("%+.0f", value) + " mm"; }
std::string Mgon(double value) { return Formatted("%.1f", value) + " mgon"; }
std::string SignedMgon(double value) { return Formatted("%+.1f", value) + " mgon"; }

// The observed height difference from the mark to the point.
double MeasuredRise(const Sighting& sighting, double curvatureFactor)
{
    return sighting.instHeight + sighting.vertDist - sighting.targetHeight +
           curvatureFactor * CurvatureTerm(sighting.horizDist, 0.0);
}

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string Points(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " point is" : " points are");
}

// The SD of a direction over `distance` metres, mgon: the direction's own
// and the centring of instrument and target, each per axis, across it.
double DirectionSdMgon(const SurveyPrecisions& precisions, double distance)
{
    const double centring = precisions.sdCenteringMm / kMmPerMetre / distance * kGonPerRad *
                            kMgonPerGon;
    return std::sqrt(precisions.sdDirectionMgon * precisions.sdDirectionMgon +
                     2.0 * centring * centring);
}

}  // namespace

const char* StationSourceName(StationSource source)
{
    switch (source) {
    case StationSource::Given: return "given";
    case StationSource::Local: return "local";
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
      earlier_(settings.rememberedPoints),
      unsolved_(settings.rememberedPoints)
{
}

bool TraverseSolver::SameStation(const ImpPolData& record) const
{
    return FieldBytes(record.StaName) == FieldBytes(opening_.StaName) &&
           FieldBytes(record.StaCode) == FieldBytes(opening_.StaCode) &&
           SameNumber(record.InstHeight, opening_.InstHeight);
}

std::string RatioText(double ratio)
{
    if (!std::isfinite(ratio)) return "exact";
    return ratio >= 1.0 ? Formatted("1:%.0f", ratio) : Formatted("1:%.2f", ratio);
}

void TraverseSolver::Add(const ImpPolData& record, std::uint64_t line)
{
    if (inStation_ && !SameStation(record)) EndStation();
    if (!inStation_) {
        BeginStation(record);
        current_.line = line;
    }
    ++current_.points;
    if (!passThrough_) {
        held_.push_back({record, line});
        return;
    }
    const std::string pointName = PointName(record);
    const KnownPoint target = Known(pointName);
    if (IsBacksight(pointName, target)) AddBacksight(record, line, pointName, target);
    Pass(record, line);
}

double TraverseSolver::CurvatureFactor() const
{
    return settings_.curvature ? 1.0 - settings_.refraction : 0.0;
}

void TraverseSolver::Check(std::uint64_t line, CheckKind kind, std::string text)
{
    current_.checks.push_back({line, kind, std::move(text)});
}

void TraverseSolver::Finish()
{
    if (inStation_) EndStation();
    FlushDeferred(kUnknown, 0);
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
    stationAngles_ = 0;
    run_ = kNoRun;
    observedDeterminations_ = 0;
    medianOrientation_ = kUnknown;
    observedFrom_.clear();
    hasFromBacksight_ = false;
    held_.clear();
    ++setup_;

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
        // The origin of a local grid: 0,0,0 and orientation 0, as if given.
        station_.hasOrientation = true;
        current_.source = StationSource::Local;
        current_.orientationGiven = true;
    } else if (earlier != nullptr) {
        station_.easting = earlier->mark.easting;
        station_.northing = earlier->mark.northing;
        station_.height = earlier->mark.height;
        stationLength_ = earlier->traverseLength;
        stationAngles_ = earlier->angles;
        run_ = earlier->run;
        current_.source = StationSource::Traverse;
    } else if (observed != nullptr) {
        const PointCoordinates mean = observed->Mean();
        station_.easting = mean.easting;
        station_.northing = mean.northing;
        station_.height = mean.height;
        stationLength_ = observed->traverseLength;
        stationAngles_ = observed->angles;
        observedDeterminations_ = observed->determinations;
        observedFrom_ = std::string(observed->station.View());
        current_.source = StationSource::Traverse;
        JoinRun(observed->run);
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
    deferring_ = false;
    if (settings_.rule == TraverseRule::Compass) BeginDeferral();
}

void TraverseSolver::BeginDeferral()
{
    const bool traverse = current_.source == StationSource::Traverse && run_ != kNoRun;
    const bool continues =
        !deferred_.empty() && traverse && run_ == deferredRun_ && !deferredClosed_;
    // A station that cannot close the held traverse ends it before any of
    // its records go on.
    if (!deferred_.empty() && !continues && (traverse || passThrough_)) FlushDeferred(kUnknown, 0);
    if (traverse && deferred_.empty()) {
        const KnownPoint origin = Known(observedFrom_);
        if (!origin.fixed) return;
        deferredRun_ = run_;
        deferredOrigin_ = observedFrom_;
        originMark_ = origin;
        deferredClosed_ = false;
    } else if (!continues) {
        return;
    }
    deferring_ = true;
    deferred_.emplace_back();
}

void TraverseSolver::Emit(const ImpPolData& record, std::uint64_t line, const PointCoordinates& point)
{
    if (deferring_) deferred_.back().records.push_back({record, line, point});
    else sink_.Point(record, point);
}

void TraverseSolver::FlushDeferred(double angularMisclosure, int angles)
{
    if (deferred_.empty()) return;
    const bool corrected = CompassCorrections(angularMisclosure, angles);
    for (DeferredStation& held : deferred_) {
        for (const DeferredRecord& r : held.records)
            sink_.Point(r.record, corrected && held.solution.Solved()
                                      ? LocateSighting(SightingOf(r.record), held.coordinates,
                                                       CurvatureFactor())
                                      : r.point);
        if (const EarlierStation* earlier = earlier_.Find(held.solution.name); corrected && earlier) {
            EarlierStation moved = *earlier;
            moved.mark = held.solution.mark;
            earlier_.Put(held.solution.name, moved);
        }
        sink_.Station(held.solution);
    }
    deferred_.clear();
    deferredClosed_ = false;
    deferredRun_ = kNoRun;
}

std::string TraverseSolver::CompassRefusal(double angularMisclosure) const
{
    if (!deferredClosed_) return "not applied: the traverse ends on no known point";
    if (!closing_.WithinLimit() || (std::isfinite(angularMisclosure) && !current_.AngularWithinLimit()))
        return "not applied: the traverse is beyond its limits";
    // Each held station placed by the one before, from the fixed station.
    std::string from = deferredOrigin_;
    for (const DeferredStation& held : deferred_) {
        if (held.observedFrom != from || !held.solution.Solved())
            return "not applied: the traverse branches";
        from = held.solution.name;
    }
    return std::string();
}

bool TraverseSolver::CompassCorrections(double angularMisclosure, int angles)
{
    std::string refusal = CompassRefusal(angularMisclosure);
    if (refusal.empty() && !(closing_.traverseLength > 0.0))
        refusal = "not applied: the traverse has no length";
    if (!refusal.empty()) {
        for (DeferredStation& held : deferred_) held.solution.compassNote = refusal;
        return false;
    }
    // The marks as the one pass found them: the fixed station, the held
    // stations, and where the traverse put the fixed point it closed on.
    const std::size_t count = deferred_.size() + 2;
    std::vector<PointCoordinates> marks(count);
    marks[0] = {true, originMark_.easting, originMark_.northing, originMark_.height};
    for (std::size_t i = 0; i < deferred_.size(); ++i) marks[i + 1] = deferred_[i].solution.mark;
    marks[count - 1] = {true, closingPoint_.easting + closing_.deltaEasting,
                        closingPoint_.northing + closing_.deltaNorthing,
                        closingPoint_.height + closing_.deltaHeight};
    // Each leg turned by its share of the angular misclosure, then the
    // linear one that is left, by the length up to each station.
    const double perAngle = std::isfinite(angularMisclosure) ? angularMisclosure / angles : 0.0;
    std::vector<double> easting(count), northing(count), length(count);
    easting[0] = marks[0].easting;
    northing[0] = marks[0].northing;
    length[0] = 0.0;
    for (std::size_t k = 1; k < count; ++k) {
        const double dE = marks[k].easting - marks[k - 1].easting;
        const double dN = marks[k].northing - marks[k - 1].northing;
        const double turn = -static_cast<double>(k) * perAngle * kRadPerGon;
        easting[k] = easting[k - 1] + dE * std::cos(turn) + dN * std::sin(turn);
        northing[k] = northing[k - 1] + dN * std::cos(turn) - dE * std::sin(turn);
        length[k] = length[k - 1] + std::hypot(dE, dN);
    }
    const double total = length[count - 1];
    const double missEasting = easting[count - 1] - closingPoint_.easting;
    const double missNorthing = northing[count - 1] - closingPoint_.northing;
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        DeferredStation& held = deferred_[i];
        StationSolution& solution = held.solution;
        const double share = total > 0.0 ? length[i + 1] / total : 0.0;
        const PointCoordinates mark = {true, easting[i + 1] - share * missEasting,
                                       northing[i + 1] - share * missNorthing,
                                       marks[i + 1].height - share * closing_.deltaHeight};
        solution.correctionEasting = mark.easting - solution.mark.easting;
        solution.correctionNorthing = mark.northing - solution.mark.northing;
        solution.correctionHeight = mark.height - solution.mark.height;
        solution.correctionOrientation = -static_cast<double>(i + 1) * perAngle;
        solution.mark = mark;
        solution.orientation =
            OrientationOnCircle(solution.orientation + solution.correctionOrientation);
        held.coordinates.easting = mark.easting;
        held.coordinates.northing = mark.northing;
        held.coordinates.height = mark.height;
        held.coordinates.orientation = solution.orientation;
    }
    return true;
}

void TraverseSolver::JoinRun(std::int32_t observedRun)
{
    if (observedRun == kNoRun) {
        runs_.push_back({current_.name, current_.name, false});
        run_ = static_cast<std::int32_t>(runs_.size() - 1);
    } else {
        run_ = observedRun;
        runs_[static_cast<std::size_t>(run_)].last = current_.name;
    }
}

std::vector<std::string> TraverseSolver::OpenTraverses() const
{
    std::vector<std::string> notes;
    if (settings_.localGrid) return notes;
    for (const TraverseRun& run : runs_)
        if (!run.checked)
            notes.push_back("traverse " + run.first + (run.last != run.first ? "-" + run.last : "") +
                            " ends on no known point: unchecked");
    return notes;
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

void TraverseSolver::AddBacksight(const ImpPolData& record, std::uint64_t line,
                                  const std::string& pointName, const KnownPoint& target)
{
    const double dE = target.easting - station_.easting;
    const double dN = target.northing - station_.northing;
    double distance = 0.0;
    double bearing = 0.0;
    if (!BearingDistGon(dE, dN, distance, bearing)) return;  // a point on the station gives no direction
    const Sighting sighting = SightingOf(record);
    const int face = sighting.faceTwo ? kFaceTwo : kFaceOne;
    const double measuredRise = MeasuredRise(sighting, CurvatureFactor());
    const bool hasDistance = record.SlopeDist != 0.0;

    // The other face of a pointing already read: one pointing, their mean.
    for (Backsight& pointing : current_.backsights) {
        if (pointing.name != pointName || pointing.faces != 1 || pointing.hasFace[face]) continue;
        const FaceOneReading mine = {sighting.direction, sighting.zenith, sighting.faceTwo};
        const FaceOneReading other = {pointing.direction, pointing.zenith, !sighting.faceTwo};
        const FaceOneReading one = sighting.faceTwo ? other : mine;
        const FaceOneReading two = sighting.faceTwo ? mine : other;
        const FaceDifference difference = FaceDifferenceOf(one, two);
        pointing.collimationMgon = difference.collimation * kMgonPerGon;
        pointing.indexMgon = difference.index * kMgonPerGon;
        CheckFaces(line, pointName, difference);
        pointing.direction = MeanPointing(one, two).direction;
        pointing.hasFace[face] = true;
        pointing.faces = 2;
        if (hasDistance && std::isfinite(pointing.measuredDistance)) {
            pointing.measuredDistance = (pointing.measuredDistance + sighting.horizDist) / 2.0;
            pointing.measuredRise = (pointing.measuredRise + measuredRise) / 2.0;
        } else if (hasDistance) {
            pointing.measuredDistance = sighting.horizDist;
            pointing.measuredRise = measuredRise;
        }
        pointing.orientation = OrientationOnCircle(bearing - pointing.direction);
        return;
    }

    Backsight backsight;
    backsight.name = pointName;
    backsight.nameBytes = std::string(FieldBytes(record.PtName));
    backsight.line = line;
    backsight.fixed = target.fixed;
    backsight.faces = 1;
    backsight.hasFace[face] = true;
    backsight.direction = sighting.direction;
    backsight.zenith = sighting.zenith;
    backsight.distance = distance;
    backsight.rise = target.height - station_.height;
    if (hasDistance) {
        backsight.measuredDistance = sighting.horizDist;
        backsight.measuredRise = measuredRise;
    }
    backsight.orientation = OrientationOnCircle(bearing - sighting.direction);
    current_.backsights.push_back(std::move(backsight));
}

void TraverseSolver::CheckFaces(std::uint64_t line, const std::string& pointName,
                                const FaceDifference& difference)
{
    const double c = difference.collimation * kMgonPerGon;
    const double i = difference.index * kMgonPerGon;
    const double largest = std::max(std::fabs(c), std::fabs(i));
    if (!(largest <= current_.maxFaceDifferenceMgon)) current_.maxFaceDifferenceMgon = largest;
    if (largest <= settings_.tolerances.faceMgon) return;
    Check(line, CheckKind::FaceDifference,
          "point '" + pointName + "' read in both faces from station '" + current_.name +
              "': c " + SignedMgon(c) + ", i " + SignedMgon(i) + " beyond the face tolerance of " +
              Mgon(settings_.tolerances.faceMgon));
}

void TraverseSolver::Orient()
{
    std::vector<Backsight>& backsights = current_.backsights;
    if (!current_.mark.known) return;
    // A fixed station that sees both fixed points and a traverse station
    // closes the traverse: the fixed points orient it, the traverse
    // station's orientation is only compared with theirs.
    bool anyFixed = false;
    for (const Backsight& backsight : backsights) anyFixed = anyFixed || backsight.fixed;
    const bool closes = anyFixed && current_.source != StationSource::Traverse;
    std::size_t orienting = 0;
    for (Backsight& backsight : backsights) {
        backsight.carried = closes && !backsight.fixed;
        backsight.sdMgon = DirectionSdMgon(settings_.precisions, backsight.distance);
        if (!backsight.carried) ++orienting;
    }

    if (!current_.oriented && orienting > 0) {
        medianOrientation_ = MedianOrientation();
        LeaveOutOutliers(medianOrientation_);
        WeightedMean();
    } else if (!current_.oriented && current_.source == StationSource::Given) {
        current_.orientation = 0.0;
        current_.oriented = true;
        current_.warnings.push_back("station '" + current_.name +
                                    "' has no orientation given and no backsight: its horizontal "
                                    "angles are taken as bearings (orientation 0)");
    } else if (!current_.oriented) {
        std::string reason = "station '" + current_.name + "' cannot be oriented: it observes ";
        if (!observedFrom_.empty())
            reason += "neither '" + observedFrom_ + "', which observed it, nor any";
        else
            reason += "no";
        reason += " control point or station with coordinates; its " + Points(current_.points) +
                  " left without coordinates";
        current_.warnings.push_back(reason);
        return;
    }
    station_.orientation = current_.orientation;
    for (Backsight& backsight : backsights) {
        backsight.residualGon = GonDiffSigned(backsight.orientation, current_.orientation);
        backsight.residualMm = backsight.residualGon * kRadPerGon * backsight.distance * kMmPerMetre;
        if (backsight.carried) continue;
        const double size = std::fabs(backsight.residualMm);
        if (!(size <= current_.maxResidualMm)) current_.maxResidualMm = size;
    }
    MeasureAngularMisclosure();
    CheckBacksights(orienting);
}

double TraverseSolver::MedianOrientation() const
{
    // On the circle: the median of the differences from the first, each
    // within half a circle, added back. An outlier cannot pull it as it
    // pulls a mean.
    double first = kUnknown;
    std::vector<double> differences;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried) continue;
        if (!std::isfinite(first)) first = backsight.orientation;
        differences.push_back(GonDiffSigned(backsight.orientation, first));
    }
    std::sort(differences.begin(), differences.end());
    const std::size_t middle = differences.size() / 2;
    const double median = differences.size() % 2 == 1
                              ? differences[middle]
                              : (differences[middle - 1] + differences[middle]) / 2.0;
    return OrientationOnCircle(first + median);
}

void TraverseSolver::LeaveOutOutliers(double median)
{
    // Two backsights that disagree cannot tell which is wrong; of three or
    // more, those beyond the tolerance are left out while the rest are a
    // majority.
    std::size_t orienting = 0, beyond = 0;
    auto outlying = [&](const Backsight& backsight) {
        return std::fabs(GonDiffSigned(backsight.orientation, median)) * kMgonPerGon >
               settings_.tolerances.orientationMgon;
    };
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried) continue;
        ++orienting;
        if (outlying(backsight)) ++beyond;
    }
    if (orienting < 3 || beyond == 0 || 2 * (orienting - beyond) <= orienting) return;
    for (Backsight& backsight : current_.backsights)
        if (!backsight.carried && outlying(backsight)) backsight.leftOut = true;
}

void TraverseSolver::WeightedMean()
{
    // Weights 1 / sd^2; an SD of 0 or one that is not finite (precisions
    // of 0, a backsight on the station's own mark) leaves nothing to weigh
    // by, and every backsight weighs the same.
    bool weighed = true;
    for (const Backsight& backsight : current_.backsights)
        if (!backsight.carried && !backsight.leftOut)
            weighed = weighed && backsight.sdMgon > 0.0 && std::isfinite(backsight.sdMgon);
    auto weightOf = [weighed](const Backsight& backsight) {
        return weighed ? 1.0 / (backsight.sdMgon * backsight.sdMgon) : 1.0;
    };
    // The mean on the circle: differences from the first, each within half
    // a circle, weighted, averaged and added back.
    double first = kUnknown;
    double sumWeights = 0.0, sumSquaredWeights = 0.0, sumWeighted = 0.0;
    std::size_t used = 0;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried || backsight.leftOut) continue;
        if (!std::isfinite(first)) first = backsight.orientation;
        const double weight = weightOf(backsight);
        sumWeights += weight;
        sumSquaredWeights += weight * weight;
        sumWeighted += weight * GonDiffSigned(backsight.orientation, first);
        ++used;
    }
    const double mean = sumWeighted / sumWeights;
    current_.orientingBacksights = used;
    current_.orientation = OrientationOnCircle(first + mean);
    current_.oriented = true;
    // The unbiased weighted sample deviation: with equal weights the plain
    // sample deviation. Weights too far apart to tell from one leave it
    // unknown.
    const double effective = sumWeights - sumSquaredWeights / sumWeights;
    if (used < 2 || !(effective > 0.0)) return;
    double sumSquares = 0.0;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried || backsight.leftOut) continue;
        const double v = GonDiffSigned(backsight.orientation, first) - mean;
        sumSquares += weightOf(backsight) * v * v;
    }
    current_.orientationSd = std::sqrt(sumSquares / effective);
}

void TraverseSolver::ApplyReciprocalHeight()
{
    // Only a station placed by one foresight of the station it backsights
    // has both height differences of one leg.
    if (current_.source != StationSource::Traverse || !current_.Solved() ||
        observedFrom_.empty() || observedDeterminations_ != 1)
        return;
    const KnownPoint from = Known(observedFrom_);
    if (!from.known) return;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.name != observedFrom_ || backsight.carried ||
            !std::isfinite(backsight.measuredRise))
            continue;
        const double forward = station_.height - from.height;
        const double back = backsight.measuredRise;
        station_.height = from.height + (forward - back) / 2.0;
        current_.mark.height = station_.height;
        current_.reciprocalWith = observedFrom_;
        current_.reciprocalDiscrepancy = forward + back;
        return;
    }
}

void TraverseSolver::MeasureAngularMisclosure()
{
    for (const Backsight& backsight : current_.backsights) {
        if (!backsight.carried) continue;
        // The traverse carried its bearing to this station; seen back from
        // here it is that bearing plus half a circle.
        double carriedOrientation = backsight.orientation;
        const auto carried = carried_.find(current_.name);
        if (carried != carried_.end() && carried->second.from == backsight.name)
            carriedOrientation =
                OrientationOnCircle(carried->second.bearing + kHalfCircleGon - backsight.direction);
        current_.angularMisclosure = GonDiffSigned(carriedOrientation, current_.orientation);
        current_.angularMisclosureOn = backsight.name;
        // The angles at the fixed station the traverse left, at each of its
        // stations, and here.
        const EarlierStation* traverse = earlier_.Find(backsight.name);
        current_.angles = traverse != nullptr ? traverse->angles + 2 : 2;
        if (traverse != nullptr && traverse->run != kNoRun)
            runs_[static_cast<std::size_t>(traverse->run)].checked = true;
        const double limitMgon =
            std::isfinite(settings_.limits.angularMgon)
                ? settings_.limits.angularMgon
                : kLimitSds * settings_.precisions.sdDirectionMgon * std::sqrt(2.0 * current_.angles);
        current_.angularLimit = limitMgon / kMgonPerGon;
        CheckAngularLimit(backsight.line);
        return;
    }
}

void TraverseSolver::CheckAngularLimit(std::uint64_t line)
{
    const double misclosureMgon = current_.angularMisclosure * kMgonPerGon;
    if (current_.AngularWithinLimit()) return;
    std::string limit = Mgon(current_.angularLimit * kMgonPerGon);
    if (!std::isfinite(settings_.limits.angularMgon))
        limit += " (3 x " + Formatted("%.1f", settings_.precisions.sdDirectionMgon) +
                 " mgon x sqrt(2 x " + std::to_string(current_.angles) + "))";
    Check(line, CheckKind::Misclosure,
          "angular misclosure at station '" + current_.name + "' on '" +
              current_.angularMisclosureOn + "': " + SignedMgon(misclosureMgon) + " over " +
              std::to_string(current_.angles) + " angles, beyond the limit of " + limit);
}

void TraverseSolver::CheckBacksights(std::size_t orienting)
{
    const CheckTolerances& tolerances = settings_.tolerances;
    // An outlier among several pulls their mean towards itself: each is
    // compared with their median instead, which it cannot move. A given
    // orientation is the reference itself. With one orienting backsight
    // there is nothing to compare.
    double reference = current_.orientation;
    if (!current_.orientationGiven) reference = orienting < 2 ? kUnknown : medianOrientation_;
    for (const Backsight& backsight : current_.backsights) {
        const std::string subject = "backsight '" + backsight.name + "' from station '" +
                                    current_.name + "'";
        const double offsetMgon = GonDiffSigned(backsight.orientation, reference) * kMgonPerGon;
        if (!backsight.carried && std::isfinite(reference) &&
            std::fabs(offsetMgon) > tolerances.orientationMgon)
            Check(backsight.line, CheckKind::BacksightResidual,
                  subject + ": orientation " + SignedMgon(offsetMgon) + " from " +
                      (current_.orientationGiven
                           ? std::string("the given orientation")
                           : "the median of " + std::to_string(orienting) + " backsights") +
                      " (" + Formatted("%+.1f", offsetMgon / kMgonPerGon * kRadPerGon *
                                                    backsight.distance * kMmPerMetre) +
                      " mm at " + Metres(backsight.distance) + "), beyond " +
                      Mgon(tolerances.orientationMgon) +
                      (backsight.leftOut ? "; left out of the mean" : ""));
        // A carried backsight's distance disagrees by the misclosure, which
        // is reported as such.
        if (backsight.carried || !std::isfinite(backsight.measuredDistance)) continue;
        const double distanceMm = (backsight.measuredDistance - backsight.distance) * kMmPerMetre;
        const double riseMm = (backsight.measuredRise - backsight.rise) * kMmPerMetre;
        if (std::fabs(distanceMm) > tolerances.backsightMm)
            Check(backsight.line, CheckKind::BacksightDistance,
                  subject + ": measured horizontal distance " + Metres(backsight.measuredDistance) +
                      ", " + Metres(backsight.distance) + " from the coordinates (" +
                      SignedMm(distanceMm) + ", tolerance " +
                      Formatted("%.0f", tolerances.backsightMm) + " mm)");
        if (std::fabs(riseMm) > tolerances.backsightMm)
            Check(backsight.line, CheckKind::BacksightDistance,
                  subject + ": measured height difference " +
                      Formatted("%+.3f", backsight.measuredRise) + " m, " +
                      Formatted("%+.3f", backsight.rise) + " m from the coordinates (" +
                      SignedMm(riseMm) + ", tolerance " +
                      Formatted("%.0f", tolerances.backsightMm) + " mm)");
    }
}

void TraverseSolver::Pass(const ImpPolData& record, std::uint64_t line)
{
    PointCoordinates point;
    if (!current_.Solved()) {
        // Why a station later set up on the point is not solved.
        const std::string pointName = PointName(record);
        if (pointName != current_.name) {
            UnsolvedSighting sighting{};
            sighting.station.Set(current_.name);
            sighting.line = line;
            unsolved_.Put(pointName, sighting);
        }
    } else {
        const Sighting sighting = SightingOf(record);
        point = LocateSighting(sighting, station_, CurvatureFactor());
        const std::string pointName = PointName(record);
        if (pointName != current_.name) {
            const double length = stationLength_ + std::fabs(sighting.horizDist);
            const KnownPoint target = Known(pointName);
            if (target.fixed && current_.source == StationSource::Traverse &&
                !IsBacksight(pointName, target))
                AddMisclosure(record, line, pointName, target, point, length,
                              GonSumWrap(sighting.direction, station_.orientation));
            if (!target.known) Determine(pointName, sighting, point, length, line);
        }
    }
    Emit(record, line, point);
}

void TraverseSolver::AddMisclosure(const ImpPolData& record, std::uint64_t line,
                                   const std::string& pointName,
                                   const KnownPoint& target,
                                   const PointCoordinates& point, double length, double bearing)
{
    // The second face of the same foresight: one determination, the mean.
    if (!current_.misclosures.empty() && current_.misclosures.back().name == pointName &&
        current_.misclosures.back().determinations == 1) {
        Misclosure& m = current_.misclosures.back();
        m.deltaEasting = (m.deltaEasting + point.easting - target.easting) / 2.0;
        m.deltaNorthing = (m.deltaNorthing + point.northing - target.northing) / 2.0;
        m.deltaHeight = (m.deltaHeight + point.height - target.height) / 2.0;
        m.carriedBearing =
            OrientationOnCircle(m.carriedBearing + GonDiffSigned(bearing, m.carriedBearing) / 2.0);
        m.determinations = 2;
    } else {
        Misclosure m;
        m.line = line;
        m.name = pointName;
        m.nameBytes = std::string(FieldBytes(record.PtName));
        m.deltaEasting = point.easting - target.easting;
        m.deltaNorthing = point.northing - target.northing;
        m.deltaHeight = point.height - target.height;
        m.traverseLength = length;
        m.carriedBearing = bearing;
        m.determinations = 1;
        current_.misclosures.push_back(m);
    }
    Misclosure& m = current_.misclosures.back();
    m.linear = std::hypot(m.deltaEasting, m.deltaNorthing);
    m.ratio = m.linear > 0.0 ? m.traverseLength / m.linear : std::numeric_limits<double>::infinity();
    m.limit = std::max(m.traverseLength / settings_.limits.linearRatio, kLinearLimitFloor);
    if (run_ != kNoRun) runs_[static_cast<std::size_t>(run_)].checked = true;
    carried_[pointName] = {current_.name, m.carriedBearing};
}

void TraverseSolver::Determine(const std::string& pointName, const Sighting& sighting,
                               const PointCoordinates& point, double length, std::uint64_t line)
{
    const ObservedPoint* earlier = observed_.Find(pointName);
    ObservedPoint entry{};
    if (earlier == nullptr) {
        entry.sumEasting = point.easting;
        entry.sumNorthing = point.northing;
        entry.sumHeight = point.height;
        entry.determinations = 1;
        entry.firstLine = line;
    } else if (earlier->setup == setup_ && earlier->lastFaceTwo != sighting.faceTwo &&
               !earlier->lastPaired) {
        // The other face of the same pointing: its determination becomes
        // the mean of the two, and the face difference is checked.
        entry = *earlier;
        const FaceOneReading last = {entry.lastDirection, entry.lastZenith, entry.lastFaceTwo};
        const FaceOneReading now = {sighting.direction, sighting.zenith, sighting.faceTwo};
        CheckFaces(line, pointName,
                   sighting.faceTwo ? FaceDifferenceOf(last, now) : FaceDifferenceOf(now, last));
        // A first face left out of the mean leaves its pointing out.
        if (!entry.lastRejected) {
            entry.sumEasting += (point.easting - entry.lastEasting) / 2.0;
            entry.sumNorthing += (point.northing - entry.lastNorthing) / 2.0;
            entry.sumHeight += (point.height - entry.lastHeight) / 2.0;
        }
        entry.lastPaired = true;
    } else {
        entry = *earlier;
        const PointCoordinates mean = entry.Mean();
        const double offsetMm =
            std::hypot(point.easting - mean.easting, point.northing - mean.northing) * kMmPerMetre;
        const double riseMm = (point.height - mean.height) * kMmPerMetre;
        const double tolerance = settings_.tolerances.repeatMm;
        entry.lastRejected = offsetMm > tolerance || std::fabs(riseMm) > tolerance;
        if (entry.lastRejected)
            Check(line, CheckKind::RepeatedPoint,
                  "point '" + pointName + "' determined again from station '" + current_.name +
                      "': " + Formatted("%.0f", offsetMm) + " mm in position, " +
                      SignedMm(riseMm) + " in height from the mean of " +
                      std::to_string(entry.determinations) +
                      (entry.determinations == 1 ? " determination" : " determinations") +
                      (entry.firstLine != 0 ? " (first on line " + std::to_string(entry.firstLine) + ")"
                                            : std::string()) +
                      ", tolerance " + Formatted("%.0f", tolerance) + " mm; left out of the mean");
        // A repeat beyond the tolerance is left out of the mean, so that
        // a station set up on the point stays where the accepted ones put it.
        if (!entry.lastRejected) {
            entry.sumEasting += point.easting;
            entry.sumNorthing += point.northing;
            entry.sumHeight += point.height;
            ++entry.determinations;
        }
        entry.lastPaired = false;
    }
    entry.traverseLength = length;
    entry.angles = stationAngles_ + 1;
    entry.run = run_;
    entry.station.Set(current_.name);
    entry.setup = setup_;
    entry.lastEasting = point.easting;
    entry.lastNorthing = point.northing;
    entry.lastHeight = point.height;
    entry.lastDirection = sighting.direction;
    entry.lastZenith = sighting.zenith;
    entry.lastFaceTwo = sighting.faceTwo;
    observed_.Put(pointName, entry);
}

void TraverseSolver::ReportNoCoordinates()
{
    std::string reason = "station '" + current_.name +
                         "' has no coordinates: it is neither given nor a control point, and ";
    if (const UnsolvedSighting* sighting = unsolved_.Find(current_.name)) {
        reason += "station '" + std::string(sighting->station.View()) +
                  "', which observed a point of its name" +
                  (sighting->line != 0 ? " on line " + std::to_string(sighting->line) : "") +
                  ", was not solved itself";
    } else {
        reason += "no earlier station observed a point of its name";
        if (observed_.Forgotten())
            reason += " among the last " + std::to_string(observed_.Capacity()) + " remembered";
    }
    reason += "; its " + Points(current_.points) + " left without coordinates";
    current_.warnings.push_back(reason);
}

void TraverseSolver::EndStation()
{
    inStation_ = false;
    if (!current_.mark.known) ReportNoCoordinates();
    if (!passThrough_) {
        for (const HeldRecord& held : held_)
            if (PointName(held.record) == observedFrom_ && !observedFrom_.empty() &&
                Known(observedFrom_).known)
                hasFromBacksight_ = true;
        for (const HeldRecord& held : held_) {
            const std::string pointName = PointName(held.record);
            const KnownPoint target = Known(pointName);
            if (IsBacksight(pointName, target))
                AddBacksight(held.record, held.line, pointName, target);
        }
    }
    Orient();
    ApplyReciprocalHeight();
    if (!deferring_ && !deferred_.empty()) {
        // A fixed station that sees the held traverse's last station gives
        // its angular misclosure.
        const bool closes =
            deferredClosed_ && std::isfinite(current_.angularMisclosure) &&
            current_.angularMisclosureOn == deferred_.back().solution.name;
        FlushDeferred(closes ? current_.angularMisclosure : kUnknown, closes ? current_.angles : 0);
    }
    if (!passThrough_) {
        for (const HeldRecord& held : held_) Pass(held.record, held.line);
        held_.clear();
        // Gives the memory of a large station back.
        held_.shrink_to_fit();
    }
    if (current_.mark.known)
        earlier_.Put(current_.name, {current_.mark, stationLength_, stationAngles_, run_});
    for (const Misclosure& m : current_.misclosures)
        if (!m.WithinLimit())
            Check(m.line, CheckKind::Misclosure,
                  "misclosure at '" + m.name + "' from station '" + current_.name + "': " +
                      Metres(m.linear) + " over " + Metres(m.traverseLength) + " (" +
                      RatioText(m.ratio) + "), beyond the limit of " + Metres(m.limit) + " (" +
                      RatioText(settings_.limits.linearRatio) + ", at least " +
                      Metres(kLinearLimitFloor) + ")");
    std::stable_sort(current_.checks.begin(), current_.checks.end(),
                     [](const SurveyCheck& a, const SurveyCheck& b) { return a.line < b.line; });
    if (!deferring_) {
        sink_.Station(current_);
        return;
    }
    DeferredStation& held = deferred_.back();
    held.solution = current_;
    held.coordinates = station_;
    held.observedFrom = observedFrom_;
    if (!deferredClosed_ && !current_.misclosures.empty()) {
        deferredClosed_ = true;
        closing_ = current_.misclosures.front();
        closingPoint_ = Known(closing_.name);
    }
}

}  // namespace r326
