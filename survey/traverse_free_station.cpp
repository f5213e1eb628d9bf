// TraverseSolver: a station placed nowhere, fitted as a free station to the
// known points its records observe; the fit's residuals as its backsights
// and the points that miss as checks.

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/free_station.h"
#include "survey/traverse_solver.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// A known point's pointings summed, to be averaged.
struct Pointings {
    // Summing differences keeps the mean right across 0, where 399.998 and 0.002 would average to
    // 200.
    double directionSum = 0.0;  // differences from the first direction, gon
    int directions = 0;
    double distanceSum = 0.0, riseSum = 0.0;
    // Each pointing adds to either distances or zeniths, so together they equal directions.
    int distances = 0;
    // Those without a distance: their zenith angles and instrument minus
    // target heights.
    double zenithSum = 0.0, heightsSum = 0.0;
    int zeniths = 0;
};

// A known point's pointings as one: the mean direction, and the mean
// distance and height difference of those with a distance (or, with none,
// of their zenith angles and heights).
void Average(const Pointings& sum, FreeStationTarget& target)
{
    // A Pointings entry is made with its first pointing, so directions is at least 1. With a first
    // direction of 399.998 and a sum of 0.004 over two pointings the mean is 400.000, which is
    // written as 0.
    target.direction = OrientationOnCircle(target.direction + sum.directionSum / sum.directions);
    // Once one pointing has a distance, those without add to the direction alone. With no distance
    // at all zeniths is at least 1, so the other branch cannot divide by zero.
    if (sum.distances > 0) {
        target.distance = sum.distanceSum / sum.distances;
        target.rise = sum.riseSum / sum.distances;
    } else {
        target.zenith = sum.zenithSum / sum.zeniths;
        target.heights = sum.heightsSum / sum.zeniths;
    }
}

std::string Signed(double mm) { return Formatted("%+.1f", mm) + " mm"; }

// "misses by 61.2 mm (across +1.0 mm, along +61.2 mm) and +0.3 mm in height".
std::string MissText(const FreeStationResidual& residual)
{
    std::string text = "misses by " + Formatted("%.1f", residual.positionMm) + " mm (across " +
                       Signed(residual.acrossMm);
    // The along and height parts are left out when they are not finite, as they would be printed
    // as numbers that do not exist.
    if (std::isfinite(residual.alongMm)) text += ", along " + Signed(residual.alongMm);
    text += ")";
    if (std::isfinite(residual.heightMm)) text += " and " + Signed(residual.heightMm) + " in height";
    return text;
}

}  // namespace

