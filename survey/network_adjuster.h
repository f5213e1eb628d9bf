#pragma once
// The adjustment's own: the Adjuster, which adjusts one set of observations
// on one approximation, and the units and residual slots its parts share.
// Only the files of AdjustNetwork include it:
// - adjustment_datum.cpp: the points, setups and residual slots before a
//   run, the points and setups the network leaves free, the fixed points;
// - adjustment_observations.cpp: which observations enter a network, their
//   observation equations and their residuals and statistics;
// - adjustment_horizontal.cpp: the horizontal network, Gauss-Newton with
//   step control, its adjusted values and the side shots;
// - adjustment_vertical.cpp: the heights, less the groups tied to no known
//   height, and the heights carried along pointings afterwards;
// - network_adjustment.cpp: a run of both networks, data snooping and
//   AdjustNetwork.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/angle_constants.h"
#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/approximate_coordinates.h"
#include "survey/normal_equations.h"

namespace r326 {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Metres in a millimetre, and the fraction of a part per million.
inline constexpr double kMetresPerMm = 0.001;
inline constexpr double kPerPpm = 1e-6;
// Radians in a milligon.
inline constexpr double kRadPerMgon = kRadPerGon / 1000.0;
// Gon in a radian.
inline constexpr double kGonPerRadian = 1.0 / kRadPerGon;
// The three observations of a point block, one residual slot each.
inline constexpr std::size_t kKinds = 3;

// `gon` brought onto [0, 400).
inline double OnCircleGon(double gon)
{
    const double folded = std::fmod(gon, 400.0);
    return folded < 0.0 ? folded + 400.0 : folded;
}

// The residual slot of the observation of `kind` in point block `observation`.
inline std::size_t Slot(std::size_t observation, ObservationKind kind)
{
    return observation * kKinds + static_cast<std::size_t>(kind);
}

// The adjustment of one set of observations on one approximation.
class Adjuster {
public:
    Adjuster(const ObservationSet& set, Approximation approximation,
             const AdjustmentSettings& settings)
        : set_(set), approximation_(std::move(approximation)), settings_(settings)
    {
        const std::vector<Observation>& observations = set.Observations();
        reduced_.reserve(observations.size());
        for (const Observation& observation : observations)
            reduced_.push_back(Reduce(observation, settings));
    }

    // Adjusts both networks without the `excluded` slots; fills `out`'s
    // points, setups, residuals and statistics. In the first run, points
    // and setups the horizontal network leaves free are left out (with a
    // warning each) and the rest adjusted. False with out.failure set when
    // the horizontal network cannot be solved.
    bool Run(const std::vector<char>& excluded, AdjustmentResult& out);
    // The fixed points the network uses, after a Run.
    AdjustmentDatum Datum(const AdjustmentResult& out) const;
    // The observations whose standardized residuals the one in `flagged`
    // cannot be told apart from, in the last Run (which gave `current`).
    std::vector<InseparableObservation> Inseparable(std::size_t flagged,
                                                    const AdjustmentResult& current,
                                                    const std::vector<char>& excluded) const;
    // The warnings of the setups left out, and the points.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    const std::vector<UndeterminedPoint>& Undetermined() const { return undetermined_; }
    // The points and setups of `out` (after a Run) at the approximate
    // values, without SDs: what a network that cannot be adjusted gives.
    void Approximate(AdjustmentResult& out) const;

private:
    struct Row {
        std::vector<Coefficient> coefficients;
        double reduced = 0.0;  // observed - computed
        double sd = 0.0;
    };

