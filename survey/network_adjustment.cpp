#include "survey/network_adjustment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/angle_constants.h"
#include "survey/approximate_coordinates.h"
#include "survey/chi_square.h"
#include "survey/error_ellipse.h"
#include "survey/normal_equations.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Metres in a millimetre, and the fraction of a part per million.
constexpr double kMetresPerMm = 0.001;
constexpr double kPerPpm = 1e-6;
// Radians in a milligon.
constexpr double kRadPerMgon = kRadPerGon / 1000.0;
// Gon in a radian.
constexpr double kGonPerRadian = 1.0 / kRadPerGon;
// The iteration stops when no coordinate moves by this much, metres ...
constexpr double kConvergenceMetres = 1e-5;
// ... and no orientation by this much at this distance, metres.
constexpr double kOrientationLever = 1000.0;
// A step that raises the weighted sum of squares by more than this part is
// halved ...
constexpr double kRiseTolerance = 1e-6;
// ... at most this many times.
constexpr int kMaxHalvings = 10;
// Two standardized residuals whose |w| differ by at most this part are the
// same.
constexpr double kSameW = 1e-6;
// The three observations of a point block, one residual slot each.
constexpr std::size_t kKinds = 3;

// `radians` brought onto (-pi, pi].
double Wrapped(double radians) { return std::remainder(radians, kTwoPi); }

double OnCircleGon(double gon)
{
    const double folded = std::fmod(gon, 400.0);
    return folded < 0.0 ? folded + 400.0 : folded;
}

std::size_t Slot(std::size_t observation, ObservationKind kind)
{
    return observation * kKinds + static_cast<std::size_t>(kind);
}

// The inverse of the normal matrix, 0 where an unknown is held fixed.
double Cofactor(const NormalEquations& equations, int a, int b)
{
    return a < 0 || b < 0 ? 0.0 : equations.Inverse(a, b);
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
    // The warnings of the points and setups left out.
    const std::vector<std::string>& Warnings() const { return warnings_; }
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
    // The points and setups of `out` at the approximate values, without
    // SDs: what a network that cannot be adjusted gives.
    // The points, setups and residual slots of `out` before an adjustment.
    void Prepare(AdjustmentResult& out) const;
    // Leaves out the points and setups of the free columns; false when
    // none of them is a point or setup.
    bool LeaveOut(const std::vector<int>& free);
    // Numbers the horizontal unknowns (points, then orientations) from the
    // approximation and starts the values there; their count.
    int NumberUnknowns();
    // Gauss-Newton on the slots `rows` until the corrections vanish; false
    // with out.failure (and free_ when the factor fails) when they do not.
    bool Iterate(const std::vector<std::size_t>& rows, int unknowns, AdjustmentResult& out);
    // The adjusted coordinates, orientations and their SDs into `out`.
    void StoreHorizontal(AdjustmentResult& out) const;
    bool AdjustHorizontal(const std::vector<char>& excluded, AdjustmentResult& out);
    void AdjustVertical(const std::vector<char>& excluded, AdjustmentResult& out);
    void Residuals(const std::vector<char>& excluded, const NormalEquations& equations,
                   ObservationKind first, ObservationKind last, AdjustmentResult& out,
                   NetworkStatistics& statistics) const;
    void SideShots(const NormalEquations* horizontal, AdjustmentResult& out) const;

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
    // The horizontal values of the last converged adjustment.
    bool converged_ = false;
    std::vector<double> solvedEasting_, solvedNorthing_, solvedOrientation_;
};

double Adjuster::WeightedSquares(const std::vector<std::size_t>& rows) const
{
    double sum = 0.0;
    for (std::size_t slot : rows) {
        const Row row = Linearize(slot / kKinds, static_cast<ObservationKind>(slot % kKinds));
        sum += (row.reduced / row.sd) * (row.reduced / row.sd);
    }
    return sum;
}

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
    return "the setup of '" + set_.Name(first.station) + "' (line " + std::to_string(first.line) + ")";
}