// Groups the held records by known point. targets, sights and the local pointings grow together
// and share one index, so both vectors must come in empty and an entry must be added to all three
// at once.
void TraverseSolver::GatherFreeStationTargets(std::vector<FreeStationTarget>& targets,
                                              std::vector<Backsight>& sights) const
{
    std::vector<Pointings> pointings;
    std::map<std::string, std::size_t> index;  // known point name to its place in `targets`
    for (const HeldRecord& held : held_) {
        const std::string pointName = PointName(held.record);
        const KnownPoint known = Known(pointName);
        // The station cannot be fitted to itself, and a point without known coordinates gives the
        // fit nothing to hold on to.
        if (pointName == current_.name || !known.known) continue;
        // The sighting is reduced with what current_ holds at the time, which is why a second call
        // after the grid factor is known gives different distances.
        const Sighting sighting = GridSighting(held.record, current_);
        // emplace leaves an existing entry alone, so a repeated point keeps its first index and
        // `first` is false.
        const auto [entry, first] = index.emplace(pointName, targets.size());
        const std::size_t at = entry->second;
        if (first) {
            FreeStationTarget target;
            target.name = pointName;
            target.line = held.line;
            target.easting = known.easting;
            target.northing = known.northing;
            target.height = known.height;
            target.direction = sighting.direction;
            if (std::isfinite(current_.gridScaleFactor))
                target.gridScale = current_.gridScaleFactor;
            targets.push_back(target);
            Backsight sight;
            sight.name = pointName;
            sight.nameBytes = std::string(FieldBytes(held.record.PtName));
            sight.line = held.line;
            sight.fixed = known.fixed;
            sight.zenith = sighting.zenith;
            sight.targetHeight = sighting.targetHeight;
            sights.push_back(sight);
            pointings.emplace_back();
        }
        // Taken after the push_back calls, which may move the vector's elements and would leave an
        // earlier reference dangling.
        Backsight& sight = sights[at];
        sight.hasFace[sighting.faceTwo ? kFaceTwo : kFaceOne] = true;
        // Counts the faces seen, not the readings: three pointings in face 1 still give 1.
        sight.faces = (sight.hasFace[kFaceOne] ? 1 : 0) + (sight.hasFace[kFaceTwo] ? 1 : 0);
        Pointings& sum = pointings[at];
        // The reference is the first direction, which must stay unchanged until Average runs after
        // the loop.
        sum.directionSum += GonDiffSigned(sighting.direction, targets[at].direction);
        ++sum.directions;
        if (held.record.SlopeDist == 0.0) {
            // No distance: a height difference over the fitted one.
            sum.zenithSum += sighting.zenith;
            sum.heightsSum += sighting.instHeight - sighting.targetHeight;
            ++sum.zeniths;
            continue;
        }
        sum.distanceSum += std::fabs(sighting.horizDist);
        // The height difference from mark to mark: instrument 1.500, vertical +2.000 and target
        // 1.600 give +1.900 m, before the curvature term is added.
        sum.riseSum += sighting.instHeight + sighting.vertDist - sighting.targetHeight +
                       CurvatureFactor() * CurvatureTerm(sighting.horizDist, 0.0);
        ++sum.distances;
    }
    for (std::size_t i = 0; i < targets.size(); ++i) Average(pointings[i], targets[i]);
}

// Gathers the targets and fits them. Both vectors are cleared first, so PlaceFreeStation can call
// it twice with the same ones; otherwise new entries would land behind the old and the shared
// index would be wrong.
FreeStationFit TraverseSolver::FitHeldTargets(std::vector<FreeStationTarget>& targets,
                                              std::vector<Backsight>& sights) const
{
    targets.clear();
    sights.clear();
    GatherFreeStationTargets(targets, sights);
    const SurveyPrecisions& p = settings_.precisions;
    return FitFreeStation(targets, {p.sdDirectionMgon, p.sdCenteringMm, p.sdDistanceMm, p.sdDistancePpm},
                          settings_.tolerances.backsightMm, CurvatureFactor());
}

// Fits the station, fits it again if a grid scale factor applies, and copies the result to
// current_ and station_. When no fit is found the station keeps its unplaced source and only a
// reason may be recorded.
void TraverseSolver::PlaceFreeStation()
{
    std::vector<FreeStationTarget> targets;
    std::vector<Backsight> sights;  // the same points, as the report shows them
    FreeStationFit fit = FitHeldTargets(targets, sights);
    if (fit.solved && settings_.gridScale) {
        // Its grid scale factor is known only once it stands somewhere: the
        // fit is repeated on the distances reduced by the factor there.
        current_.mark = {true, fit.easting, fit.northing, fit.height};
        // Needs the provisional mark set just above. If no finite factor results, the first fit
        // stands.
        TakeGridFactor();
        if (std::isfinite(current_.gridScaleFactor)) fit = FitHeldTargets(targets, sights);
        // The second fit may fail where the first succeeded; the provisional mark must then go, or
        // the station would seem to have coordinates.
        if (!fit.solved) current_.mark = PointCoordinates();
    }
    if (!fit.solved) {
        // The reason is given only when at least one known point was observed; without one there
        // was nothing to try.
        if (!targets.empty()) freeStationReason_ = "not a free station either: " + fit.reason;
        return;
    }
    current_.source = StationSource::Free;
    // Set again because the second fit may have moved the station from its provisional mark.
    current_.mark = {true, fit.easting, fit.northing, fit.height};
    station_.easting = fit.easting;
    station_.northing = fit.northing;
    station_.height = fit.height;
    station_.orientation = fit.orientation;
    current_.orientation = fit.orientation;
    current_.oriented = true;
    current_.orientationSdOfMean = fit.sdOrientation;
    current_.sdEasting = fit.sdEasting;
    current_.sdNorthing = fit.sdNorthing;
    // Set, like the source, before ReportFreeStationFit, whose OrientationChecked call reads both.
    current_.fitRedundancy = fit.redundancy;
    current_.fitScalePpm = fit.scalePpm;
    // The position can be solved without a height; the mark is still known, with a height that is
    // not finite.
    if (!std::isfinite(fit.height))
        current_.warnings.push_back("free station '" + current_.name +
                                    "' has no height: it observes no known point with a distance or a zenith angle");
    ReportFreeStationFit(targets, fit, sights);
}