    bool InNetwork(std::uint32_t name) const
    {
        const PointRole role = approximation_.points[name].role;
        return role == PointRole::Fixed || role == PointRole::Network;
    }
    // Whether the slot's observation can enter its network at all.
    bool Usable(std::size_t index, ObservationKind kind) const;
    // The instrument's SD of a distance of `length` metres (A + B D), metres.
    double DistanceSd(double length) const
    {
        return settings_.sdDistanceMm * kMetresPerMm + settings_.sdDistancePpm * kPerPpm * length;
    }
    // The variance of a horizontal distance with the centring of both
    // ends, m^2; of a direction over `horizontal` metres, rad^2.
    double DistanceVariance(double horizontal) const
    {
        const double centring = settings_.sdCenteringMm * kMetresPerMm;
        return DistanceSd(horizontal) * DistanceSd(horizontal) + 2.0 * centring * centring;
    }
    double DirectionVariance(double horizontal) const
    {
        const double sd = settings_.sdDirectionMgon * kRadPerMgon;
        const double centring = settings_.sdCenteringMm * kMetresPerMm / horizontal;
        return sd * sd + 2.0 * centring * centring;
    }
    Row Linearize(std::size_t index, ObservationKind kind) const;
    // The weighted sum of squared misclosures of `rows` at the current values.
    double WeightedSquares(const std::vector<std::size_t>& rows) const;
    // Starts the horizontal values from the approximation, or, once an
    // adjustment has converged, from its solution (data snooping's runs).
    void StartValues();
    // Adds `scale` times the step `dx` to the current values; the largest
    // correction (an orientation counted at kOrientationLever) and the
    // unknown it belongs to (`unknown`: a name index, or Names() + setup).
    double Apply(const Eigen::VectorXd& dx, double scale, std::size_t& unknown);
    // "point 'X'" or "the setup of 'S' (line N)".
    std::string UnknownName(std::size_t unknown) const;
    // The points, setups and residual slots of `out` before an adjustment.
    void Prepare(AdjustmentResult& out) const;
    // Leaves out the points and setups of the free columns; false when
    // none of them is a point or setup.
    bool LeaveOut(const std::vector<int>& free);
    // Per name, the line of the first point block of a solved setup that
    // observes it or stands on it; 0 when none does.
    std::vector<long> FirstLines() const;
    // Numbers the horizontal unknowns (points, then orientations) from the
    // approximation and starts the values there; their count.
    int NumberUnknowns();
    // Gauss-Newton on the slots `rows` until the corrections vanish; false
    // with out.failure (and free_ when the factor fails) when they do not.
    bool Iterate(const std::vector<std::size_t>& rows, int unknowns, AdjustmentResult& out);
    // The adjusted coordinates, orientations and their SDs into `out`.
    void StoreHorizontal(AdjustmentResult& out) const;
    bool AdjustHorizontal(const std::vector<char>& excluded, AdjustmentResult& out);
    // Numbers the heights of the network points that the vertical
    // observations outside `excluded` reach and tie to a fixed height,
    // those observations' slots into `rows`; their count.
    int NumberHeights(const std::vector<char>& excluded, AdjustmentResult& out,
                      std::vector<std::size_t>& rows);
    // Takes the points of `rows` that no height difference ties to a fixed
    // height, however indirectly, out of `reached`, and their rows out of
    // `rows` (no longer used), with a warning per such group: their
    // heights would leave the vertical network undetermined.
    void LeaveOutFloatingHeights(std::vector<std::size_t>& rows, std::vector<char>& reached,
                                 AdjustmentResult& out);
    // Adjusts the heights without the `excluded` slots; when they cannot be
    // adjusted, a warning, and `out` keeps no heights.
    void AdjustVertical(const std::vector<char>& excluded, AdjustmentResult& out);
    // The adjusted heights and their SDs into `out`.
    void StoreHeights(const NormalEquations& equations, AdjustmentResult& out);
    // A side shot's height: its station's plus its one height difference.
    void SideShotHeights(AdjustmentResult& out) const;
    // Heights carried along pointings outside `excluded` to the located
    // points (and free stations) the vertical network left without one:
    // the weighted mean over their pointings to or from points with
    // heights, of the measured height difference or, for a pointing
    // without a distance, the zenith angle's over the adjusted horizontal
    // distance; SD from theirs and the known heights'. True when a height
    // was added (a second pass may then reach more).
    bool CarryHeights(const std::vector<char>& excluded, AdjustmentResult& out) const;
    // The height difference of point block `index`, station to point, and
    // its SD; false when it has none (a zenith angle too steep or flat).
    bool RiseOf(std::size_t index, const AdjustmentResult& out, double& rise, double& sd) const;
    void Residuals(const std::vector<char>& excluded, const NormalEquations& equations,
                   ObservationKind first, ObservationKind last, AdjustmentResult& out,
                   NetworkStatistics& statistics) const;
    void SideShots(const NormalEquations* horizontal, AdjustmentResult& out) const;

    // "line 168", or as settings_.lineName names it.
    std::string LineName(long line) const
    {
        return settings_.lineName ? settings_.lineName(line) : "line " + std::to_string(line);
    }

    const ObservationSet& set_;
    Approximation approximation_;  // less what the network leaves free (LeaveOut)
    const AdjustmentSettings& settings_;
    std::vector<ReducedObservation> reduced_;
    // The current values of the iteration.
    std::vector<double> easting_, northing_, height_;
    std::vector<double> orientation_;  // radians, per setup
    std::vector<int> column_;          // per name: easting column (northing next), -1 fixed
    std::vector<int> heightColumn_;    // per name, -1 fixed or undetermined
    std::vector<int> orientationColumn_;  // per setup, -1 fixed
    std::vector<double> heightVariance_;  // per name, after the vertical adjustment
    // The normal equations of the last Run's networks.
    std::unique_ptr<NormalEquations> horizontal_, vertical_;
    // The columns the last failed factor left free.
    std::vector<int> free_;
    std::vector<std::string> warnings_;
    std::vector<UndeterminedPoint> undetermined_;
    // The horizontal values of the last converged adjustment.
    bool converged_ = false;
    std::vector<double> solvedEasting_, solvedNorthing_, solvedOrientation_;
};

}  // namespace r326