void Adjuster::Approximate(AdjustmentResult& out) const
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        const ApproximatePoint& point = approximation_.points[i];
        AdjustedPoint& adjusted = out.points[i];
        if (point.role == PointRole::Unsolved) continue;
        adjusted.easting = point.easting;
        adjusted.northing = point.northing;
        adjusted.height = point.height;
        adjusted.hasHeight = std::isfinite(point.height);
    }
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i)
        out.setups[i].orientation = OnCircleGon(approximation_.setups[i].orientation * kGonPerRadian);
}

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
        return std::isfinite(reduced.direction) &&
               (p.easting != s.easting || p.northing != s.northing);
    }
    case ObservationKind::Distance:
        return std::isfinite(reduced.horizontal) && reduced.horizontal > 0.0;
    case ObservationKind::HeightDifference:
        return std::isfinite(reduced.heightDifference) && observation.slopeDist > 0.0;
    }
    return false;
}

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
        row.reduced = Wrapped(reduced.direction - (std::atan2(de, dn) - orientation_[observation.setup]));
        // The centring term over the measured distance, or for a pointing
        // without one, over the distance of the current coordinates.
        row.sd = std::sqrt(DirectionVariance(reduced.horizontal > 0.0 ? reduced.horizontal : d));
        ce = dn / d2;
        cn = -de / d2;
        if (o >= 0) row.coefficients.push_back({o, -1.0});
    } else {
        row.reduced = reduced.horizontal - d;
        row.sd = std::sqrt(DistanceVariance(reduced.horizontal));
        ce = de / d;
        cn = dn / d;
    }
    if (column_[p] >= 0) {
        row.coefficients.push_back({column_[p], ce});
        row.coefficients.push_back({column_[p] + 1, cn});
    }
    if (column_[s] >= 0) {
        row.coefficients.push_back({column_[s], -ce});
        row.coefficients.push_back({column_[s] + 1, -cn});
    }
    return row;
}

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
            if (excluded[slot]) {
                residual.redundancy = 0.0;
                residual.w = kNaN;
                continue;
            }
            const double weight = 1.0 / (row.sd * row.sd);
            double propagated = 0.0;  // a Q a^T
            for (const Coefficient& a : row.coefficients)
                for (const Coefficient& b : row.coefficients)
                    propagated += a.value * b.value * equations.Inverse(a.column, b.column);
            const double redundancy = std::clamp(1.0 - weight * propagated, 0.0, 1.0);
            residual.redundancy = redundancy;
            residual.uncontrolled = redundancy < kUncontrolledRedundancy;
            residual.w = residual.uncontrolled ? kNaN : v / (row.sd * std::sqrt(redundancy));
            statistics.vtpv += weight * v * v;
            ++statistics.observations;
            if (residual.uncontrolled) ++statistics.uncontrolled;
        }
    }
    statistics.unknowns = static_cast<std::size_t>(equations.Unknowns());
    statistics.redundancy = statistics.observations > statistics.unknowns
                                ? statistics.observations - statistics.unknowns
                                : 0;
    statistics.tested = statistics.redundancy > 0;
    if (statistics.tested) {
        const auto r = static_cast<double>(statistics.redundancy);
        statistics.sigma0 = std::sqrt(statistics.vtpv / r);
        statistics.lower = ChiSquareQuantile(kGlobalTestAlpha / 2.0, r);
        statistics.upper = ChiSquareQuantile(1.0 - kGlobalTestAlpha / 2.0, r);
        statistics.passed = statistics.vtpv >= statistics.lower && statistics.vtpv <= statistics.upper;
    } else {
        statistics.sigma0 = kNaN;
        statistics.lower = kNaN;
        statistics.upper = kNaN;
    }
}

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

