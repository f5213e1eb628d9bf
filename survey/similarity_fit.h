#pragma once
// The fit of a job surveyed in a local system onto known points of another
// (a national grid): a 2D similarity transformation (shift, rotation,
// scale) or a rigid one (shift and rotation, scale 1) by least squares
// over the common points, and the heights by their mean shift.
//
// The transformation takes a job point (e, n) to
//   E = shiftEasting  + s·( cos r·e + sin r·n)
//   N = shiftNorthing + s·(−sin r·e + cos r·n)
//   H = h + shiftHeight
// with s = 1 + scalePpm·1e-6 and r the rotation in gon, clockwise as
// bearings run: every bearing of the job grows by r, so an orientation of
// the job becomes orientation + r. The shift is where the job's origin
// (0, 0) lands.

#include <cstddef>
#include <vector>

#include "survey/point_coordinates.h"

namespace r326 {

enum class FitKind { Similarity, Rigid };

// Common points a fit needs at least: two fix a rotation (and a scale).
inline constexpr std::size_t kMinimumFitPoints = 2;

// One point known in both systems: its job coordinates and its known
// ones (m). A height not finite on either side leaves the point out of the
// height shift.
struct FitPoint {
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
    double knownEasting = 0.0;
    double knownNorthing = 0.0;
    double knownHeight = 0.0;
};

// A common point's residual after the fit: fitted minus known (m); height
// not finite when the point took no part in the height shift.
struct FitResidual {
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
};

struct SimilarityFit {
    FitKind kind = FitKind::Similarity;
    double shiftEasting = 0.0;   // m
    double shiftNorthing = 0.0;  // m
    double shiftHeight = 0.0;    // m; 0 without a common height
    double rotation = 0.0;       // gon, 0 to below 400
    double scalePpm = 0.0;       // ppm; 0 for a rigid fit
    // SDs of the parameters (m, gon, ppm) from the residuals' SD of unit
    // weight s0 = sqrt(sum v^2 / redundancy); not finite without
    // redundancy (two points for a similarity). A rigid fit's scale SD is 0.
    double sdShiftEasting = 0.0;
    double sdShiftNorthing = 0.0;
    double sdShiftHeight = 0.0;  // of the mean height shift: its SD over sqrt(count)
    double sdRotation = 0.0;
    double sdScalePpm = 0.0;
    // The horizontal RMS of the residuals, sqrt(sum (vE^2 + vN^2) / n), m.
    double rms = 0.0;
    std::size_t heights = 0;  // common points in the height shift
    std::vector<FitResidual> residuals;  // one per point, in their order
};

// Fits `points` by least squares (Gauss–Newton on the linearised
// equations for a rigid fit, from the similarity's rotation, which is the
// rigid fit's too). Throws Failure (ErrorKind::Data) for fewer than
// kMinimumFitPoints points, or for points that all coincide in the job.
SimilarityFit FitSimilarity(const std::vector<FitPoint>& points, FitKind kind);

// The common points (indices into the fit's residuals) whose residual
// exceeds `toleranceMm` in position (the length of its easting and
// northing) or in height, in their order.
std::vector<std::size_t> FitOutliers(const SimilarityFit& fit, double toleranceMm);

// `point` in the fitted system; a point not known stays not known, a
// height not finite stays so.
PointCoordinates ApplyFit(const SimilarityFit& fit, const PointCoordinates& point);

// An orientation of the job (gon) in the fitted system, 0 to below 400;
// one not finite stays so.
double FittedOrientation(const SimilarityFit& fit, double orientation);

// A point's precision in the fitted system: the ellipse's semi-axes and
// the SDs scaled by s, its bearing turned by the rotation (0 to below
// 200; a circle keeps its bearing), the easting and northing SDs those of
// the turned ellipse; the height SD as it is.
struct FitPrecision {
    double sdEasting = 0.0;
    double sdNorthing = 0.0;
    double semiMajor = 0.0;
    double semiMinor = 0.0;
    double bearing = 0.0;  // gon
};
FitPrecision FittedPrecision(const SimilarityFit& fit, const FitPrecision& precision);

}  // namespace r326
