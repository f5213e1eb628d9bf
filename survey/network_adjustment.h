#pragma once
// The least-squares adjustment of a whole job.
//
// Two networks, adjusted one after the other as most survey packages do:
// - Horizontal: unknowns the easting and northing of every station and of
//   every point observed more than once that is not fixed, and one
//   orientation per setup unless given. Observations: each pointing's
//   face-1 direction (SD AdjustmentSettings::sdDirectionMgon) and
//   horizontal distance SlopeDist*sin(Z), on the grid times its station's
//   factor (AdjustmentSettings::gridScale) (SD A + B*D). Non-linear: Gauss-
//   Newton from the approximate values until the largest correction is
//   below 0.01 mm (an orientation counts as its offset at 1 km), at most
//   AdjustmentSettings::maxIterations.
// - Vertical: unknowns the heights of the same points; observations the
//   trigonometric height differences SlopeDist*cos(Z) + InstHeight -
//   TargetHeight (+ (1-K) D^2/2R), SD sqrt((cos Z * sd_s)^2 +
//   (S * sin Z * sd_z)^2) with sd_s = A + B*S.
// Centring (AdjustmentSettings::sdCenteringMm, c) adds 2 (c/D)^2 to the
// variance of a direction over D and 2 c^2 to that of a distance. A step
// that makes the weighted sum of squares worse is halved.
// Datum: control points and given stations are held fixed, a given
// orientation holds its setup's orientation; without any, the local grid
// (first station 0,0,0, orientation 0); AdjustmentResult::datum says which.
// A point observed once is computed from its adjusted station afterwards,
// its SDs propagated from the station's and the observation's. A pointing
// without a distance is a direction alone; a point or setup the
// horizontal network leaves free is left out and the rest adjusted, again
// until the rest is determined. Every point left without coordinates is
// named with a line that observes it in AdjustmentResult::undetermined.
//
// Statistics per network: sigma0 and the two-sided chi-square global test
// at 5 %. Per observation: residual, redundancy number, standardized
// residual w (a-priori sigma0 = 1). Data snooping: the observation with the
// largest |w| above 3.29 is flagged, the job adjusted again without it, and
// so on, at most kMaxFlagged times; every result except the flags' own
// "without" figures is of the adjustment with all observations. Each flag
// lists the observations whose w correlate with its own at |rho| >=
// kInseparableCorrelation, or have the same |w|. With aPosteriori the
// points' SDs and ellipses are scaled by their network's sigma0.

#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"

namespace r326 {

// Observations data snooping flags at most.
inline constexpr std::size_t kMaxFlagged = 20;

// Adjusts the observations of `set` on the given stations and control
// points. Never throws for bad data: a horizontal network that cannot be
// adjusted gives the reason in `failure`, and the points and setups at
// their approximate values without SDs.
AdjustmentResult AdjustNetwork(const ObservationSet& set, const StationTable& stations,
                               const ControlTable& control, const AdjustmentSettings& settings);

}  // namespace r326
