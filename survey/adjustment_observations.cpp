// Adjuster: which observations can enter their network, their observation
// equations at the current values, and their residuals, redundancy
// numbers, standardized residuals and the network's global test.

#include "survey/network_adjuster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "survey/chi_square.h"

namespace r326 {

namespace {

// `radians` brought onto (-pi, pi].
double Wrapped(double radians) { return std::remainder(radians, kTwoPi); }

}  // namespace

// Judges by the approximate coordinates and the reduced readings, not by the current values in
// easting_, northing_ and height_.
bool Adjuster::Usable(std::size_t index, ObservationKind kind) const
{
    const Observation& observation = set_.Observations()[index];
    if (!approximation_.setups[observation.setup].solved) return false;
    if (observation.point == observation.station) return false;
    if (!InNetwork(observation.point) || !InNetwork(observation.station)) return false;
    const ReducedObservation& reduced = reduced_[index];
    switch (kind) {
    case ObservationKind::Direction: {
        const ApproximatePoint& p = approximation_.points[observation.point];
        const ApproximatePoint& s = approximation_.points[observation.station];
        // Two points at the same coordinates have no bearing between them, and Linearize would
        // divide by a squared distance of zero.
        return std::isfinite(reduced.direction) &&
               (p.easting != s.easting || p.northing != s.northing);
    }
    case ObservationKind::Distance:
        return std::isfinite(reduced.horizontal) && reduced.horizontal > 0.0;
    case ObservationKind::HeightDifference:
        // A reduced height difference can be finite without a measured distance (RiseOf uses it
        // for such pointings), so the slope distance is tested as well.
        return std::isfinite(reduced.heightDifference) && observation.slopeDist > 0.0;
    }
    return false;
}

// Builds one observation equation: `reduced` is observed minus computed at the current values, the
// coefficients are the derivatives of the computed value. A quantity held fixed has column -1 and
// gets no coefficient, so a row between fixed points may come back empty. Units are radians and
// metres.
Adjuster::Row Adjuster::Linearize(std::size_t index, ObservationKind kind) const
{
    const Observation& observation = set_.Observations()[index];
    const ReducedObservation& reduced = reduced_[index];
    const std::uint32_t p = observation.point;
    const std::uint32_t s = observation.station;
    Row row;
    if (kind == ObservationKind::HeightDifference) {
        row.reduced = reduced.heightDifference - (height_[p] - height_[s]);
        const double sdSlope = DistanceSd(observation.slopeDist);
        // The height difference varies with the slope distance by cos z and with the zenith angle
        // by s sin z. For a level sight of 100 m and 1.5 mgon the first part vanishes and the
        // second gives about 2.4 mm.
        row.sd = std::hypot(std::cos(reduced.zenith) * sdSlope,
                            observation.slopeDist * std::sin(reduced.zenith) *
                                settings_.sdZenithMgon * kRadPerMgon);
        if (heightColumn_[p] >= 0) row.coefficients.push_back({heightColumn_[p], 1.0});
        if (heightColumn_[s] >= 0) row.coefficients.push_back({heightColumn_[s], -1.0});
        return row;
    }
    const double de = easting_[p] - easting_[s];
    const double dn = northing_[p] - northing_[s];
    const double d2 = de * de + dn * dn;
    const double d = std::sqrt(d2);
    double ce, cn;  // derivatives by the point's easting and northing
    if (kind == ObservationKind::Direction) {
        const int o = orientationColumn_[observation.setup];
        // Without the wrap, readings on either side of zero would differ by nearly a full circle:
        // 399.999 gon observed against 0.001 computed must give -0.002, not 399.998.
        row.reduced = Wrapped(reduced.direction - (std::atan2(de, dn) - orientation_[observation.setup]));
        // The centring term over the measured distance, or for a pointing
        // without one, over the distance of the current coordinates.
        row.sd = std::sqrt(DirectionVariance(reduced.horizontal > 0.0 ? reduced.horizontal : d));
        // Derivatives of atan2(de, dn). For a point 100 m due north, ce is 0.01 and cn is 0:
        // moving it 1 mm east turns the bearing by 0.00001 rad.
        ce = dn / d2;
        cn = -de / d2;
        if (o >= 0) row.coefficients.push_back({o, -1.0});
    } else {
        row.reduced = reduced.horizontal - d;
        row.sd = std::sqrt(DistanceVariance(reduced.horizontal));
        ce = de / d;
        cn = dn / d;
    }
    // A point owns two adjacent columns, easting first and northing next.
    if (column_[p] >= 0) {
        row.coefficients.push_back({column_[p], ce});
        row.coefficients.push_back({column_[p] + 1, cn});
    }
    // Only coordinate differences enter, so the station's derivatives are the point's with the
    // sign reversed.
    if (column_[s] >= 0) {
        row.coefficients.push_back({column_[s], -ce});
        row.coefficients.push_back({column_[s] + 1, -cn});
    }
    return row;
}

// Needs the inverse in `equations` and the adjusted values already in place, because each row is
// linearized anew. The sums are added to `statistics`, so the caller hands it in zeroed.
void Adjuster::Residuals(const std::vector<char>& excluded, const NormalEquations& equations,
                         ObservationKind first, ObservationKind last, AdjustmentResult& out,
                         NetworkStatistics& statistics) const
{
    const std::size_t count = set_.Observations().size();
    for (std::size_t index = 0; index < count; ++index) {
        for (auto k = static_cast<std::size_t>(first); k <= static_cast<std::size_t>(last); ++k) {
            const auto kind = static_cast<ObservationKind>(k);
            const std::size_t slot = Slot(index, kind);
            ObservationResidual& residual = out.residuals[slot];
            if (!residual.used) continue;
            const Row row = Linearize(index, kind);
            // v = computed - observed at the adjusted values.
            const double v = -row.reduced;
            residual.sd = row.sd;
            if (kind == ObservationKind::Direction) {
                residual.residual = v * kGonPerRadian;
                residual.sd = row.sd * kGonPerRadian;
                residual.adjusted = OnCircleGon(residual.observed + residual.residual);
            } else {
                residual.residual = v;
                residual.adjusted = residual.observed + v;
            }
            // An excluded observation still shows its residual against the adjustment made without
            // it, but adds nothing to the sums and has no standardized residual.
            if (excluded[slot]) {
                residual.redundancy = 0.0;
                residual.w = kNaN;
                continue;
            }
            // Taken from row.sd, which stays in radians or metres like v; residual.sd may already
            // be in gon.
            const double weight = 1.0 / (row.sd * row.sd);
            double propagated = 0.0;  // a Q a^T
            for (const Coefficient& a : row.coefficients)
                for (const Coefficient& b : row.coefficients)
                    propagated += a.value * b.value * equations.Inverse(a.column, b.column);
            // The share of an error that shows up in the residual. With sd 0.002 and a propagated
            // variance of 1e-6 the weight is 250000 and the redundancy 0.75. Rounding can push the
            // value slightly outside 0 to 1, hence the clamp.
            const double redundancy = std::clamp(1.0 - weight * propagated, 0.0, 1.0);
            residual.redundancy = redundancy;
            residual.uncontrolled = redundancy < kUncontrolledRedundancy;
            // The threshold also keeps the division away from a zero redundancy. Uncontrolled
            // observations still count in vtpv and in the number of observations.
            residual.w = residual.uncontrolled ? kNaN : v / (row.sd * std::sqrt(redundancy));
            statistics.vtpv += weight * v * v;
            ++statistics.observations;
            if (residual.uncontrolled) ++statistics.uncontrolled;
        }
    }
    statistics.unknowns = static_cast<std::size_t>(equations.Unknowns());
    // The counts are unsigned, so a plain subtraction would wrap to a huge number when the
    // unknowns outnumber the observations.
    statistics.redundancy = statistics.observations > statistics.unknowns
                                ? statistics.observations - statistics.unknowns
                                : 0;
    statistics.tested = statistics.redundancy > 0;
    if (statistics.tested) {
        const auto r = static_cast<double>(statistics.redundancy);
        // With vtpv 12 and redundancy 8, sigma0 is sqrt(1.5), about 1.22.
        statistics.sigma0 = std::sqrt(statistics.vtpv / r);
        statistics.lower = ChiSquareQuantile(kGlobalTestAlpha / 2.0, r);
        statistics.upper = ChiSquareQuantile(1.0 - kGlobalTestAlpha / 2.0, r);
        // The sum is compared with the quantiles directly because the a-priori sigma0 is 1. A sum
        // that is too small fails too: the stated precisions are then too pessimistic.
        statistics.passed = statistics.vtpv >= statistics.lower && statistics.vtpv <= statistics.upper;
    } else {
        statistics.sigma0 = kNaN;
        statistics.lower = kNaN;
        statistics.upper = kNaN;
    }
}

}  // namespace r326
