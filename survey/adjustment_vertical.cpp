// Adjuster: the heights. The trigonometric height differences are linear
// in the heights, so one solution is the adjustment; the side shots take
// their station's height plus their one height difference, and points
// the vertical network leaves without one take theirs along their
// pointings: pointings without a distance by the zenith angle over the
// adjusted horizontal distance.

#include "survey/network_adjuster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"

namespace r326 {

// Collects the slots of the height differences that take part into `rows`, which must come in
// empty, and returns the number of unknown heights. Fixed points keep column -1, as do network
// points that no remaining row reaches.
int Adjuster::NumberHeights(const std::vector<char>& excluded, AdjustmentResult& out,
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
    // Must run before the numbering: it clears `reached` for heights without a datum, which would
    // otherwise get columns and make the normal equations singular.
    LeaveOutFloatingHeights(rows, reached, out);
    int unknowns = 0;
    // Columns run without gaps in name order. If names 0 to 3 are fixed, reached, unreached and
    // reached, the columns are -1, 0, -1, 1 and the result is 2.
    for (std::size_t i = 0; i < names; ++i)
        if (approximation_.points[i].role == PointRole::Network && reached[i])
            heightColumn_[i] = unknowns++;
    return unknowns;
}

namespace {

// A zenith angle whose sine is below this (within some 0.6 gon of the
// zenith or nadir) gives no height over a distance.
constexpr double kSmallestZenithSine = 0.01;

// The root of `i` in the union-find forest `parent`, halving the path.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t i)
{
    // Each step hangs a node on its grandparent, so later searches over the same chain are
    // shorter. A root is its own parent.
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

// Groups the points joined by height differences and drops each group without a fixed point. Such
// differences settle heights only up to a common constant, so the group could not be solved.
// `rows` and `reached` are both cut down to what remains.
void Adjuster::LeaveOutFloatingHeights(std::vector<std::size_t>& rows, std::vector<char>& reached,
                                       AdjustmentResult& out)
{
    const std::vector<Observation>& observations = set_.Observations();
    const std::size_t names = set_.Names();
    std::vector<std::size_t> parent(names);
    for (std::size_t i = 0; i < names; ++i) parent[i] = i;
    for (std::size_t slot : rows) {
        const Observation& observation = observations[slot / kKinds];
        parent[Root(parent, observation.point)] = Root(parent, observation.station);
    }
    std::vector<char> anchored(names, 0);
    // The mark sits on the group's root, so it can only be set once all unions are done; a later
    // union could change the root.
    for (std::size_t i = 0; i < names; ++i)
        if (reached[i] && approximation_.points[i].role == PointRole::Fixed) anchored[Root(parent, i)] = 1;
    // Each group without a fixed height: one warning, its first point named.
    std::vector<std::size_t> members(names, 0);
    std::vector<std::size_t> first(names, names);
    for (std::size_t i = 0; i < names; ++i) {
        const std::size_t root = Root(parent, i);
        if (!reached[i] || anchored[root]) continue;
        // Names are visited in ascending order, so the first member met has the lowest index. A
        // group of four is reported as its first point and 3 more.
        if (members[root]++ == 0) first[root] = i;
        reached[i] = 0;
    }
    for (std::size_t root = 0; root < names; ++root) {
        if (members[root] == 0) continue;
        const std::string name = set_.Name(static_cast<std::uint32_t>(first[root]));
        out.warnings.push_back("points '" + name + "' and " + std::to_string(members[root] - 1) +
                               " more are joined by height differences to no known height: "
                               "their heights are left out of the vertical network");
    }
    std::vector<std::size_t> kept;
    for (std::size_t slot : rows) {
        // Testing one end is enough: a row joins both ends into one group, and a group is kept or
        // cleared as a whole.
        if (reached[observations[slot / kKinds].point]) {
            kept.push_back(slot);
        } else {
            // Residuals skips slots that are not used, so the dropped rows stay out of the
            // vertical statistics.
            out.residuals[slot].used = false;
        }
    }
    rows.swap(kept);
}

// Solves the network heights first, then spreads heights outward to side shots and to points the
// network left out. If factoring fails, no point keeps a height and vertical_ is left null.
void Adjuster::AdjustVertical(const std::vector<char>& excluded, AdjustmentResult& out)
{
    const std::size_t names = set_.Names();
    std::vector<std::size_t> rows;
    const int unknowns = NumberHeights(excluded, out, rows);

    heightVariance_.assign(names, 0.0);
    out.vertical = NetworkStatistics();
    // With no unknown height, one dummy unknown with a single unit-weight equation keeps the
    // matrix regular, so height differences between fixed points still pass through Residuals.
    // None of their rows refers to the dummy column.
    vertical_ = std::make_unique<NormalEquations>(std::max(unknowns, 1));
    NormalEquations& equations = *vertical_;
    if (unknowns == 0) equations.Add({{0, 1.0}}, 0.0, 1.0);
    for (std::size_t slot : rows) {
        const Row row = Linearize(slot / kKinds, ObservationKind::HeightDifference);
        // A row between two fixed heights has nothing to solve for; its misclosure is still picked
        // up by Residuals.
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
        // The solution is a correction to the heights the rows were linearized at, so it is added
        // to height_ and does not replace it.
        const Eigen::VectorXd dx = equations.Solve();
        for (std::size_t i = 0; i < names; ++i)
            if (heightColumn_[i] >= 0) height_[i] += dx[heightColumn_[i]];
    }
    // Residuals and StoreHeights both read the inverse, and Residuals also needs height_ already
    // corrected.
    equations.ComputeInverse();
    Residuals(excluded, equations, ObservationKind::HeightDifference,
              ObservationKind::HeightDifference, out, out.vertical);
    if (unknowns == 0) {
        out.vertical.unknowns = 0;
        out.vertical.redundancy = out.vertical.observations;
    }
    StoreHeights(equations, out);
    // A height carried to a station may give its side shots theirs, and
    // further points theirs in turn.
    do {
        SideShotHeights(out);
    } while (CarryHeights(excluded, out));
}

// Points that are neither fixed nor numbered are left untouched here; the loop after this call may
// still give them a height.
void Adjuster::StoreHeights(const NormalEquations& equations, AdjustmentResult& out)
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        AdjustedPoint& point = out.points[i];
        if (point.role == PointRole::Fixed) {
            point.height = height_[i];
            point.hasHeight = true;
        } else if (heightColumn_[i] >= 0) {
            point.height = height_[i];
            // The weights are 1 / sd^2, so the diagonal of the inverse is directly the a-priori
            // variance in square metres.
            heightVariance_[i] = equations.Inverse(heightColumn_[i], heightColumn_[i]);
            point.sdHeight = std::sqrt(heightVariance_[i]);
            point.hasHeight = true;
        }
    }
}

// Takes each side shot's height from its station alone; with a single observation there is nothing
// to adjust. Repeated passes are harmless, as they set the same height again.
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
        // A station without a height is passed over for now; a later pass can serve its side shots
        // once CarryHeights has reached it.
        if (!station.hasHeight || !std::isfinite(reduced.heightDifference)) continue;
        // Only the SD of this row is used, and that depends on the measured values, not on
        // height_.
        const Row row = Linearize(index, ObservationKind::HeightDifference);
        point.height = station.height + reduced.heightDifference;
        point.sdHeight = std::sqrt(heightVariance_[observation.station] + row.sd * row.sd);
        point.hasHeight = true;
    }
}