bool Adjuster::Iterate(const std::vector<std::size_t>& rows, int unknowns, AdjustmentResult& out)
{
    StartValues();
    horizontal_.reset();
    bool converged = unknowns == 0;
    double squares = WeightedSquares(rows);
    double largest = 0.0;
    std::size_t unknown = 0;
    for (int iteration = 1; !converged && iteration <= settings_.maxIterations; ++iteration) {
        auto next = std::make_unique<NormalEquations>(unknowns);
        NormalEquations& equations = *next;
        for (std::size_t slot : rows) {
            const Row row = Linearize(slot / kKinds, static_cast<ObservationKind>(slot % kKinds));
            if (!row.coefficients.empty())
                equations.Add(row.coefficients, row.reduced, 1.0 / (row.sd * row.sd));
        }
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
        for (int halving = 0; halving < kMaxHalvings && !(after <= squares * (1.0 + kRiseTolerance));
             ++halving) {
            Apply(dx, -scale / 2.0, unknown);
            scale /= 2.0;
            after = WeightedSquares(rows);
        }
        largest = scale * full;
        squares = after;
        out.iterations = iteration;
        horizontal_ = std::move(next);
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
    converged_ = true;
    solvedEasting_ = easting_;
    solvedNorthing_ = northing_;
    solvedOrientation_ = orientation_;
    if (unknowns > 0) horizontal_->ComputeInverse();

    out.horizontal = NetworkStatistics();
    if (unknowns > 0) {
        Residuals(excluded, *horizontal_, ObservationKind::Direction, ObservationKind::Distance, out,
                  out.horizontal);
    } else {
        // Nothing to adjust: every residual is a check of fixed values.
        NormalEquations none(1);
        none.Add({{0, 1.0}}, 0.0, 1.0);
        none.Factor();
        none.ComputeInverse();
        Residuals(excluded, none, ObservationKind::Direction, ObservationKind::Distance, out,
                  out.horizontal);
        out.horizontal.unknowns = 0;
        out.horizontal.redundancy = out.horizontal.observations;
    }

    StoreHorizontal(out);
    return true;
}

void Adjuster::StoreHorizontal(AdjustmentResult& out) const
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        AdjustedPoint& point = out.points[i];
        if (point.role != PointRole::Network && point.role != PointRole::Fixed) continue;
        point.easting = easting_[i];
        point.northing = northing_[i];
        if (column_[i] >= 0) {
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
        if (orientationColumn_[i] >= 0)
            setup.sdOrientation =
                std::sqrt(horizontal_->Inverse(orientationColumn_[i], orientationColumn_[i])) * kGonPerRadian;
    }
    SideShots(horizontal_.get(), out);
}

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
        point.easting = easting_[s] + d * std::sin(t);
        point.northing = northing_[s] + d * std::cos(t);
        // J = [1 0 d cos t; 0 1 -d sin t] on (E_s, N_s, O), plus the
        // direction's and the distance's own variances.
        const int e = column_[s];
        const int n = e < 0 ? -1 : e + 1;
        const int o = orientationColumn_[observation.setup];
        double see = 0.0, snn = 0.0, sen = 0.0;
        if (horizontal != nullptr) {
            const double je = d * std::cos(t), jn = -d * std::sin(t);
            const NormalEquations& q = *horizontal;
            see = Cofactor(q, e, e) + 2.0 * je * Cofactor(q, e, o) + je * je * Cofactor(q, o, o);
            snn = Cofactor(q, n, n) + 2.0 * jn * Cofactor(q, n, o) + jn * jn * Cofactor(q, o, o);
            sen = Cofactor(q, e, n) + je * Cofactor(q, n, o) + jn * Cofactor(q, e, o) +
                  je * jn * Cofactor(q, o, o);
        }
        const double varDirection = DirectionVariance(d);
        const double varDistance = DistanceVariance(d);
        const double ct = std::cos(t), st = std::sin(t);
        see += varDirection * d * d * ct * ct + varDistance * st * st;
        snn += varDirection * d * d * st * st + varDistance * ct * ct;
        sen += -varDirection * d * d * st * ct + varDistance * st * ct;
        point.sdEasting = std::sqrt(see);
        point.sdNorthing = std::sqrt(snn);
        point.ellipse = EllipseOf(see, snn, sen);
    }
}

