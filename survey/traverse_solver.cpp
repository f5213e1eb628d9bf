// TraverseSolver: the station flow. Records are grouped into stations, each
// station placed and its points located, determined and passed on.

#include "survey/traverse_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/face_reduction.h"
#include "survey/traverse_text.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

using traverse_text::Mgon;
using traverse_text::Points;
using traverse_text::SignedMgon;
using traverse_text::SignedMm;

namespace {

// NaN differs from itself, so a plain comparison would start a new station at each record whose
// instrument height is NaN.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// FieldBytes(a) == FieldBytes(b), in one pass that stops at the first
// zero or difference: the test every record makes of its station.
template <std::size_t N>
bool SameField(const char (&a)[N], const char (&b)[N])
{
    // The bound matters as much as the zero: a name that fills its field has no terminator.
    for (std::size_t i = 0; i < N; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == '\0') return true;
    }
    // Reached when all N characters agree and none is zero.
    return true;
}

// The held records whose room a station's end keeps for the next station
// (some 330 KB), so that stations of the usual size allocate nothing; a
// larger station gives its memory back.
constexpr std::size_t kKeptHeldRecords = 1024;

}  // namespace

// None yields an empty string and not a null pointer, so the result can be printed as it is.
const char* StationSourceName(StationSource source)
{
    switch (source) {
    case StationSource::Given: return "given";
    case StationSource::Local: return "local";
    case StationSource::Control: return "control";
    case StationSource::Traverse: return "traverse";
    case StationSource::Intersection: return "intersection";
    case StationSource::Free: return "free";
    case StationSource::None: break;
    }
    return "";
}

TraverseSolver::TraverseSolver(const StationTable& stations, const ControlTable& control,
                               const SurveySettings& settings, SurveySink& sink)
    : TraverseSolver(std::make_shared<const FixedPoints>(stations, control), settings, sink)
{
}

// The five tables share one limit, rememberedPoints, so memory stays bounded on a long survey. The
// price is that an old point can be forgotten, which the warnings mention.
TraverseSolver::TraverseSolver(std::shared_ptr<const FixedPoints> fixed,
                               const SurveySettings& settings, SurveySink& sink)
    : settings_(settings),
      sink_(sink),
      observed_(settings.rememberedPoints),
      lastSeen_(settings.rememberedPoints),
      earlier_(settings.rememberedPoints),
      unsolved_(settings.rememberedPoints),
      rays_(settings.rememberedPoints),
      fixed_(std::move(fixed))
{
}

// Compares with the record that opened the station. A new instrument height alone is a new setup,
// even under the same name and code.
bool TraverseSolver::SameStation(const ImpPolData& record) const
{
    return SameField(record.StaName, opening_.StaName) &&
           SameField(record.StaCode, opening_.StaCode) &&
           SameNumber(record.InstHeight, opening_.InstHeight);
}

// Takes records in survey order. A change of station ends the previous one before this record is
// looked at, so its points are already determined when the new station is placed.
void TraverseSolver::Add(const ImpPolData& record, std::uint64_t line)
{
    if (inStation_ && !SameStation(record)) EndStation();
    if (!inStation_) {
        BeginStation(record);
        current_.line = line;
    }
    ++current_.points;
    if (!passThrough_) {
        // The name and target stay empty here; EndStation fills them in before anything reads
        // them.
        held_.push_back({record, line, {}, {}});
        return;
    }
    // The mark is unplaced or the orientation given, so the point can be computed now. Its
    // backsight is still collected, for Orient to check at the station's end.
    const std::string pointName = PointName(record);
    const KnownPoint target = Known(pointName);
    if (IsBacksight(pointName, target)) AddBacksight(record, line, pointName, target);
    Pass(record, line, pointName, target);
}

// Multiplies the curvature term: a refraction of 0.13 gives 0.87, and 0 switches both effects off.
double TraverseSolver::CurvatureFactor() const
{
    return settings_.curvature ? 1.0 - settings_.refraction : 0.0;
}

Sighting TraverseSolver::GridSighting(const ImpPolData& record,
                                      const StationSolution& station) const
{
    return OnGrid(SightingOf(record), station.gridScaleFactor);
}

