// Adjuster: the horizontal network. Its unknowns numbered, Gauss-Newton
// with step control until the corrections vanish, then its residuals and
// the adjusted coordinates, orientations and SDs, and the side shots
// computed from their adjusted stations.

#include "survey/network_adjuster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "survey/error_ellipse.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The iteration stops when no coordinate moves by this much, metres ...
constexpr double kConvergenceMetres = 1e-5;
// ... and no orientation by this much at this distance, metres.
constexpr double kOrientationLever = 1000.0;
// A step that raises the weighted sum of squares by more than this part is
// halved ...
constexpr double kRiseTolerance = 1e-6;
// ... at most this many times. A rise below this weighted sum of squares
// is rounding, not overshoot: without it an exact fit (no redundancy, or
// observations without error) would halve its steps forever.
constexpr int kMaxHalvings = 10;
constexpr double kRoundingSquares = 1e-12;

// The inverse of the normal matrix, 0 where an unknown is held fixed.
double Cofactor(const NormalEquations& equations, int a, int b)
{
    return a < 0 || b < 0 ? 0.0 : equations.Inverse(a, b);
}

}  // namespace

// Loads the approximate values and gives each unknown its column in the normal equations, points
// first and then setups. Two network points and one setup to orient take columns 0-1, 2-3 and 4,
// which makes 5 unknowns. Column -1 means held fixed or not part of the network, and the other
// methods test for it before they index.
int Adjuster::NumberUnknowns()
{
    const std::size_t names = set_.Names();
    easting_.assign(names, 0.0);
    northing_.assign(names, 0.0);
    height_.assign(names, 0.0);
    column_.assign(names, -1);
    int unknowns = 0;
    for (std::size_t i = 0; i < names; ++i) {
        const ApproximatePoint& point = approximation_.points[i];
        easting_[i] = point.easting;
        northing_[i] = point.northing;
        // A point located by directions alone has no approximate height.
        height_[i] = std::isfinite(point.height) ? point.height : 0.0;
        if (point.role == PointRole::Network) {
            // The easting's column is stored and the northing is always the next one; Apply,
            // LeaveOut and StoreHorizontal rely on this pair.
            column_[i] = unknowns;
            unknowns += 2;
        }
    }
    const std::size_t setups = approximation_.setups.size();
    orientation_.assign(setups, 0.0);
    orientationColumn_.assign(setups, -1);
    for (std::size_t i = 0; i < setups; ++i) {
        const ApproximateSetup& setup = approximation_.setups[i];
        orientation_[i] = setup.orientation;
        if (setup.solved && !setup.fixedOrientation) orientationColumn_[i] = unknowns++;
    }

    return unknowns;
}

// After a first success, a further run starts from the last solution, which is closer than the
// approximate values and saves iterations.
void Adjuster::StartValues()
{
    if (converged_) {
        easting_ = solvedEasting_;
        northing_ = solvedNorthing_;
        orientation_ = solvedOrientation_;
        return;
    }
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        easting_[i] = approximation_.points[i].easting;
        northing_[i] = approximation_.points[i].northing;
    }
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i)
        orientation_[i] = approximation_.setups[i].orientation;
}

// The sum of (misclosure / SD)^2 at the current coordinates, which Iterate compares before and
// after a step. It linearizes each row anew, so it follows whatever Apply has just changed.
double Adjuster::WeightedSquares(const std::vector<std::size_t>& rows) const
{
    double sum = 0.0;
    for (std::size_t slot : rows) {
        const Row row = Linearize(slot / kKinds, static_cast<ObservationKind>(slot % kKinds));
        sum += (row.reduced / row.sd) * (row.reduced / row.sd);
    }
    return sum;
}

// Adds `scale` times the corrections to the unknowns and returns the largest movement in metres. A
// negative scale takes part of a step back. `unknown` receives the index of the largest one, with
// the setups numbered after the points: with 20 names, 23 is setup 3.
double Adjuster::Apply(const Eigen::VectorXd& dx, double scale, std::size_t& unknown)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        if (column_[i] < 0) continue;
        const double de = scale * dx[column_[i]], dn = scale * dx[column_[i] + 1];
        easting_[i] += de;
        northing_[i] += dn;
        if (std::max(std::fabs(de), std::fabs(dn)) > largest) {
            largest = std::max(std::fabs(de), std::fabs(dn));
            unknown = i;
        }
    }
    for (std::size_t i = 0; i < orientation_.size(); ++i) {
        if (orientationColumn_[i] < 0) continue;
        const double d = scale * dx[orientationColumn_[i]];
        orientation_[i] += d;
        // The lever turns an angle into a movement in metres, so one limit serves both: 1e-5 m at
        // 1000 m is 1e-8 radians.
        if (std::fabs(d) * kOrientationLever > largest) {
            largest = std::fabs(d) * kOrientationLever;
            unknown = set_.Names() + i;
        }
    }
    return largest;
}