void Adjuster::AdjustVertical(const std::vector<char>& excluded, AdjustmentResult& out)
{
    const std::vector<Observation>& observations = set_.Observations();
    const std::size_t names = set_.Names();
    heightColumn_.assign(names, -1);
    // A network point takes part when some vertical observation reaches it.
    std::vector<char> reached(names, 0);
    std::vector<std::size_t> rows;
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
    for (std::size_t i = 0; i < names; ++i) {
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
    // Side shots: the station's height plus the one height difference.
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

void Adjuster::Prepare(AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    out.points.assign(set_.Names(), AdjustedPoint());
    for (std::uint32_t i = 0; i < set_.Names(); ++i) {
        out.points[i].name = set_.Name(i);
        out.points[i].role = approximation_.points[i].role;
        out.points[i].station = approximation_.points[i].station;
    }
    out.setups.assign(approximation_.setups.size(), AdjustedSetup());
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i) {
        const ApproximateSetup& setup = approximation_.setups[i];
        AdjustedSetup& adjusted = out.setups[i];
        const Observation& first = observations[setup.begin];
        adjusted.station = set_.Name(first.station);
        adjusted.firstLine = first.line;
        adjusted.fixedOrientation = setup.fixedOrientation;
        adjusted.solved = setup.solved;
    }
    out.residuals.assign(observations.size() * kKinds, ObservationResidual());
    out.unsolvedObservations = 0;
    for (std::size_t index = 0; index < observations.size(); ++index) {
        if (!approximation_.setups[observations[index].setup].solved) ++out.unsolvedObservations;
        const ReducedObservation& reduced = reduced_[index];
        const double observed[kKinds] = {reduced.direction * kGonPerRadian, reduced.horizontal,
                                         reduced.heightDifference};
        for (std::size_t k = 0; k < kKinds; ++k) {
            const auto kind = static_cast<ObservationKind>(k);
            ObservationResidual& residual = out.residuals[Slot(index, kind)];
            residual.observation = static_cast<std::uint32_t>(index);
            residual.kind = kind;
            residual.observed = observed[k];
            residual.adjusted = observed[k];
            residual.used = Usable(index, kind);
            residual.w = kNaN;
            residual.flagged = false;
            residual.uncontrolled = !residual.used;
        }
    }
}

bool Adjuster::LeaveOut(const std::vector<int>& free)
{
    const std::size_t names = set_.Names();
    // `free` is ascending and not empty.
    std::vector<char> freeColumn(static_cast<std::size_t>(free.back()) + 1, 0);
    for (int c : free) freeColumn[static_cast<std::size_t>(c)] = 1;
    auto isFree = [&freeColumn](int c) {
        return c >= 0 && static_cast<std::size_t>(c) < freeColumn.size() &&
               freeColumn[static_cast<std::size_t>(c)] != 0;
    };
    const std::vector<Observation>& observations = set_.Observations();
    bool any = false;
    for (std::size_t i = 0; i < names; ++i) {
        if (column_[i] < 0 || !(isFree(column_[i]) || isFree(column_[i] + 1))) continue;
        approximation_.points[i].role = PointRole::Unsolved;
        warnings_.push_back("point '" + set_.Name(static_cast<std::uint32_t>(i)) +
                            "' is not determined by the network: it is left without coordinates");
        any = true;
    }
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i) {
        ApproximateSetup& setup = approximation_.setups[i];
        if (!setup.solved) continue;
        const Observation& first = observations[setup.begin];
        const bool standsFree = approximation_.points[first.station].role == PointRole::Unsolved;
        if (!standsFree && !isFree(orientationColumn_[i])) continue;
        setup.solved = false;
        if (!standsFree)
            warnings_.push_back("the setup of '" + set_.Name(first.station) + "' (line " +
                                std::to_string(first.line) +
                                ") is not oriented by the network: its point blocks are left out");
        any = true;
    }
    // A side shot whose setups are all left out has nothing to come from.
    std::vector<char> sighted(names, 0);
    for (const Observation& observation : observations)
        if (approximation_.setups[observation.setup].solved) sighted[observation.point] = 1;
    for (std::size_t i = 0; i < names; ++i)
        if (approximation_.points[i].role == PointRole::SideShot && !sighted[i])
            approximation_.points[i].role = PointRole::Unsolved;
    return any;
}