// Needs the mark, so it runs after the station is placed. An unplaced station leaves here with its
// factor untouched.
void TraverseSolver::TakeGridFactor()
{
    if (!settings_.gridScale || !current_.mark.known) return;
    current_.gridScaleFactor = GridFactorAt(settings_.gridScale, current_.mark);
    if (!std::isfinite(current_.gridScaleFactor))
        current_.warnings.push_back("station '" + current_.name +
                                    "' has no grid scale factor at its coordinates: its "
                                    "distances are taken as measured");
}

std::string TraverseSolver::LineName(std::uint64_t line) const
{
    return settings_.lineName ? settings_.lineName(line) : "line " + std::to_string(line);
}

// Checks are filed with the current station in the order found; EndStation sorts them by line.
void TraverseSolver::Check(std::uint64_t line, CheckKind kind, std::string text)
{
    current_.checks.push_back({line, kind, std::move(text)});
}

// Must follow the last Add: nothing else ends the last station or releases a traverse still held.
void TraverseSolver::Finish()
{
    if (inStation_) {
        // The last station's own rays count: its records are passed first.
        finishing_ = true;
        EndStation();
        finishing_ = false;
    }
    // A traverse still held here met no closing station, so it goes out with its angular
    // misclosure unknown.
    FlushDeferred(kUnknown, 0);
}

// The order matters: the reset clears what placing fills in, the grid factor needs the mark, and
// the decision to hold records needs both the source and the orientation.
void TraverseSolver::BeginStation(const ImpPolData& record)
{
    inStation_ = true;
    opening_ = record;
    ResetStation(record);
    PlaceStation();
    // Cleared after PlaceStation, which reads it to choose the origin of a local grid.
    firstStation_ = false;

    current_.mark.known = current_.source != StationSource::None;
    if (current_.mark.known) {
        current_.mark.easting = station_.easting;
        current_.mark.northing = station_.northing;
        current_.mark.height = station_.height;
    }
    TakeGridFactor();
    if (current_.orientationGiven) {
        // Puts a given value onto the circle, so that 410 gon is kept as 10, in both the station
        // and its solution.
        station_.orientation = OrientationOnCircle(station_.orientation);
        current_.orientation = station_.orientation;
        current_.oriented = true;
    }
    // Nothing a later record brings can change how this station's points
    // are computed: they go on at once.
    passThrough_ = !current_.mark.known || current_.orientationGiven;
    deferring_ = false;
    if (settings_.rule == TraverseRule::Compass) BeginDeferral();
    // A station placed nowhere may be a free station, when there are known
    // points: its records wait for those it observes.
    const bool anyKnown = fixed_->AnyGiven() || earlier_.Size() > 0;
    // Overrides the pass-through set above for an unplaced station. With no known point there is
    // nothing to compute it from, and its records go on without coordinates.
    if (current_.source == StationSource::None && anyKnown) passThrough_ = false;
}

// Clears what belongs to one setup. The tables of observed points, earlier stations, unsolved
// sightings and rays are left alone, since later stations draw on them.
void TraverseSolver::ResetStation(const ImpPolData& record)
{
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
    freeStationReason_.clear();
    hasFromBacksight_ = false;
    held_.clear();
    // Pairing of faces looks here, so a face read in another setup cannot pair with one of this
    // station.
    lastSeen_.Clear();
    ++setup_;
}