// Turns the fit's residuals into the station's backsights and checks. fit.residuals, targets and
// sights are matched by index, and sights is moved from at the end, so the caller must not use it
// afterwards.
void TraverseSolver::ReportFreeStationFit(const std::vector<FreeStationTarget>& targets,
                                          const FreeStationFit& fit, std::vector<Backsight>& sights)
{
    std::size_t used = 0;
    for (const FreeStationResidual& residual : fit.residuals) used += residual.used ? 1 : 0;
    const double tolerance = settings_.tolerances.backsightMm;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const FreeStationTarget& target = targets[i];
        const FreeStationResidual& residual = fit.residuals[i];
        Backsight& sight = sights[i];
        // sight.orientation receives the bearing here and becomes an orientation only when the
        // direction is subtracted below.
        BearingDistGon(target.easting - fit.easting, target.northing - fit.northing, sight.distance,
                       sight.orientation);
        sight.direction = target.direction;
        sight.orientation = OrientationOnCircle(sight.orientation - target.direction);
        sight.measuredDistance = target.distance;
        sight.measuredRise = target.rise;
        sight.rise = target.height - fit.height;
        sight.leftOut = !residual.used;
        sight.residualMm = residual.acrossMm;
        // The offset over the distance is a small angle in radians: 10 mm at 100 m is 0.0001 rad,
        // or about 0.0064 gon.
        sight.residualGon = residual.acrossMm / kMmPerMetre / sight.distance * kGonPerRad;
        // maxResidualMm starts as NaN, for which the comparison is false, so the negation lets the
        // first residual in. Points left out of the fit count too, and a fit without redundancy
        // leaves the value unknown.
        if (current_.OrientationChecked() && !(residual.positionMm <= current_.maxResidualMm))
            current_.maxResidualMm = residual.positionMm;
        // Position and height are judged separately: with a tolerance of 20 mm, a point 5 mm off
        // in position but -25 mm in height is reported.
        const bool beyond = residual.positionMm > tolerance ||
                            (std::isfinite(residual.heightMm) && std::fabs(residual.heightMm) > tolerance);
        if (!beyond) continue;
        Check(target.line, CheckKind::BacksightDistance,
              "known point '" + target.name + "' of free station '" + current_.name + "' " +
                  MissText(residual) + ", beyond the tolerance of " + Formatted("%.0f", tolerance) +
                  " mm; " +
                  (residual.used ? std::string("kept in the fit") :
                                   "left out, and the fit repeated on " +
                                       Counted(used, "known point")));
    }
    // Only the points kept in the fit count as orienting, while the backsights list holds the
    // left-out ones as well.
    current_.orientingBacksights = used;
    current_.backsights = std::move(sights);
}

}  // namespace r326