AdjustmentDatum Adjuster::Datum(const AdjustmentResult& out) const
{
    AdjustmentDatum datum;
    datum.local = approximation_.localGrid;
    if (datum.local) return datum;
    std::vector<char> used(set_.Names(), 0);
    const std::vector<Observation>& observations = set_.Observations();
    for (const ApproximateSetup& setup : approximation_.setups)
        if (setup.solved) used[observations[setup.begin].station] = 1;
    for (const ObservationResidual& residual : out.residuals)
        if (residual.used) used[observations[residual.observation].point] = 1;
    for (std::uint32_t i = 0; i < set_.Names(); ++i) {
        const ApproximatePoint& point = approximation_.points[i];
        if (point.role != PointRole::Fixed || !used[i]) continue;
        (point.givenStation ? datum.stations : datum.control).push_back(set_.Name(i));
    }
    return datum;
}

bool Adjuster::Run(const std::vector<char>& excluded, AdjustmentResult& out)
{
    for (;;) {
        Prepare(out);
        if (AdjustHorizontal(excluded, out)) break;
        // Only the first run leaves points out: data snooping's runs keep
        // the network of the first.
        if (converged_ || free_.empty() || !LeaveOut(free_)) return false;
        out.failure.reset();
    }
    vertical_.reset();
    AdjustVertical(excluded, out);
    return true;
}

std::vector<InseparableObservation> Adjuster::Inseparable(std::size_t flagged,
                                                          const AdjustmentResult& current,
                                                          const std::vector<char>& excluded) const
{
    std::vector<InseparableObservation> found;
    const bool height = current.residuals[flagged].kind == ObservationKind::HeightDifference;
    const NormalEquations* equations = height ? vertical_.get() : horizontal_.get();
    if (equations == nullptr) return found;
    const ObservationResidual& worst = current.residuals[flagged];
    const Row row = Linearize(flagged / kKinds, worst.kind);
    // z = N^-1 a_i: the cofactor of residuals i and j is then -a_j z, the
    // one of i with itself sd_i^2 r_i.
    const Eigen::VectorXd z = equations->SolveFor(row.coefficients);
    const double selfCofactor = row.sd * row.sd * worst.redundancy;
    for (std::size_t slot = 0; slot < current.residuals.size(); ++slot) {
        const ObservationResidual& other = current.residuals[slot];
        if (slot == flagged || !other.used || excluded[slot] || other.uncontrolled) continue;
        if ((other.kind == ObservationKind::HeightDifference) != height) continue;
        const Row j = Linearize(slot / kKinds, other.kind);
        double cofactor = 0.0;
        for (const Coefficient& c : j.coefficients) cofactor -= c.value * z[c.column];
        const double correlation =
            cofactor / std::sqrt(selfCofactor * j.sd * j.sd * other.redundancy);
        const bool sameW = std::fabs(std::fabs(other.w) - std::fabs(worst.w)) <=
                           kSameW * std::fabs(worst.w);
        if (std::fabs(correlation) >= kInseparableCorrelation || sameW)
            found.push_back({slot, correlation, other.w});
    }
    return found;
}

// The largest shift of a point between two adjustments, horizontal or in
// height.
void LargestShift(const AdjustmentResult& from, const AdjustmentResult& to, bool heights,
                  FlaggedObservation& flagged)
{
    flagged.largestShift = 0.0;
    for (std::size_t i = 0; i < from.points.size() && i < to.points.size(); ++i) {
        const AdjustedPoint& a = from.points[i];
        const AdjustedPoint& b = to.points[i];
        if (a.role == PointRole::Unsolved || a.role == PointRole::Fixed) continue;
        double shift = 0.0;
        if (heights) {
            if (!a.hasHeight || !b.hasHeight) continue;
            shift = std::fabs(a.height - b.height);
        } else {
            shift = std::hypot(a.easting - b.easting, a.northing - b.northing);
        }
        if (shift > flagged.largestShift) {
            flagged.largestShift = shift;
            flagged.shiftedPoint = a.name;
        }
    }
}

