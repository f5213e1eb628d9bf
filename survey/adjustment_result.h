#pragma once
// What the least-squares adjustment of a job gives back: adjusted
// coordinates with their standard deviations and error ellipses, every
// observation's residual and its statistics, the global test of each
// network and the blunders found by data snooping.
//
// Standard deviations and ellipses are a-priori (the stated precisions
// propagated, sigma0 = 1), or with AdjustmentSettings::aPosteriori scaled
// by each network's sigma0 (`scaled` says which were).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/error_kind.h"

namespace r326 {

// The 1-sigma standard error ellipse of a point.
struct ErrorEllipse {
    double semiMajor = 0.0;   // m
    double semiMinor = 0.0;   // m
    double bearing = 0.0;     // of the semi-major axis, gon, clockwise from north, 0 to below 200
};

// Scale of the 1-sigma ellipse to the one that holds a point with 95 %
// probability: sqrt of the chi-square 95 % quantile for 2 degrees of freedom.
inline constexpr double kEllipseScale95 = 2.447746830680816;
// The same for one coordinate (the normal distribution's 97.5 % point).
inline constexpr double kSdScale95 = 1.959963984540054;

// How a point came into the adjustment.
enum class PointRole {
    Fixed,     // a control point or given station: held as given
    Network,   // a station or a point observed more than once: an unknown
    SideShot,  // observed once: computed from its adjusted station afterwards
    Unsolved   // no approximate coordinates: left out
};

struct AdjustedPoint {
    std::string name;  // UTF-8
    PointRole role = PointRole::Unsolved;
    bool station = false;          // a station was set up on it
    bool hasHeight = false;        // its height is determined
    double easting = 0.0, northing = 0.0, height = 0.0;
    double sdEasting = 0.0, sdNorthing = 0.0, sdHeight = 0.0;  // m, 0 for a fixed point
    ErrorEllipse ellipse;
};

struct AdjustedSetup {
    std::string station;     // UTF-8
    long firstLine = 0;      // the line of its first point block
    bool fixedOrientation = false;
    bool solved = false;
    double orientation = 0.0;  // gon, 0 to below 400: bearing = direction + orientation
    double sdOrientation = 0.0;  // gon
};

enum class ObservationKind : std::uint8_t { Direction, Distance, HeightDifference };

// "direction", "distance", "height difference".
const char* ObservationKindName(ObservationKind kind);

// One observation of the model. Directions in gon (face 1), distances and
// height differences in metres; residual = adjusted - observed.
struct ObservationResidual {
    std::uint32_t observation = 0;  // index into the ObservationSet
    ObservationKind kind = ObservationKind::Direction;
    bool used = false;          // in the network (not a side shot's, not unsolved)
    bool uncontrolled = false;  // redundancy below kUncontrolledRedundancy: no check
    bool flagged = false;       // a blunder found by data snooping
    double observed = 0.0;
    double adjusted = 0.0;
    double residual = 0.0;
    double sd = 0.0;          // a-priori SD of the observation
    double redundancy = 0.0;  // its redundancy number, 0 to 1
    double w = 0.0;           // standardized residual v / (sd * sqrt(redundancy)); NaN if uncontrolled
};

// Observations whose redundancy number is below this add no check.
inline constexpr double kUncontrolledRedundancy = 0.01;
// |w| above this flags a blunder (the normal distribution at alpha 0.1 %).
inline constexpr double kSnoopingThreshold = 3.29;
// Significance of the two-sided global test.
inline constexpr double kGlobalTestAlpha = 0.05;

// The statistics of one network (horizontal or vertical).
struct NetworkStatistics {
    std::size_t observations = 0;
    std::size_t unknowns = 0;
    std::size_t redundancy = 0;  // observations - unknowns
    std::size_t uncontrolled = 0;
    double vtpv = 0.0;    // the weighted sum of squared residuals
    double sigma0 = 0.0;  // sqrt(vtpv / redundancy); NaN without redundancy
    double lower = 0.0;   // the test's bounds on vtpv (chi-square 2.5 % and 97.5 %)
    double upper = 0.0;
    bool tested = false;  // there is redundancy to test
    bool passed = false;  // lower <= vtpv <= upper
};

// |rho| of two standardized residuals at or above this: data snooping
// cannot tell which of the two observations is wrong.
inline constexpr double kInseparableCorrelation = 0.95;

// An observation a flagged one cannot be told apart from: its
// standardized residual is (nearly) perfectly correlated with the flagged
// one's, or of the same size.
struct InseparableObservation {
    std::size_t residual = 0;  // index into AdjustmentResult::residuals
    double correlation = 0.0;  // of the two standardized residuals, -1 to 1
    double w = 0.0;            // its standardized residual in that adjustment
};

// An observation data snooping flagged, worst first, and what the
// adjustment gives without it (and without the ones flagged before it).
struct FlaggedObservation {
    std::size_t residual = 0;  // index into AdjustmentResult::residuals
    double w = 0.0;
    NetworkStatistics without;   // of the network the observation belongs to
    double largestShift = 0.0;   // the largest horizontal (or height) shift of a point, m
    std::string shiftedPoint;    // the point it moves most (UTF-8)
    // In the adjustment it was flagged in (with the ones flagged before
    // it left out), in observation order.
    std::vector<InseparableObservation> inseparable;
};

// What the coordinates of the adjustment are tied to.
struct AdjustmentDatum {
    // No coordinates were given: the first station at 0,0,0, its first
    // setup's orientation 0.
    bool local = false;
    // The control points and given stations held fixed that the network
    // uses (a solved setup stands on it or points at it), in name order of
    // the ObservationSet (UTF-8).
    std::vector<std::string> control;
    std::vector<std::string> stations;
};

// A point or free station the adjustment leaves without coordinates, and
// why: named on a line of the download, the rest adjusted without it.
struct UndeterminedPoint {
    std::string name;     // UTF-8
    long line = 0;        // its first point block from a solved setup, or its setup's first
    std::string message;  // "point 'X' is ...: it has no coordinates"
};

struct AdjustmentResult {
    // Why the horizontal network was not adjusted (ErrorKind::Data); then
    // the points and setups hold the approximate values, without SDs.
    std::optional<Failure> failure;
    bool Solved() const { return !failure.has_value(); }
    int iterations = 0;
    AdjustmentDatum datum;
    NetworkStatistics horizontal;
    NetworkStatistics vertical;
    std::vector<AdjustedPoint> points;  // by name index of the ObservationSet
    std::vector<AdjustedSetup> setups;
    std::vector<ObservationResidual> residuals;  // in observation order, kinds in the order above
    std::vector<FlaggedObservation> flagged;
    std::size_t unsolvedObservations = 0;  // observations left out: their setup has no coordinates
    std::vector<std::string> warnings;
    // The points the network cannot determine, in the order they were
    // found (each a warning on its line).
    std::vector<UndeterminedPoint> undetermined;
    // The SDs of the horizontal network and of the heights were scaled by
    // their sigma0 (aPosteriori asked and the network had redundancy).
    bool horizontalScaled = false;
    bool verticalScaled = false;
};

}  // namespace r326
