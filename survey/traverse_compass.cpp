// TraverseSolver: the compass rule. The stations of a traverse are held
// until it closes on a fixed point, then corrected in proportion to the
// length up to each; and the traverses that never closed.

#include "survey/traverse_solver.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {

// Decides whether the current station is held back for the compass rule. A traverse station on the
// held run joins it while that run is open, and one starting from a fixed station opens a new run.
// Emit then collects its records in the entry added here, and FlushDeferred later sends them on,
// corrected or not. A station that is neither a traverse station nor passThrough_ leaves the held
// ones waiting.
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
        // The correction needs a fixed start, so a traverse leaving any other station is not held.
        if (!origin.fixed) return;
        deferredRun_ = run_;
        deferredOrigin_ = observedFrom_;
        // The origin's coordinates are copied now, as CompassCorrections starts its chain of marks
        // from them.
        originMark_ = origin;
        deferredClosed_ = false;
    } else if (!continues) {
        return;
    }
    deferring_ = true;
    deferred_.emplace_back();
}

// While deferring_ is set, deferred_ must not be empty, since the record goes to its last station.
// The point is kept beside the record for the case that no correction is made.
void TraverseSolver::Emit(const ImpPolData& record, std::uint64_t line, const PointCoordinates& point)
{
    if (deferring_) deferred_.back().records.push_back({record, line, point});
    else sink_.Point(record, point);
}

// Sends the held stations to the sink in their order, each one's points before the station itself.
// An unknown angular misclosure may come with 0 angles, as it is then never divided by them.
void TraverseSolver::FlushDeferred(double angularMisclosure, int angles)
{
    if (deferred_.empty()) return;
    // Must come before the loop: it changes the marks, orientations and coordinates from which the
    // points are computed again.
    const bool corrected = CompassCorrections(angularMisclosure, angles);
    for (DeferredStation& held : deferred_) {
        // A corrected station's points are located afresh from their raw records. Direction-only
        // records keep the point they were held with, as does everything when the rule was
        // refused.
        for (const DeferredRecord& r : held.records)
            sink_.Point(r.record, corrected && held.solution.Solved() && !DirectionOnly(r.record)
                                      ? LocateSighting(GridSighting(r.record, held.solution),
                                                       held.coordinates, CurvatureFactor())
                                      : r.point);
        // Later lookups in earlier_ must find the corrected mark, or they would start from the old
        // one. The other fields are kept.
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

// Returns the reason for not correcting, or an empty string when these tests pass. Nothing is
// changed here.
std::string TraverseSolver::CompassRefusal(double angularMisclosure) const
{
    if (!deferredClosed_) return "not applied: the traverse ends on no known point";
    // The angular limit is tested only when there is a misclosure: a comparison with NaN is false
    // and would refuse the traverse.
    if (!closing_.WithinLimit() || (std::isfinite(angularMisclosure) && !current_.AngularWithinLimit()))
        return "not applied: the traverse is beyond its limits";
    // Each held station placed by the one before, from the fixed station.
    std::string from = deferredOrigin_;
    // With origin A, S1 from A and S2 from S1 pass; a further S3 also from S1 is refused, because
    // lengths and turns are summed along one chain.
    for (const DeferredStation& held : deferred_) {
        if (held.observedFrom != from || !held.solution.Solved())
            return "not applied: the traverse branches";
        from = held.solution.name;
    }
    return std::string();
}

// Corrects the held solutions and coordinates in place and returns true, or leaves them with a
// note and returns false.
bool TraverseSolver::CompassCorrections(double angularMisclosure, int angles)
{
    std::string refusal = CompassRefusal(angularMisclosure);
    // Written as a negation so that a NaN length is refused too.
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
    // Known plus misclosure gives back the computed position, since the misclosure is computed
    // minus known.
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
        // Angle errors add up along the traverse, so leg k turns by k shares. With +0.010 gon over
        // 5 angles and 3 held stations, the 4 legs turn by -0.002 to -0.008; the fifth angle, at
        // the closing point, turns no leg.
        const double turn = -static_cast<double>(k) * perAngle * kRadPerGon;
        easting[k] = easting[k - 1] + dE * std::cos(turn) + dN * std::sin(turn);
        northing[k] = northing[k - 1] + dN * std::cos(turn) - dE * std::sin(turn);
        length[k] = length[k - 1] + std::hypot(dE, dN);
    }
    const double total = length[count - 1];
    // Measured again after turning, because the turn has already changed the misclosure in
    // closing_.
    const double missEasting = easting[count - 1] - closingPoint_.easting;
    const double missNorthing = northing[count - 1] - closingPoint_.northing;
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        DeferredStation& held = deferred_[i];
        StationSolution& solution = held.solution;
        // A station 100 m along a 400 m traverse has share 0.25, so a miss of 0.020 m moves it by
        // -0.005 m. Heights are not affected by the turn and take their share of
        // closing_.deltaHeight directly.
        const double share = total > 0.0 ? length[i + 1] / total : 0.0;
        const PointCoordinates mark = {true, easting[i + 1] - share * missEasting,
                                       northing[i + 1] - share * missNorthing,
                                       marks[i + 1].height - share * closing_.deltaHeight};
        // The corrections must be taken before solution.mark is overwritten below.
        solution.correctionEasting = mark.easting - solution.mark.easting;
        solution.correctionNorthing = mark.northing - solution.mark.northing;
        solution.correctionHeight = mark.height - solution.mark.height;
        // The same turn as the leg that reaches the station, one share less than the leg leaving
        // it.
        solution.correctionOrientation = -static_cast<double>(i + 1) * perAngle;
        solution.mark = mark;
        solution.orientation =
            OrientationOnCircle(solution.orientation + solution.correctionOrientation);
        // FlushDeferred locates the points from these coordinates, so they must match the
        // solution.
        held.coordinates.easting = mark.easting;
        held.coordinates.northing = mark.northing;
        held.coordinates.height = mark.height;
        held.coordinates.orientation = solution.orientation;
    }
    return true;
}

// Names the runs that neither AddMisclosure nor MeasureAngularMisclosure marked as checked, so it
// is meaningful only after the last station. A run of one station is written "S1", a longer one
// "S1-S3".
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

}  // namespace r326