// The first match wins: given, control, local origin, earlier station, observed point,
// intersection. With no match the source stays None. A fixed point thus keeps its coordinates even
// when the survey has also determined it.
void TraverseSolver::PlaceStation()
{
    const std::optional<FixedPoint> fixed = fixed_->Find(current_.name);
    const EarlierStation* earlier = earlier_.Find(current_.name);
    const ObservedPoint* observed = observed_.Find(current_.name);
    const DirectionRays* intersected = rays_.Find(current_.name);
    if (fixed && fixed->given) {
        station_ = fixed->coordinates;
        current_.source = StationSource::Given;
        current_.orientationGiven = station_.hasOrientation;
    } else if (fixed) {
        // The coordinates are taken one by one and orientationGiven stays unset: a control point
        // still has to be oriented by backsights.
        station_.easting = fixed->coordinates.easting;
        station_.northing = fixed->coordinates.northing;
        station_.height = fixed->coordinates.height;
        current_.source = StationSource::Control;
    } else if (settings_.localGrid && firstStation_) {
        // The origin of a local grid: 0,0,0 and orientation 0, as if given.
        station_.hasOrientation = true;
        current_.source = StationSource::Local;
        current_.orientationGiven = true;
    } else if (earlier != nullptr) {
        // A station set up again keeps its first mark, length, angles and run. observedFrom_ stays
        // empty, so any known point other than itself can serve as its backsight.
        station_.easting = earlier->mark.easting;
        station_.northing = earlier->mark.northing;
        station_.height = earlier->mark.height;
        stationLength_ = earlier->traverseLength;
        stationAngles_ = earlier->angles;
        run_ = earlier->run;
        current_.source = StationSource::Traverse;
    } else if (observed != nullptr) {
        // First occupation of a surveyed point: its mark is the mean of the accepted
        // determinations.
        const PointCoordinates mean = observed->Mean();
        station_.easting = mean.easting;
        station_.northing = mean.northing;
        station_.height = mean.height;
        stationLength_ = observed->traverseLength;
        stationAngles_ = observed->angles;
        observedDeterminations_ = observed->determinations;
        // The station that last observed the point; IsBacksight prefers it when this station
        // sights it too.
        observedFrom_ = std::string(observed->station.View());
        current_.source = StationSource::Traverse;
        JoinRun(observed->run);
    } else if (intersected != nullptr && HasFiniteCoordinates(intersected->located)) {
        // An intersection without a height does not get here; ReportNoCoordinates then says so.
        // The traverse length and angles start from zero.
        station_.easting = intersected->located.easting;
        station_.northing = intersected->located.northing;
        station_.height = intersected->located.height;
        current_.source = StationSource::Intersection;
    }
}

// A run begins at the first station placed from a point that a station outside any run observed.
// If a control point sees B and B sees C, B opens the run and C becomes its last station.
void TraverseSolver::JoinRun(std::int32_t observedRun)
{
    if (observedRun == kNoRun) {
        runs_.push_back({current_.name, current_.name, false});
        // Runs are named by their index, so the first is 0 and entries must not be removed or
        // reordered while points refer to them.
        run_ = static_cast<std::int32_t>(runs_.size() - 1);
    } else {
        run_ = observedRun;
        runs_[static_cast<std::size_t>(run_)].last = current_.name;
    }
}

// Known means fixed or already occupied. A point merely observed is not known yet, which lets
// Determine go on averaging it until a station is set up there.
TraverseSolver::KnownPoint TraverseSolver::Known(const std::string& name) const
{
    KnownPoint known;
    if (const std::optional<FixedPoint> fixed = fixed_->Find(name)) {
        known = {true, true, false, fixed->coordinates.easting, fixed->coordinates.northing,
                 fixed->coordinates.height};
    } else if (const EarlierStation* earlier = earlier_.Find(name)) {
        known = {true, false, true, earlier->mark.easting, earlier->mark.northing,
                 earlier->mark.height};
    }
    return known;
}

// Shared by backsights and ordinary points. The largest collimation and index errors keep their
// signs and are compared by size, so -3 mgon replaces +2.
void TraverseSolver::CheckFaces(std::uint64_t line, const std::string& pointName,
                                const FaceDifference& difference)
{
    const double c = difference.collimation * kMgonPerGon;
    const double i = difference.index * kMgonPerGon;
    const double largest = std::max(std::fabs(c), std::fabs(i));
    // The negated test also lets the first value in while the maximum is still NaN, as a plain
    // "greater than" would not.
    if (!(largest <= current_.maxFaceDifferenceMgon)) current_.maxFaceDifferenceMgon = largest;
    if (!(std::fabs(c) <= std::fabs(current_.maxCollimationMgon))) current_.maxCollimationMgon = c;
    if (!(std::fabs(i) <= std::fabs(current_.maxIndexMgon))) current_.maxIndexMgon = i;
    if (largest <= settings_.tolerances.faceMgon) return;
    Check(line, CheckKind::FaceDifference,
          "point '" + pointName + "' read in both faces from station '" + current_.name +
              "': c " + SignedMgon(c) + ", i " + SignedMgon(i) + " beyond the face tolerance of " +
              Mgon(settings_.tolerances.faceMgon));
}