// The slot of the largest |w| above the threshold, or `none`.
std::size_t WorstResidual(const AdjustmentResult& result, const std::vector<char>& excluded,
                          std::size_t none)
{
    std::size_t worst = none;
    double largest = kSnoopingThreshold;
    for (std::size_t slot = 0; slot < result.residuals.size(); ++slot) {
        const ObservationResidual& residual = result.residuals[slot];
        if (!residual.used || excluded[slot] || residual.uncontrolled) continue;
        if (std::fabs(residual.w) > largest) {
            largest = std::fabs(residual.w);
            worst = slot;
        }
    }
    return worst;
}

// Scales the SDs and ellipses of `result` by each network's sigma0; a
// network without redundancy keeps its a-priori ones, with a warning.
void ScaleBySigma0(AdjustmentResult& result)
{
    const NetworkStatistics& h = result.horizontal;
    const NetworkStatistics& v = result.vertical;
    result.horizontalScaled = h.tested && std::isfinite(h.sigma0);
    result.verticalScaled = v.tested && std::isfinite(v.sigma0);
    const double sh = result.horizontalScaled ? h.sigma0 : 1.0;
    const double sv = result.verticalScaled ? v.sigma0 : 1.0;
    for (AdjustedPoint& point : result.points) {
        point.sdEasting *= sh;
        point.sdNorthing *= sh;
        point.ellipse.semiMajor *= sh;
        point.ellipse.semiMinor *= sh;
        point.sdHeight *= sv;
    }
    for (AdjustedSetup& setup : result.setups) setup.sdOrientation *= sh;
    if (!result.horizontalScaled)
        result.warnings.push_back("the horizontal network has no redundancy: its SDs stay a-priori");
    if (!result.verticalScaled && v.observations > 0)
        result.warnings.push_back("the heights have no redundancy: their SDs stay a-priori");
}

}  // namespace

const char* ObservationKindName(ObservationKind kind)
{
    switch (kind) {
    case ObservationKind::Direction: return "direction";
    case ObservationKind::Distance: return "distance";
    case ObservationKind::HeightDifference: return "height difference";
    }
    return "";
}

AdjustmentResult AdjustNetwork(const ObservationSet& set, const StationTable& stations,
                               const ControlTable& control, const AdjustmentSettings& settings)
{
    AdjustmentResult result;
    if (set.Observations().empty()) {
        result.failure = Failure{ErrorKind::Data, "there are no observations to adjust"};
        return result;
    }
    Approximation approximation = ApproximateValues(set, stations, control, settings);
    result.warnings = approximation.warnings;
    Adjuster adjuster(set, std::move(approximation), settings);
    std::vector<char> excluded(set.Observations().size() * kKinds, 0);
    const bool solved = adjuster.Run(excluded, result);
    result.warnings.insert(result.warnings.end(), adjuster.Warnings().begin(),
                           adjuster.Warnings().end());
    result.datum = adjuster.Datum(result);
    if (!solved) {
        adjuster.Approximate(result);
        return result;
    }

    // Data snooping: the worst observation out, adjust again, until none
    // is above the threshold. `current` is the adjustment the next flag
    // is taken from: the result itself first, then each run without.
    const AdjustmentResult* current = &result;
    AdjustmentResult without;
    while (result.flagged.size() < kMaxFlagged) {
        const std::size_t worst = WorstResidual(*current, excluded, excluded.size());
        if (worst == excluded.size()) break;
        FlaggedObservation flagged;
        flagged.residual = worst;
        flagged.w = current->residuals[worst].w;
        flagged.inseparable = adjuster.Inseparable(worst, *current, excluded);
        const bool height = current->residuals[worst].kind == ObservationKind::HeightDifference;
        result.residuals[worst].flagged = true;
        excluded[worst] = 1;
        if (!adjuster.Run(excluded, without)) {
            flagged.without.tested = false;
            result.flagged.push_back(flagged);
            break;
        }
        flagged.without = height ? without.vertical : without.horizontal;
        LargestShift(result, without, height, flagged);
        result.flagged.push_back(flagged);
        current = &without;
    }
    for (std::string& warning : without.warnings)
        if (std::find(result.warnings.begin(), result.warnings.end(), warning) == result.warnings.end())
            result.warnings.push_back(warning);
    if (settings.aPosteriori) ScaleBySigma0(result);
    return result;
}

}  // namespace r326
