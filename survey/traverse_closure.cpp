// TraverseSolver: the closure of a traverse on a fixed point: its linear and
// angular misclosures against their limits, and the height of a station
// from the reciprocal height differences of its leg.

#include "survey/traverse_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/face_reduction.h"
#include "survey/traverse_text.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

using traverse_text::Metres;
using traverse_text::Mgon;
using traverse_text::SignedMgon;

// A ratio that is not finite is written "exact": AddMisclosure stores infinity when the linear
// misclosure is 0. Otherwise 120 m over 0.015 m is 8000 and gives "1:8000", while 0.4 gives
// "1:0.40".
std::string RatioText(double ratio)
{
    if (!std::isfinite(ratio)) return "exact";
    return ratio >= 1.0 ? Formatted("1:%.0f", ratio) : Formatted("1:%.2f", ratio);
}

// Replaces the height carried by one foresight with the mean of the leg's two height differences.
// It works on station_.height in place, so it must run once per station: a second call would take
// the mean as the forward value and average the back value in again.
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
        // The first backsight that passes is used and ends the loop. Without a measured rise there
        // is no back value, and a NaN would spread into the station's height.
        if (backsight.name != observedFrom_ || backsight.carried ||
            !std::isfinite(backsight.measuredRise))
            continue;
        const double forward = station_.height - from.height;
        const double back = backsight.measuredRise;
        // The back value runs from this station to the other, so its sign is opposite and the mean
        // subtracts it. Forward +2.010 and back -2.000 give a difference of +2.005 and a
        // discrepancy of +0.010.
        station_.height = from.height + (forward - back) / 2.0;
        // station_ and current_.mark both hold the height and have to stay equal.
        current_.mark.height = station_.height;
        current_.reciprocalWith = observedFrom_;
        current_.reciprocalDiscrepancy = forward + back;
        return;
    }
}

// Compares the orientation the traverse brought here with the one from the fixed backsights,
// taking the first carried backsight and no later one. current_.orientation must be final by now,
// and AddMisclosure must already have stored the bearing in carried_ at the earlier station.
void TraverseSolver::MeasureAngularMisclosure()
{
    for (const Backsight& backsight : current_.backsights) {
        if (!backsight.carried) continue;
        // The traverse carried its bearing to this station; seen back from
        // here it is that bearing plus half a circle.
        double carriedOrientation = backsight.orientation;
        const auto carried = carried_.find(current_.name);
        // The stored bearing counts only if it came from the very station now seen back. Otherwise
        // the orientation computed from coordinates stands. A bearing of 150 and a direction of
        // 349.990 give 150 + 200 - 349.990 = 0.010 gon.
        if (carried != carried_.end() && carried->second.from == backsight.name)
            carriedOrientation =
                OrientationOnCircle(carried->second.bearing + kHalfCircleGon - backsight.direction);
        current_.angularMisclosure = GonDiffSigned(carriedOrientation, current_.orientation);
        current_.angularMisclosureOn = backsight.name;
        // The angles at the fixed station the traverse left, at each of its
        // stations, and here.
        const EarlierStation* traverse = earlier_.Find(backsight.name);
        current_.angles = traverse != nullptr ? traverse->angles + 2 : 2;
        // A run marked here is no longer listed by OpenTraverses, whether or not the misclosure is
        // within its limit.
        if (traverse != nullptr && traverse->run != kNoRun)
            runs_[static_cast<std::size_t>(traverse->run)].checked = true;
        // A limit set by the user wins. Otherwise it grows with the root of the angles, each being
        // the difference of two directions: with 5 angles and an SD of 1.0 mgon it is kLimitSds x
        // sqrt(10) mgon.
        const double limitMgon =
            std::isfinite(settings_.limits.angularMgon)
                ? settings_.limits.angularMgon
                : kLimitSds * settings_.precisions.sdDirectionMgon * std::sqrt(2.0 * current_.angles);
        current_.angularLimit = limitMgon / kMgonPerGon;
        CheckAngularLimit(backsight.line);
        return;
    }
}