// Needs the station's final orientation, and so runs after Orient for held records. Each record is
// emitted, with an empty point where nothing could be computed.
void TraverseSolver::Pass(const ImpPolData& record, std::uint64_t line,
                          const std::string& pointName, const KnownPoint& target)
{
    PointCoordinates point;
    if (!current_.Solved()) {
        // Why a station later set up on the point is not solved.
        if (pointName != current_.name) {
            // ReportNoCoordinates looks this up by name if a station is later set up on the point.
            UnsolvedSighting sighting{};
            sighting.station.Set(current_.name);
            sighting.line = line;
            unsolved_.Put(pointName, sighting);
        }
    } else if (DirectionOnly(record)) {
        // The sighting goes in without the grid factor, as there is no distance to scale; AddRay
        // stores the factor with the ray instead.
        point = SightDirection(pointName, SightingOf(record), line);
    } else {
        const Sighting sighting = GridSighting(record, current_);
        // Computed from this sighting even when the target is known, so the record shows what was
        // measured and not the coordinates already held.
        point = LocateSighting(sighting, station_, CurvatureFactor());
        if (pointName != current_.name) {
            // The traverse length to the point: 250 m to this station and a sight of 100 m give
            // 350 m.
            const double length = stationLength_ + std::fabs(sighting.horizDist);
            // A fixed point seen from a traverse station closes the traverse, unless it serves as
            // the backsight that orients the station.
            if (target.fixed && current_.source == StationSource::Traverse &&
                !IsBacksight(pointName, target))
                AddMisclosure(record, line, pointName, target, sighting, point, length,
                              GonSumWrap(sighting.direction, station_.orientation));
            if (!target.known) Determine(pointName, sighting, point, length, line);
        }
    }
    Emit(record, line, point);
}

// A sighting is one of three things: the first determination, the other face of the last pointing,
// or a repetition. The last two change a copy of the entry, put back at the end.
void TraverseSolver::Determine(const std::string& pointName, const Sighting& sighting,
                               const PointCoordinates& point, double length, std::uint64_t line)
{
    const ObservedPoint* earlier = observed_.Find(pointName);
    // Asked only when the point is still remembered: once forgotten it starts afresh, even if its
    // last sighting is on hand.
    const LastObservation* last = earlier != nullptr ? lastSeen_.Find(pointName) : nullptr;
    ObservedPoint entry{};
    bool paired = false;
    bool rejected = false;
    if (earlier == nullptr) {
        entry.sumEasting = point.easting;
        entry.sumNorthing = point.northing;
        entry.sumHeight = point.height;
        entry.determinations = 1;
        entry.firstLine = line;
    } else if (last != nullptr && last->faceTwo != sighting.faceTwo && !last->paired &&
               last->targetHeight == sighting.targetHeight) {
        // The other face of the same pointing (the same target height: one
        // at another height is a determination of its own, whose zenith
        // differs by more than the index error).
        entry = *earlier;
        PairFaces(entry, *last, pointName, sighting, point, line);
        // A pair is complete, so a third reading cannot join it. Faces one, two, one make a pair
        // and then a repetition.
        paired = true;
        rejected = last->rejected;
    } else {
        entry = *earlier;
        rejected = AddRepetition(entry, pointName, point, line);
    }
    // Unlike the sums these are not averaged: they describe the route through the latest station,
    // and a station set up on the point continues from them.
    entry.traverseLength = length;
    // One more for the angle turned at this station.
    entry.angles = stationAngles_ + 1;
    entry.run = run_;
    entry.station.Set(current_.name);
    observed_.Put(pointName, entry);
    // Keeps this single sighting and not the mean, because PairFaces needs its own coordinates to
    // halve the difference.
    lastSeen_.Put(pointName, {point.easting, point.northing, point.height, sighting.direction,
                              sighting.zenith, sighting.targetHeight, sighting.faceTwo, paired,
                              rejected});
}