std::string Adjuster::UnknownName(std::size_t unknown) const
{
    if (unknown < set_.Names()) return "point '" + set_.Name(static_cast<std::uint32_t>(unknown)) + "'";
    const Observation& first = set_.Observations()[approximation_.setups[unknown - set_.Names()].begin];
    return "the setup of '" + set_.Name(first.station) + "' (" + LineName(first.line) + ")";
}

// Runs the Gauss-Newton steps over `rows` and returns false with out.failure set when the network
// is undetermined or does not converge. On success horizontal_ holds the factored equations of the
// last iteration, or null when there are no unknowns.
bool Adjuster::Iterate(const std::vector<std::size_t>& rows, int unknowns, AdjustmentResult& out)
{
    StartValues();
    horizontal_.reset();
    free_.clear();  // a failure to converge leaves nothing free to take out
    bool converged = unknowns == 0;
    double squares = WeightedSquares(rows);
    double largest = 0.0;
    std::size_t unknown = 0;
    for (int iteration = 1; !converged && iteration <= settings_.maxIterations; ++iteration) {
        auto next = std::make_unique<NormalEquations>(unknowns);
        NormalEquations& equations = *next;
        for (std::size_t slot : rows) {
            const Row row = Linearize(slot / kKinds, static_cast<ObservationKind>(slot % kKinds));
            // A row between fixed values has no coefficients and cannot move an unknown, but it
            // still counts in WeightedSquares.
            if (!row.coefficients.empty())
                equations.Add(row.coefficients, row.reduced, 1.0 / (row.sd * row.sd));
        }
        // The undetermined columns are kept in free_, the kind of list LeaveOut takes.
        if (!equations.Factor()) {
            free_ = equations.Undetermined();
            out.failure = Failure{ErrorKind::Data,
                                  "the horizontal network is not determined: a station or point "
                                  "lacks the directions or distances that fix it, or a setup "
                                  "the direction that orients it"};
            return false;
        }
        const Eigen::VectorXd dx = equations.Solve();
        // Step control: a step that makes the fit worse is halved until it
        // does not (far from the solution the linearisation overshoots).
        double scale = 1.0;
        const double full = Apply(dx, scale, unknown);
        double after = WeightedSquares(rows);
        // Written as a negated <= so that a NaN sum also counts as worse and halves the step.
        for (int halving = 0; halving < kMaxHalvings && !(after <= squares * (1.0 + kRiseTolerance) + kRoundingSquares);
             ++halving) {
            // The step is already applied, so half of it is taken back: from 1 to 0.5, then by
            // -0.25 to 0.25. Ten halvings leave 1/1024 of the full step.
            Apply(dx, -scale / 2.0, unknown);
            scale /= 2.0;
            after = WeightedSquares(rows);
        }
        largest = scale * full;
        squares = after;
        out.iterations = iteration;
        horizontal_ = std::move(next);
        // A halved step can be small merely because it was cut, so convergence needs a full step
        // below the limit.
        converged = scale == 1.0 && largest < kConvergenceMetres;
    }
    if (!converged) {
        out.failure = Failure{ErrorKind::Data,
                              "the horizontal adjustment does not converge in " +
                                  Counted(static_cast<std::size_t>(settings_.maxIterations), "iteration") +
                                  ": its largest correction is at " + UnknownName(unknown)};
        return false;
    }
    return true;
}

// Adjusts directions and distances together, leaving out the slots marked in `excluded`, and
// stores the results in `out`. It needs the slots set up by Prepare; on failure it returns before
// any coordinates are stored.
bool Adjuster::AdjustHorizontal(const std::vector<char>& excluded, AdjustmentResult& out)
{
    const std::vector<Observation>& observations = set_.Observations();
    const int unknowns = NumberUnknowns();
    std::vector<std::size_t> rows;  // the slots of the horizontal network
    for (std::size_t index = 0; index < observations.size(); ++index) {
        for (ObservationKind kind : {ObservationKind::Direction, ObservationKind::Distance}) {
            const std::size_t slot = Slot(index, kind);
            if (!out.residuals[slot].used || excluded[slot]) continue;
            rows.push_back(slot);
        }
    }
    if (!Iterate(rows, unknowns, out)) return false;
    // Kept for StartValues, so that a later run with other exclusions can start from here.
    converged_ = true;
    solvedEasting_ = easting_;
    solvedNorthing_ = northing_;
    solvedOrientation_ = orientation_;
    // Residuals and StoreHorizontal read elements of the inverse, so it has to be computed before
    // either is called.
    if (unknowns > 0) horizontal_->ComputeInverse();

    out.horizontal = NetworkStatistics();
    if (unknowns > 0) {
        Residuals(excluded, *horizontal_, ObservationKind::Direction, ObservationKind::Distance, out,
                  out.horizontal);
    } else {
        // Nothing to adjust: every residual is a check of fixed values.
        NormalEquations none(1);
        // Residuals takes normal equations in any case, so one dummy unknown with unit weight
        // gives it a system that can be factored.
        none.Add({{0, 1.0}}, 0.0, 1.0);
        none.Factor();
        none.ComputeInverse();
        Residuals(excluded, none, ObservationKind::Direction, ObservationKind::Distance, out,
                  out.horizontal);
        out.horizontal.unknowns = 0;
        // The dummy unknown must not show in the statistics: 12 observations with nothing to solve
        // have redundancy 12.
        out.horizontal.redundancy = out.horizontal.observations;
    }

    StoreHorizontal(out);
    return true;
}