// Carries heights one step, from points that have one to neighbours that do not, as a weighted
// mean over the pointings between them. The results are written only after the loop over the
// observations, so a height found in this pass is not passed on until the next. Returns whether
// any height was added.
bool Adjuster::CarryHeights(const std::vector<char>& excluded, AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    struct Sum {
        double weighted = 0.0, weights = 0.0;
    };
    std::vector<Sum> sums(set_.Names());
    // Side shots are left to SideShotHeights, and unsolved points have no coordinates to take a
    // distance from.
    auto located = [&out](std::uint32_t name) {
        const PointRole role = out.points[name].role;
        return role == PointRole::Network || role == PointRole::Fixed;
    };
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const Observation& observation = observations[index];
        const std::uint32_t p = observation.point, s = observation.station;
        if (p == s || !approximation_.setups[observation.setup].solved) continue;
        if (excluded[Slot(index, ObservationKind::HeightDifference)]) continue;
        // Exactly one end must have a height: with none there is nothing to carry, with both there
        // is nothing to find.
        if (!located(p) || !located(s) || out.points[p].hasHeight == out.points[s].hasHeight) continue;
        double rise = 0.0, sdRise = 0.0;
        if (!RiseOf(index, out, rise, sdRise)) continue;
        const bool upward = out.points[s].hasHeight;  // the point's height from the station's
        const std::uint32_t known = upward ? s : p, unknown = upward ? p : s;
        const double sdKnown = out.points[known].sdHeight;  // a-priori, 0 when fixed
        const double weight = 1.0 / (sdRise * sdRise + sdKnown * sdKnown);
        // The rise runs from station to point, so it is subtracted when the station is the
        // unknown: a point at 50 m and a rise of 2 m put the station at 48 m.
        sums[unknown].weighted += weight * (out.points[known].height + (upward ? rise : -rise));
        sums[unknown].weights += weight;
    }
    bool any = false;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // A zero sum means that no pointing reached this point in this pass; dividing by it would
        // give NaN.
        if (!(sums[i].weights > 0.0)) continue;
        AdjustedPoint& point = out.points[i];
        // Heights 10.000 with sd 0.002 and 10.006 with sd 0.004 weigh 4 to 1 and give 10.0012 with
        // sd about 0.0018.
        point.height = sums[i].weighted / sums[i].weights;
        point.sdHeight = std::sqrt(1.0 / sums[i].weights);
        point.hasHeight = true;
        any = true;
    }
    return any;
}