void TraverseSolver::PairFaces(ObservedPoint& entry, const LastObservation& last,
                               const std::string& pointName, const Sighting& sighting,
                               const PointCoordinates& point, std::uint64_t line)
{
    const FaceOneReading before = {last.direction, last.zenith, last.faceTwo};
    const FaceOneReading now = {sighting.direction, sighting.zenith, sighting.faceTwo};
    // FaceDifferenceOf takes face one first, whichever face was read first.
    CheckFaces(line, pointName,
               sighting.faceTwo ? FaceDifferenceOf(before, now) : FaceDifferenceOf(now, before));
    // A first face left out of the mean leaves its pointing out.
    if (!last.rejected) {
        // Moves the sum from the first face to the mean of both: 100.000 and then 100.004 add
        // 0.002, so the pointing counts as 100.002. The number of determinations stays the same.
        entry.sumEasting += (point.easting - last.easting) / 2.0;
        entry.sumNorthing += (point.northing - last.northing) / 2.0;
        entry.sumHeight += (point.height - last.height) / 2.0;
    }
}

// Returns whether the repeat was rejected; Determine remembers it, so that the other face of a
// rejected pointing is left out too.
bool TraverseSolver::AddRepetition(ObservedPoint& entry, const std::string& pointName,
                                   const PointCoordinates& point, std::uint64_t line)
{
    // Taken before this point is added, so the repeat cannot soften its own deviation.
    const PointCoordinates mean = entry.Mean();
    const double offsetMm =
        std::hypot(point.easting - mean.easting, point.northing - mean.northing) * kMmPerMetre;
    const double riseMm = (point.height - mean.height) * kMmPerMetre;
    const double tolerance = settings_.tolerances.repeatMm;
    // Position and height are judged apart, and either can reject. A value equal to the tolerance
    // is kept.
    const bool rejected = offsetMm > tolerance || std::fabs(riseMm) > tolerance;
    if (rejected)
        Check(line, CheckKind::RepeatedPoint,
              "point '" + pointName + "' determined again from station '" + current_.name +
                  "': " + Formatted("%.0f", offsetMm) + " mm in position, " +
                  SignedMm(riseMm) + " in height from the mean of " +
                  std::to_string(entry.determinations) +
                  (entry.determinations == 1 ? " determination" : " determinations") +
                  (entry.firstLine != 0 ? " (first on " + LineName(entry.firstLine) + ")"
                                        : std::string()) +
                  ", tolerance " + Formatted("%.0f", tolerance) + " mm; left out of the mean");
    // A repeat beyond the tolerance is left out of the mean, so that
    // a station set up on the point stays where the accepted ones put it.
    if (!rejected) {
        // The sums and the count must change together, as the mean is their quotient.
        entry.sumEasting += point.easting;
        entry.sumNorthing += point.northing;
        entry.sumHeight += point.height;
        ++entry.determinations;
    }
    return rejected;
}

// Gives the most telling cause it can find: an unsolved station that saw the point, then rays that
// gave no usable position, then no observation at all.
void TraverseSolver::ReportNoCoordinates()
{
    std::string reason = "station '" + current_.name +
                         "' has no coordinates: it is neither given nor a control point, and ";
    if (const UnsolvedSighting* sighting = unsolved_.Find(current_.name)) {
        reason += "station '" + std::string(sighting->station.View()) +
                  "', which observed a point of its name" +
                  (sighting->line != 0 ? " on " + LineName(sighting->line) : "") +
                  ", was not solved itself";
    } else if (const DirectionRays* rays = rays_.Find(current_.name)) {
        reason += std::string("a point of its name was observed by directions only and ") +
                  (rays->located.known ? "intersected without a height" : "not intersected");
    } else {
        reason += "no earlier station observed a point of its name";
        // If points have been forgotten, the text claims no more than the table can still show.
        if (observed_.Forgotten())
            reason += " among the last " + std::to_string(observed_.Capacity()) + " remembered";
    }
    if (!freeStationReason_.empty()) reason += "; " + freeStationReason_;
    reason += "; its " + Points(current_.points) + " left without coordinates";
    current_.warnings.push_back(reason);
}