// Reads angularMisclosure, angularLimit and angles from current_, so MeasureAngularMisclosure sets
// all three before it calls this. They are stored in gon and turned to mgon for the text only.
void TraverseSolver::CheckAngularLimit(std::uint64_t line)
{
    const double misclosureMgon = current_.angularMisclosure * kMgonPerGon;
    if (current_.AngularWithinLimit()) return;
    std::string limit = Mgon(current_.angularLimit * kMgonPerGon);
    // The formula is shown only for a computed limit. The 3 in the text stands for kLimitSds and
    // must be changed together with it.
    if (!std::isfinite(settings_.limits.angularMgon))
        limit += " (3 x " + Formatted("%.1f", settings_.precisions.sdDirectionMgon) +
                 " mgon x sqrt(2 x " + std::to_string(current_.angles) + "))";
    Check(line, CheckKind::Misclosure,
          "angular misclosure at station '" + current_.name + "' on '" +
              current_.angularMisclosureOn + "': " + SignedMgon(misclosureMgon) + " over " +
              std::to_string(current_.angles) + " angles, beyond the limit of " + limit);
}

// Records one foresight on a known point as computed minus known, or merges it into the last
// misclosure as the other face. Only the last entry is compared, so two faces are paired only when
// no other misclosure was added between them. A third reading starts a new entry, because
// determinations is then 2.
void TraverseSolver::AddMisclosure(const ImpPolData& record, std::uint64_t line,
                                   const std::string& pointName, const KnownPoint& target,
                                   const Sighting& sighting, const PointCoordinates& point,
                                   double length, double bearing)
{
    const FaceOneReading reading = {sighting.direction, sighting.zenith, sighting.faceTwo};
    // The other face of the same foresight at the same target height: one
    // determination, the mean, and its face difference checked.
    if (!current_.misclosures.empty() && current_.misclosures.back().name == pointName &&
        current_.misclosures.back().determinations == 1 &&
        foresightReading_.faceTwo != sighting.faceTwo &&
        foresightTargetHeight_ == sighting.targetHeight) {
        // FaceDifferenceOf takes the face-1 reading first, so the order of the arguments depends
        // on which face was read last.
        CheckFaces(line, pointName,
                   sighting.faceTwo ? FaceDifferenceOf(foresightReading_, reading)
                                    : FaceDifferenceOf(reading, foresightReading_));
        Misclosure& m = current_.misclosures.back();
        m.deltaEasting = (m.deltaEasting + point.easting - target.easting) / 2.0;
        m.deltaNorthing = (m.deltaNorthing + point.northing - target.northing) / 2.0;
        m.deltaHeight = (m.deltaHeight + point.height - target.height) / 2.0;
        // Bearings are averaged through half their signed difference, as a plain mean fails across
        // 0: 399.998 and 0.004 differ by +0.006 and give 0.001, not 200.001.
        m.carriedBearing =
            OrientationOnCircle(m.carriedBearing + GonDiffSigned(bearing, m.carriedBearing) / 2.0);
        m.determinations = 2;
    } else {
        // linear, ratio and limit have no default values; the lines after both branches fill them
        // in.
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
        foresightReading_ = reading;
        foresightTargetHeight_ = sighting.targetHeight;
    }
    Misclosure& m = current_.misclosures.back();
    // Computed after the merge, so that the linear misclosure belongs to the mean of both faces.
    m.linear = std::hypot(m.deltaEasting, m.deltaNorthing);
    m.ratio = m.linear > 0.0 ? m.traverseLength / m.linear : std::numeric_limits<double>::infinity();
    // At 1:5000 a length of 100 m allows 0.020 m; kLinearLimitFloor takes over where the length
    // would allow less.
    m.limit = std::max(m.traverseLength / settings_.limits.linearRatio, kLinearLimitFloor);
    if (run_ != kNoRun) runs_[static_cast<std::size_t>(run_)].checked = true;
    // Kept under the point's name for MeasureAngularMisclosure, which looks it up when that point
    // is occupied. A later foresight on the point replaces it.
    carried_[pointName] = {current_.name, m.carriedBearing};
}

// Kept apart from AddMisclosure because a second face can still change the last entry. Run it once
// the station's foresights are all in, or a first face could be reported that its mean would bring
// within the limit.
void TraverseSolver::CheckLinearMisclosures()
{
    for (const Misclosure& m : current_.misclosures)
        if (!m.WithinLimit())
            Check(m.line, CheckKind::Misclosure,
                  "misclosure at '" + m.name + "' from station '" + current_.name + "': " +
                      Metres(m.linear) + " over " + Metres(m.traverseLength) + " (" +
                      RatioText(m.ratio) + "), beyond the limit of " + Metres(m.limit) + " (" +
                      RatioText(settings_.limits.linearRatio) + ", at least " +
                      Metres(kLinearLimitFloor) + ")");
}
}  // namespace r326