// Gives the height of the point above the station and its SD, or returns false when the pointing
// cannot supply one. A measured distance is preferred; otherwise the adjusted coordinates of both
// ends supply it, so they must be stored in `out` beforehand.
bool Adjuster::RiseOf(std::size_t index, const AdjustmentResult& out, double& rise,
                      double& sd) const
{
    const Observation& observation = set_.Observations()[index];
    const ReducedObservation& reduced = reduced_[index];
    if (observation.slopeDist > 0.0) {
        if (!std::isfinite(reduced.heightDifference)) return false;
        rise = reduced.heightDifference;
        sd = Linearize(index, ObservationKind::HeightDifference).sd;
        return true;
    }
    const double sine = std::sin(reduced.zenith);
    // Written as a negated comparison so that a NaN sine is refused along with small and negative
    // ones.
    if (!std::isfinite(reduced.zenith) || !(sine > kSmallestZenithSine)) return false;
    const AdjustedPoint& from = out.points[observation.station];
    const AdjustedPoint& to = out.points[observation.point];
    // The zenith angle was read over the ground: the grid distance over
    // the station's factor.
    double d = std::hypot(to.easting - from.easting, to.northing - from.northing);
    // A grid distance of 99.96 m with a factor of 0.9996 is 100 m on the ground.
    if (observation.station < settings_.stationGridFactors.size() &&
        std::isfinite(settings_.stationGridFactors[observation.station]))
        d /= settings_.stationGridFactors[observation.station];
    // Coinciding coordinates leave no distance to carry the angle over; NaN is refused as well.
    if (!(d > 0.0)) return false;
    // At 100 m and a zenith angle of 95 gon the first term is about 7.87 m.
    rise = d * std::cos(reduced.zenith) / sine + reduced.heightDifference;
    if (settings_.curvature) rise += (1.0 - settings_.refraction) * CurvatureTerm(d, 0.0);
    // The derivative of cot z is -1 / sin^2 z, so the same angular error costs more height as the
    // sight steepens. At 100 m, near the horizon, 1.5 mgon gives about 2.4 mm.
    sd = d * settings_.sdZenithMgon * kRadPerMgon / (sine * sine);
    return true;
}

}  // namespace r326
