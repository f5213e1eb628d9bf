#pragma once
// Approximate coordinates and orientations for the adjustment, and the role
// of every point in it.
//
// The rules of the one-pass survey, repeated until nothing new is solved:
// a setup whose station has coordinates (given, control, or computed by an
// earlier setup) is oriented by its given orientation or by the circular
// mean of its backsights, weighted by their distances, to control points
// and stations of solved setups when it has any, else to every point with
// coordinates; it then computes every point it observes with a distance
// that has none yet. Points that only pointings without a distance reach
// are put where the rays of two or more solved setups cross (at 6 gon or
// more), without a height. When neither solves anything more, a free
// station (a setup whose station has no coordinates) is placed by
// resection on the points with coordinates it observes (resection.h), its
// height the mean of theirs less the height differences measured to them
// (unknown without a distance), and the passes go on. A given station
// with neither orientation nor backsight keeps orientation 0, held fixed,
// with a warning. Without any given station or control point at all the
// first station stands at 0,0,0 with orientation 0 (the local grid). A
// point sighted from a solved setup that none of this locates, and a free
// station the resection cannot place, is Unsolved, named with its line in
// `undetermined`.

#include <string>
#include <vector>

#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"

namespace r326 {

struct ApproximatePoint {
    PointRole role = PointRole::Unsolved;
    bool givenStation = false;  // fixed as a given station (else, when fixed, a control point)
    bool station = false;  // a solved setup stands on it
    double easting = 0.0, northing = 0.0, height = 0.0;  // m; height NaN when unknown
};

struct ApproximateSetup {
    bool solved = false;            // its station has coordinates and it is oriented
    bool fixedOrientation = false;  // given (or assumed 0): not an unknown
    double orientation = 0.0;       // radians: bearing = direction + orientation
    std::size_t begin = 0, end = 0;  // its observations [begin, end)
};

struct Approximation {
    std::vector<ApproximatePoint> points;  // by name index
    std::vector<ApproximateSetup> setups;
    bool localGrid = false;
    std::vector<std::string> warnings;
    std::vector<UndeterminedPoint> undetermined;
};

// A face-1 pointing of an observation in the adjustment's units: direction
// in radians [0, 2 pi), horizontal distance and height difference in metres
// (the height difference from ground mark to ground mark, with the
// curvature term when the settings ask for it).
struct ReducedObservation {
    double direction;
    double zenith;          // radians, 0 to pi
    double horizontal;      // slopeDist * sin(zenith)
    double heightDifference;
};
// The horizontal distance is on the grid: times the station's factor of
// AdjustmentSettings::stationGridFactors.
ReducedObservation Reduce(const Observation& observation, const AdjustmentSettings& settings);

Approximation ApproximateValues(const ObservationSet& set, const StationTable& stations,
                                const ControlTable& control, const AdjustmentSettings& settings);

// `settings` with stationGridFactors taken from its gridScale at the
// stations' coordinates of an approximation with the distances as measured
// (a few centimetres off, which changes a factor by far less than 0.01
// ppm); `settings` as they are without a gridScale.
AdjustmentSettings WithStationGridFactors(const ObservationSet& set, const StationTable& stations,
                                          const ControlTable& control,
                                          const AdjustmentSettings& settings);

}  // namespace r326