// Writes the adjusted coordinates, orientations and their SDs, then has the side shots computed
// from them. The roles and solved flags are those Prepare copied into `out`.
void Adjuster::StoreHorizontal(AdjustmentResult& out) const
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        AdjustedPoint& point = out.points[i];
        if (point.role != PointRole::Network && point.role != PointRole::Fixed) continue;
        point.easting = easting_[i];
        point.northing = northing_[i];
        if (column_[i] >= 0) {
            // The rows are weighted with 1/SD^2, so the inverse is used directly as variances and
            // covariance, for a unit-weight SD of 1. No a posteriori factor is applied here.
            const double qee = horizontal_->Inverse(column_[i], column_[i]);
            const double qnn = horizontal_->Inverse(column_[i] + 1, column_[i] + 1);
            const double qen = horizontal_->Inverse(column_[i], column_[i] + 1);
            point.sdEasting = std::sqrt(qee);
            point.sdNorthing = std::sqrt(qnn);
            point.ellipse = EllipseOf(qee, qnn, qen);
        }
    }
    for (std::size_t i = 0; i < out.setups.size(); ++i) {
        AdjustedSetup& setup = out.setups[i];
        if (!setup.solved) continue;
        setup.orientation = OnCircleGon(orientation_[i] * kGonPerRadian);
        // A fixed orientation has no column, so no SD is set for it.
        if (orientationColumn_[i] >= 0)
            setup.sdOrientation =
                std::sqrt(horizontal_->Inverse(orientationColumn_[i], orientationColumn_[i])) * kGonPerRadian;
    }
    SideShots(horizontal_.get(), out);
}

// Computes each side shot by polar from its station's coordinates and the setup's orientation, and
// propagates their covariance into its SDs and ellipse. With `horizontal` null, only the
// observation's own variances count. A point sighted from several solved setups keeps the values
// of the last observation.
void Adjuster::SideShots(const NormalEquations* horizontal, AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const Observation& observation = observations[index];
        const std::uint32_t p = observation.point;
        if (approximation_.points[p].role != PointRole::SideShot) continue;
        if (!approximation_.setups[observation.setup].solved || p == observation.station) continue;
        const ReducedObservation& reduced = reduced_[index];
        const std::uint32_t s = observation.station;
        const double t = reduced.direction + orientation_[observation.setup];
        const double d = reduced.horizontal;
        AdjustedPoint& point = out.points[p];
        // The bearing t runs clockwise from north, so sine goes with easting: 100 m at 100 gon
        // adds 100 m to the easting and nothing to the northing.
        point.easting = easting_[s] + d * std::sin(t);
        point.northing = northing_[s] + d * std::cos(t);
        // J = [1 0 d cos t; 0 1 -d sin t] on (E_s, N_s, O), plus the
        // direction's and the distance's own variances.
        const int e = column_[s];
        // For a fixed station both columns must be -1; e + 1 would give 0, the column of another
        // unknown.
        const int n = e < 0 ? -1 : e + 1;
        const int o = orientationColumn_[observation.setup];
        double see = 0.0, snn = 0.0, sen = 0.0;
        if (horizontal != nullptr) {
            const double je = d * std::cos(t), jn = -d * std::sin(t);
            const NormalEquations& q = *horizontal;
            // Station and orientation come out of the same adjustment and are correlated, hence
            // the mixed terms. Cofactor gives 0 where one of them is fixed.
            see = Cofactor(q, e, e) + 2.0 * je * Cofactor(q, e, o) + je * je * Cofactor(q, o, o);
            snn = Cofactor(q, n, n) + 2.0 * jn * Cofactor(q, n, o) + jn * jn * Cofactor(q, o, o);
            sen = Cofactor(q, e, n) + je * Cofactor(q, n, o) + jn * Cofactor(q, e, o) +
                  je * jn * Cofactor(q, o, o);
        }
        const double varDirection = DirectionVariance(d);
        const double varDistance = DistanceVariance(d);
        const double ct = std::cos(t), st = std::sin(t);
        // The direction acts across the line of sight and the distance along it. At a bearing of
        // 100 gon, a distance SD of 2 mm goes wholly into the easting, while a direction SD of
        // 1e-5 radians over 100 m puts 1 mm into the northing.
        see += varDirection * d * d * ct * ct + varDistance * st * st;
        snn += varDirection * d * d * st * st + varDistance * ct * ct;
        sen += -varDirection * d * d * st * ct + varDistance * st * ct;
        point.sdEasting = std::sqrt(see);
        point.sdNorthing = std::sqrt(snn);
        point.ellipse = EllipseOf(see, snn, sen);
    }
}

}  // namespace r326
