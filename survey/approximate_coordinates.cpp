#include "survey/approximate_coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/face_reduction.h"
#include "survey/resection.h"

namespace r326 {

namespace {

// A zenith angle whose sine is below this (within some 0.6 gon of the
// zenith or nadir) gives no height over a distance.
constexpr double kSmallestZenithSine = 0.01;

// A point that has coordinates, fixed or approximate.
bool HasCoordinates(const ApproximatePoint& point)
{
    return point.role == PointRole::Fixed || point.role == PointRole::Network;
}

// Brings an angle in radians onto [0, 2 pi).
double OnCircle(double radians)
{
    const double folded = std::fmod(radians, kTwoPi);
    return folded < 0.0 ? folded + kTwoPi : folded;
}

// Orients `setup` on its backsights; false when it has none. Backsights
// to control points and to stations of solved setups count alone when the
// setup has any (a point computed by one earlier pointing carries that
// pointing's error); each orientation is weighted by its distance, so that
// a target a few metres away, whose position error turns into a large
// angle, counts little.
bool OrientOnBacksights(const ObservationSet& set, const AdjustmentSettings& settings,
                        const std::vector<ApproximatePoint>& points,
                        const std::vector<char>& settled, ApproximateSetup& setup)
{
    const std::vector<Observation>& observations = set.Observations();
    const ApproximatePoint& station = points[observations[setup.begin].station];
    struct Sum {
        bool any = false;
        double first = 0.0, weighted = 0.0, weights = 0.0;
    } sums[2];  // [0] every backsight, [1] settled ones only
    for (std::size_t i = setup.begin; i < setup.end; ++i) {
        const Observation& observation = observations[i];
        const ApproximatePoint& target = points[observation.point];
        if (observation.point == observation.station || !HasCoordinates(target)) continue;
        const double de = target.easting - station.easting;
        const double dn = target.northing - station.northing;
        const double distance = std::hypot(de, dn);
        if (!(distance > 0.0)) continue;
        const double direction = Reduce(observation, settings).direction;
        if (!std::isfinite(direction)) continue;
        const double orientation = OnCircle(std::atan2(de, dn) - direction);
        for (int k = 0; k < 2; ++k) {
            if (k == 1 && !settled[observation.point]) continue;
            Sum& sum = sums[k];
            if (!sum.any) sum.first = orientation;
            sum.any = true;
            // The mean on the circle: differences from the first within half a circle.
            sum.weighted += distance * std::remainder(orientation - sum.first, kTwoPi);
            sum.weights += distance;
        }
    }
    const Sum& sum = sums[1].any ? sums[1] : sums[0];
    if (!sum.any) return false;
    setup.orientation = OnCircle(sum.first + sum.weighted / sum.weights);
    return true;
}

// Computes the points `setup` observes that have no coordinates yet.
void LocateObserved(const ObservationSet& set, const AdjustmentSettings& settings,
                    const ApproximateSetup& setup, std::vector<ApproximatePoint>& points)
{
    const std::vector<Observation>& observations = set.Observations();
    for (std::size_t i = setup.begin; i < setup.end; ++i) {
        const Observation& observation = observations[i];
        ApproximatePoint& target = points[observation.point];
        if (observation.point == observation.station || HasCoordinates(target)) continue;
        const ReducedObservation reduced = Reduce(observation, settings);
        // A pointing without a distance locates nothing alone (Intersect).
        if (!std::isfinite(reduced.direction) || !(reduced.horizontal > 0.0)) continue;
        const ApproximatePoint& station = points[observation.station];
        const double bearing = reduced.direction + setup.orientation;
        target.easting = station.easting + reduced.horizontal * std::sin(bearing);
        target.northing = station.northing + reduced.horizontal * std::cos(bearing);
        target.height = station.height +
                        (std::isfinite(reduced.heightDifference) ? reduced.heightDifference : 0.0);
        target.role = PointRole::Network;
    }
}

// The height difference of a pointing without a distance from its placed
// station to `target`: D cot(zenith) plus instrument less target height, D
// the horizontal distance between them; NaN for a zenith too near the
// zenith or nadir.
double ZenithRise(const Observation& observation, const ReducedObservation& reduced,
                  const ApproximatePoint& station, const ApproximatePoint& target,
                  const AdjustmentSettings& settings)
{
    const double sine = std::sin(reduced.zenith);
    const double d =
        std::hypot(target.easting - station.easting, target.northing - station.northing);
    if (!std::isfinite(reduced.zenith) || !(sine > kSmallestZenithSine) || !(d > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    double rise =
        d * std::cos(reduced.zenith) / sine + observation.instHeight - observation.targetHeight;
    if (settings.curvature) rise += (1.0 - settings.refraction) * CurvatureTerm(d, 0.0);
    return rise;
}

// The height of an intersected point from the pointings at it: the mean of
// each station's height plus the height difference by its zenith angle;
// NaN without any.
double RaysHeight(const ObservationSet& set, const AdjustmentSettings& settings,
                  const std::vector<std::size_t>& pointings,
                  const std::vector<ApproximatePoint>& points)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const std::size_t i : pointings) {
        const Observation& observation = set.Observations()[i];
        const ApproximatePoint& station = points[observation.station];
        const double rise = ZenithRise(observation, Reduce(observation, settings), station,
                                       points[observation.point], settings);
        if (!std::isfinite(station.height) || !std::isfinite(rise)) continue;
        sum += station.height + rise;
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : std::numeric_limits<double>::quiet_NaN();
}

// Locates the points without coordinates that two or more solved setups
// point at (directions without distances) where their rays cross, by
// least squares over the rays; rays crossing at less than
// kMinimumIntersection locate nothing. The height is the mean over the
// rays of their station's height and the zenith angle's height difference
// (NaN without any: the adjustment heights it after the vertical network,
// but a station set up on it needs one for its grid scale factor). True
// when a point was located.
bool Intersect(const ObservationSet& set, const AdjustmentSettings& settings,
               const std::vector<ApproximateSetup>& setups, std::vector<ApproximatePoint>& points)
{
    // The sine of the smallest angle two rays may cross at (about 6 gon).
    constexpr double kMinimumIntersection = 0.1;
    struct Rays {
        // Sums of n n^T and n n^T S over the rays' normals n.
        double nee = 0.0, nen = 0.0, nnn = 0.0, re = 0.0, rn = 0.0;
        double firstBearing = 0.0;
        double widest = 0.0;  // the largest |sin| of a ray's angle to the first
        std::size_t count = 0;
        std::vector<std::size_t> pointings;  // the rays' observations
    };
    std::unordered_map<std::uint32_t, Rays> rays;
    const std::vector<Observation>& observations = set.Observations();
    for (const ApproximateSetup& setup : setups) {
        if (!setup.solved) continue;
        for (std::size_t i = setup.begin; i < setup.end; ++i) {
            const Observation& observation = observations[i];
            if (observation.point == observation.station || HasCoordinates(points[observation.point]))
                continue;
            const double direction = Reduce(observation, settings).direction;
            if (!std::isfinite(direction)) continue;
            const ApproximatePoint& station = points[observation.station];
            const double bearing = direction + setup.orientation;
            const double ne = std::cos(bearing), nn = -std::sin(bearing);
            Rays& r = rays[observation.point];
            if (r.count == 0) r.firstBearing = bearing;
            r.widest = std::max(r.widest, std::fabs(std::sin(bearing - r.firstBearing)));
            r.nee += ne * ne;
            r.nen += ne * nn;
            r.nnn += nn * nn;
            const double offset = ne * station.easting + nn * station.northing;
            r.re += ne * offset;
            r.rn += nn * offset;
            ++r.count;
            r.pointings.push_back(i);
        }
    }
    bool located = false;
    for (const auto& [name, r] : rays) {
        if (r.count < 2 || r.widest < kMinimumIntersection) continue;
        const double determinant = r.nee * r.nnn - r.nen * r.nen;
        ApproximatePoint& point = points[name];
        point.easting = (r.nnn * r.re - r.nen * r.rn) / determinant;
        point.northing = (r.nee * r.rn - r.nen * r.re) / determinant;
        point.height = RaysHeight(set, settings, r.pointings, points);
        point.role = PointRole::Network;
        located = true;
    }
    return located;
}

// The height of a free station placed at `station`: the mean over its
// pointings with a distance to points with heights of their height less
// the height difference measured; without any, the same over its pointings
// by direction alone, by their zenith angles (a station's grid scale
// factor needs its height); NaN without either.
double FreeStationHeight(const ObservationSet& set, const AdjustmentSettings& settings,
                         const ApproximateSetup& setup, const std::vector<ApproximatePoint>& points)
{
    const std::vector<Observation>& observations = set.Observations();
    double sums[2] = {0.0, 0.0};  // with a distance, by zenith alone
    std::size_t counts[2] = {0, 0};
    for (std::size_t i = setup.begin; i < setup.end; ++i) {
        const Observation& observation = observations[i];
        const ApproximatePoint& target = points[observation.point];
        if (observation.point == observation.station || !HasCoordinates(target) ||
            !std::isfinite(target.height))
            continue;
        const ReducedObservation reduced = Reduce(observation, settings);
        const bool measured = observation.slopeDist > 0.0;
        const double rise = measured ? reduced.heightDifference
                                     : ZenithRise(observation, reduced, points[observation.station],
                                                  target, settings);
        if (!std::isfinite(rise)) continue;
        sums[measured ? 0 : 1] += target.height - rise;
        ++counts[measured ? 0 : 1];
    }
    const int by = counts[0] > 0 ? 0 : 1;
    return counts[by] > 0 ? sums[by] / static_cast<double>(counts[by])
                          : std::numeric_limits<double>::quiet_NaN();
}

// Places the stations of unsolved setups that have no coordinates by
// resection on the points with coordinates they observe. True when a
// station was placed.
bool ResectFreeStations(const ObservationSet& set, const AdjustmentSettings& settings,
                        const std::vector<ApproximateSetup>& setups,
                        std::vector<ApproximatePoint>& points)
{
    const std::vector<Observation>& observations = set.Observations();
    bool placed = false;
    for (const ApproximateSetup& setup : setups) {
        const std::uint32_t name = observations[setup.begin].station;
        if (setup.solved || HasCoordinates(points[name])) continue;
        std::vector<ResectionPointing> pointings;
        for (std::size_t i = setup.begin; i < setup.end; ++i) {
            const Observation& observation = observations[i];
            const ApproximatePoint& target = points[observation.point];
            if (observation.point == name || !HasCoordinates(target)) continue;
            const ReducedObservation reduced = Reduce(observation, settings);
            if (!std::isfinite(reduced.direction)) continue;
            pointings.push_back({target.easting, target.northing, reduced.direction,
                                 std::isfinite(reduced.horizontal) ? reduced.horizontal : 0.0});
        }
        const std::optional<ResectedStation> station = Resect(pointings);
        if (!station) continue;
        ApproximatePoint& point = points[name];
        point.easting = station->easting;
        point.northing = station->northing;
        point.height = FreeStationHeight(set, settings, setup, points);
        point.role = PointRole::Network;
        placed = true;
    }
    return placed;
}

// The given stations and control points, fixed at their coordinates.
void FixGivenPoints(const ObservationSet& set, const StationTable& stations,
                    const ControlTable& control, Approximation& result)
{
    for (std::uint32_t i = 0; i < set.Names(); ++i) {
        ApproximatePoint& point = result.points[i];
        if (const auto given = stations.find(set.Name(i)); given != stations.end()) {
            point = {PointRole::Fixed, true, false, given->second.easting,
                     given->second.northing, given->second.height};
        } else if (const auto known = control.find(set.Name(i)); known != control.end()) {
            point = {PointRole::Fixed, false, false, known->second.easting,
                     known->second.northing, known->second.height};
        }
    }
}

// Each setup's range of observations and its given orientation; the local
// grid (first station at the origin, oriented on north) when `anyFixed`
// is false.
void FindSetups(const ObservationSet& set, const StationTable& stations, bool anyFixed,
                Approximation& result)
{
    const std::vector<Observation>& observations = set.Observations();
    result.setups.resize(set.Setups());
    for (std::size_t i = 0; i < observations.size(); ++i) {
        ApproximateSetup& setup = result.setups[observations[i].setup];
        if (setup.end == 0) setup.begin = i;
        setup.end = i + 1;
    }
    for (ApproximateSetup& setup : result.setups) {
        const auto given = stations.find(set.Name(observations[setup.begin].station));
        if (given != stations.end() && given->second.hasOrientation) {
            setup.fixedOrientation = true;
            setup.orientation = OnCircle(given->second.orientation * kRadPerGon);
        }
    }
    if (!anyFixed && !result.setups.empty()) {
        // The local grid: the first station at the origin, oriented on north.
        result.localGrid = true;
        result.points[observations.front().station].role = PointRole::Fixed;
        result.setups.front().fixedOrientation = true;
        result.setups.front().orientation = 0.0;
    }
}

// Passes over the setups until none is solved any more; then given
// stations without orientation or backsight keep orientation 0, with a
// warning, and the passes go on.
void SolveSetups(const ObservationSet& set, const StationTable& stations,
                 const AdjustmentSettings& settings, Approximation& result)
{
    const std::vector<Observation>& observations = set.Observations();
    // Control points and the stations of solved setups: the backsights
    // that orient a setup when it has any.
    std::vector<char> settled(set.Names(), 0);
    for (std::uint32_t i = 0; i < set.Names(); ++i)
        settled[i] = result.points[i].role == PointRole::Fixed;

    for (;;) {
        bool progress = true;
        while (progress) {
            progress = false;
            for (ApproximateSetup& setup : result.setups) {
                if (setup.solved) continue;
                if (!HasCoordinates(result.points[observations[setup.begin].station])) continue;
                if (!setup.fixedOrientation &&
                    !OrientOnBacksights(set, settings, result.points, settled, setup))
                    continue;
                setup.solved = true;
                settled[observations[setup.begin].station] = 1;
                LocateObserved(set, settings, setup, result.points);
                progress = true;
            }
            if (!progress) progress = Intersect(set, settings, result.setups, result.points);
            if (!progress)
                progress = ResectFreeStations(set, settings, result.setups, result.points);
        }
        bool assumed = false;
        for (ApproximateSetup& setup : result.setups) {
            const std::string& name = set.Name(observations[setup.begin].station);
            if (setup.solved || stations.count(name) == 0) continue;
            setup.fixedOrientation = true;
            setup.orientation = 0.0;
            result.warnings.push_back("station '" + name +
                                      "' has no orientation given and no backsight: its "
                                      "orientation is held at 0");
            assumed = true;
        }
        if (!assumed) break;
    }
}

// The free stations the resection could not place, each named on its
// first setup's first line.
void NameUnplacedStations(const ObservationSet& set, Approximation& result)
{
    const std::vector<Observation>& observations = set.Observations();
    std::vector<char> named(set.Names(), 0);
    for (const ApproximateSetup& setup : result.setups) {
        const Observation& first = observations[setup.begin];
        if (setup.solved || HasCoordinates(result.points[first.station]) || named[first.station])
            continue;
        named[first.station] = 1;
        const std::string& name = set.Name(first.station);
        result.undetermined.push_back(
            {name, first.line,
             "free station '" + name +
                 "' observes too few points with coordinates to be placed (two with "
                 "distances, or three by directions): it and its point blocks are left out"});
    }
}

// Roles: a station of a solved setup, or a point observed from two or
// more solved setups' pointings, is an unknown; one observation only
// makes a side shot.
void AssignRoles(const ObservationSet& set, Approximation& result)
{
    const std::vector<Observation>& observations = set.Observations();
    std::vector<std::uint32_t> sightings(set.Names(), 0);
    std::vector<long> firstLine(set.Names(), 0);
    for (const ApproximateSetup& setup : result.setups) {
        if (!setup.solved) continue;
        result.points[observations[setup.begin].station].station = true;
        for (std::size_t i = setup.begin; i < setup.end; ++i) {
            const std::uint32_t point = observations[i].point;
            if (point == observations[i].station) continue;
            if (sightings[point]++ == 0) firstLine[point] = observations[i].line;
        }
    }
    for (std::uint32_t i = 0; i < set.Names(); ++i) {
        ApproximatePoint& point = result.points[i];
        if (point.role == PointRole::Unsolved && sightings[i] > 0)
            result.undetermined.push_back(
                {set.Name(i), firstLine[i],
                 "point '" + set.Name(i) + "' is observed by " +
                     (sightings[i] == 1 ? std::string("one direction alone")
                                        : std::string("directions alone that do not cross")) +
                     ": it has no coordinates"});
        if (point.role != PointRole::Network) continue;
        if (!point.station && sightings[i] < 2) point.role = PointRole::SideShot;
    }
}

}  // namespace

ReducedObservation Reduce(const Observation& observation, const AdjustmentSettings& settings)
{
    const FaceOneReading reading = ReducedToFaceOne(observation.horizAngle, observation.zenithAngle);
    ReducedObservation reduced;
    reduced.direction = reading.direction * kRadPerGon;
    reduced.zenith = reading.zenith * kRadPerGon;
    reduced.horizontal = observation.slopeDist * std::sin(reduced.zenith);
    if (observation.station < settings.stationGridFactors.size() &&
        std::isfinite(settings.stationGridFactors[observation.station]))
        reduced.horizontal *= settings.stationGridFactors[observation.station];
    reduced.heightDifference = observation.slopeDist * std::cos(reduced.zenith) +
                               observation.instHeight - observation.targetHeight;
    if (settings.curvature)
        reduced.heightDifference +=
            (1.0 - settings.refraction) * CurvatureTerm(reduced.horizontal, 0.0);
    return reduced;
}

Approximation ApproximateValues(const ObservationSet& set, const StationTable& stations,
                                const ControlTable& control, const AdjustmentSettings& settings)
{
    Approximation result;
    result.points.resize(set.Names());
    FixGivenPoints(set, stations, control, result);
    // The local grid only when no coordinates at all are given.
    const bool anyFixed = !stations.empty() || !control.empty();
    FindSetups(set, stations, anyFixed, result);
    SolveSetups(set, stations, settings, result);
    NameUnplacedStations(set, result);
    AssignRoles(set, result);
    return result;
}

}  // namespace r326
