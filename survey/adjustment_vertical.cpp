// Adjuster: the heights. The trigonometric height differences are linear
// in the heights, so one solution is the adjustment; the side shots take
// their station's height plus their one height difference, and points
// that only pointings without a distance reach take theirs from the
// zenith angles over the adjusted horizontal distance.

#include "survey/network_adjuster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/survey_geometry.h"

namespace r326 {

int Adjuster::NumberHeights(const std::vector<char>& excluded, const AdjustmentResult& out,
                            std::vector<std::size_t>& rows)
{
    const std::vector<Observation>& observations = set_.Observations();
    const std::size_t names = set_.Names();
    heightColumn_.assign(names, -1);
    // A network point takes part when some vertical observation reaches it.
    std::vector<char> reached(names, 0);
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const std::size_t slot = Slot(index, ObservationKind::HeightDifference);
        if (!out.residuals[slot].used || excluded[slot]) continue;
        rows.push_back(slot);
        reached[observations[index].point] = 1;
        reached[observations[index].station] = 1;
    }
    int unknowns = 0;
    for (std::size_t i = 0; i < names; ++i)
        if (approximation_.points[i].role == PointRole::Network && reached[i])
            heightColumn_[i] = unknowns++;
    return unknowns;
}

void Adjuster::AdjustVertical(const std::vector<char>& excluded, AdjustmentResult& out)
{
    const std::size_t names = set_.Names();
    std::vector<std::size_t> rows;
    const int unknowns = NumberHeights(excluded, out, rows);

    heightVariance_.assign(names, 0.0);
    out.vertical = NetworkStatistics();
    vertical_ = std::make_unique<NormalEquations>(std::max(unknowns, 1));
    NormalEquations& equations = *vertical_;
    if (unknowns == 0) equations.Add({{0, 1.0}}, 0.0, 1.0);
    for (std::size_t slot : rows) {
        const Row row = Linearize(slot / kKinds, ObservationKind::HeightDifference);
        if (!row.coefficients.empty())
            equations.Add(row.coefficients, row.reduced, 1.0 / (row.sd * row.sd));
    }
    if (!equations.Factor()) {
        out.warnings.push_back("the heights cannot be adjusted: some height is tied to no "
                               "control by trigonometric height differences");
        for (std::size_t slot : rows) out.residuals[slot].used = false;
        for (AdjustedPoint& point : out.points) point.hasHeight = false;
        vertical_.reset();
        return;
    }
    // The height differences are linear: one solution is the adjustment.
    if (unknowns > 0) {
        const Eigen::VectorXd dx = equations.Solve();
        for (std::size_t i = 0; i < names; ++i)
            if (heightColumn_[i] >= 0) height_[i] += dx[heightColumn_[i]];
    }
    equations.ComputeInverse();
    Residuals(excluded, equations, ObservationKind::HeightDifference,
              ObservationKind::HeightDifference, out, out.vertical);
    if (unknowns == 0) {
        out.vertical.unknowns = 0;
        out.vertical.redundancy = out.vertical.observations;
    }
    StoreHeights(equations, out);
    // A height from zenith angles may give a side shot's station its
    // height, and that side shot a height in turn.
    do {
        SideShotHeights(out);
    } while (ZenithHeights(out));
}

void Adjuster::StoreHeights(const NormalEquations& equations, AdjustmentResult& out)
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        AdjustedPoint& point = out.points[i];
        if (point.role == PointRole::Fixed) {
            point.height = height_[i];
            point.hasHeight = true;
        } else if (heightColumn_[i] >= 0) {
            point.height = height_[i];
            heightVariance_[i] = equations.Inverse(heightColumn_[i], heightColumn_[i]);
            point.sdHeight = std::sqrt(heightVariance_[i]);
            point.hasHeight = true;
        }
    }
}

void Adjuster::SideShotHeights(AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const Observation& observation = observations[index];
        AdjustedPoint& point = out.points[observation.point];
        if (point.role != PointRole::SideShot || observation.point == observation.station) continue;
        if (!approximation_.setups[observation.setup].solved) continue;
        const AdjustedPoint& station = out.points[observation.station];
        const ReducedObservation& reduced = reduced_[index];
        if (!station.hasHeight || !std::isfinite(reduced.heightDifference)) continue;
        const Row row = Linearize(index, ObservationKind::HeightDifference);
        point.height = station.height + reduced.heightDifference;
        point.sdHeight = std::sqrt(heightVariance_[observation.station] + row.sd * row.sd);
        point.hasHeight = true;
    }
}

bool Adjuster::ZenithHeights(AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    struct Sum {
        double weighted = 0.0, weights = 0.0;
    };
    std::vector<Sum> sums(set_.Names());
    auto located = [&out](std::uint32_t name) {
        const PointRole role = out.points[name].role;
        return role == PointRole::Network || role == PointRole::Fixed;
    };
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const Observation& observation = observations[index];
        const std::uint32_t p = observation.point, s = observation.station;
        if (observation.slopeDist > 0.0 || p == s || !approximation_.setups[observation.setup].solved)
            continue;
        if (!located(p) || !located(s) || out.points[p].hasHeight == out.points[s].hasHeight) continue;
        const ReducedObservation& reduced = reduced_[index];
        const double sine = std::sin(reduced.zenith);
        if (!std::isfinite(reduced.zenith) || !(sine > kSmallestZenithSine)) continue;
        const AdjustedPoint& from = out.points[s];
        const AdjustedPoint& to = out.points[p];
        const double d = std::hypot(to.easting - from.easting, to.northing - from.northing);
        if (!(d > 0.0)) continue;
        // The height difference over the adjusted distance; its variance
        // from the zenith angle's SD and the known end's height.
        double rise = d * std::cos(reduced.zenith) / sine + reduced.heightDifference;
        if (settings_.curvature) rise += (1.0 - settings_.refraction) * CurvatureTerm(d, 0.0);
        const double sdRise = d * settings_.sdZenithMgon * kRadPerMgon / (sine * sine);
        const bool upward = from.hasHeight;  // the point's height from the station's
        const std::uint32_t known = upward ? s : p, unknown = upward ? p : s;
        const double sdKnown = out.points[known].sdHeight;  // a-priori, 0 when fixed
        const double variance = sdRise * sdRise + sdKnown * sdKnown;
        const double height = out.points[known].height + (upward ? rise : -rise);
        const double weight = 1.0 / variance;
        sums[unknown].weighted += weight * height;
        sums[unknown].weights += weight;
    }
    bool any = false;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        if (!(sums[i].weights > 0.0)) continue;
        AdjustedPoint& point = out.points[i];
        point.height = sums[i].weighted / sums[i].weights;
        point.sdHeight = std::sqrt(1.0 / sums[i].weights);
        point.hasHeight = true;
        any = true;
    }
    return any;
}

}  // namespace r326
