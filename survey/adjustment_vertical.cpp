// Adjuster: the heights. The trigonometric height differences are linear
// in the heights, so one solution is the adjustment; the side shots take
// their station's height plus their one height difference.

#include "survey/network_adjuster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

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
    SideShotHeights(out);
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

}  // namespace r326