// The steps build on each other: place a free station, look up the targets, collect backsights,
// orient, release a finished traverse, pass the records on, and then remember and report the
// station.
void TraverseSolver::EndStation()
{
    inStation_ = false;
    // Needs the held records, so a station whose records were passed straight through is not
    // tried.
    if (current_.source == StationSource::None && !passThrough_) PlaceFreeStation();
    if (!current_.mark.known) ReportNoCoordinates();
    if (!passThrough_) {
        // What is known of each point: the earlier stations' coordinates
        // may still move (the compass rule below), never whether a point
        // is known, nor a fixed point's coordinates, which is all that
        // passing the records on asks.
        for (HeldRecord& held : held_) {
            // Worked out once per record and used by the loops below, for finding backsights and
            // for passing on.
            held.name = PointName(held.record);
            held.target = Known(held.name);
            observed_.Prefetch(held.name);
        }
        observed_.PrefetchForgotten(held_.size());
    }
    if (!passThrough_ && current_.source != StationSource::Free) {
        // Must be settled before the next loop, because IsBacksight reads it. If the observing
        // station is not among the sights, other known points may orient this one.
        if (!observedFrom_.empty() && Known(observedFrom_).known)
            for (const HeldRecord& held : held_)
                if (held.name == observedFrom_) hasFromBacksight_ = true;
        for (const HeldRecord& held : held_)
            if (IsBacksight(held.name, held.target))
                AddBacksight(held.record, held.line, held.name, held.target);
    }
    if (current_.source != StationSource::Free) Orient();
    ApplyReciprocalHeight();
    // The first station outside the deferral ends the held traverse. It is released before this
    // station's own records are passed on.
    if (!deferring_ && !deferred_.empty()) {
        // A fixed station that sees the held traverse's last station gives
        // its angular misclosure.
        const bool closes =
            deferredClosed_ && std::isfinite(current_.angularMisclosure) &&
            current_.angularMisclosureOn == deferred_.back().solution.name;
        // The misclosure counts only if it was measured on the traverse's last station; otherwise
        // both values go in as unknown and zero.
        FlushDeferred(closes ? current_.angularMisclosure : kUnknown, closes ? current_.angles : 0);
    }
    if (!passThrough_) {
        for (const HeldRecord& held : held_) Pass(held.record, held.line, held.name, held.target);
        held_.clear();
        // Clearing alone keeps the capacity, so one very large station would otherwise hold its
        // memory for the rest of the survey.
        if (held_.capacity() > kKeptHeldRecords) held_.shrink_to_fit();
    }
    // After the records, whose rays may complete a point, and before the sorting and hand-over, so
    // that these warnings are still reported.
    if (finishing_) CheckLoneRays();
    // A given station or control point is found among the fixed points
    // first: it takes no room among the earlier stations.
    const bool fixed =
        current_.source == StationSource::Given || current_.source == StationSource::Control;
    // From here on Known finds the station and Determine no longer moves it. The mark is enough: a
    // station that could not be oriented is kept as well.
    if (current_.mark.known && !fixed)
        earlier_.Put(current_.name, {current_.mark, stationLength_, stationAngles_, run_});
    CheckLinearMisclosures();
    // Orient, the passing of records and the lone rays add checks in their own order. The stable
    // sort restores line order and keeps the sequence of checks on one line.
    std::stable_sort(current_.checks.begin(), current_.checks.end(),
                     [](const SurveyCheck& a, const SurveyCheck& b) { return a.line < b.line; });
    if (!deferring_) {
        sink_.Station(current_);
        return;
    }
    // Relies on the last held entry being this station's own; it is filled in now that the
    // solution is complete.
    DeferredStation& held = deferred_.back();
    held.solution = current_;
    held.coordinates = station_;
    held.observedFrom = observedFrom_;
    // The first misclosure closes the held traverse. Later ones do not replace it, so the closing
    // point stays the one reached first.
    if (!deferredClosed_ && !current_.misclosures.empty()) {
        deferredClosed_ = true;
        closing_ = current_.misclosures.front();
        closingPoint_ = Known(closing_.name);
    }
}

}  // namespace r326
