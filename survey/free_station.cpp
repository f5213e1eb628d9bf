// FitFreeStation: the start from a similarity transformation or from the
// direction equations, the Gauss-Newton adjustment of easting, northing and
// orientation, the residuals, the height, and the points left out.

#include "survey/free_station.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/station_coordinates.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Iterations of the adjustment before it gives up; from its start it
// converges in three or four.
constexpr int kMaxIterations = 20;
// The adjustment has converged when a step moves the station less than
// this, m, and turns it less than kConvergedRad.
constexpr double kConvergedMetres = 1e-7;
constexpr double kConvergedRad = 1e-11;
// A 3x3 system whose determinant is below this share of the product of its
// diagonal is singular: the observations do not determine the unknowns.
constexpr double kSingularShare = 1e-10;
// Below this an SD is taken as this: a precision of 0 would weigh
// infinitely (m, and rad for directions).
constexpr double kSmallestSd = 1e-9;
// A part per million of a length, as a share of it.
constexpr double kMetresPerPpm = 1e-6;
// The fit's unknowns: easting, northing and orientation.
constexpr int kUnknowns = 3;
// A fit that puts the station this close to a known point, m, has found
// that point (which satisfies every direction equation), not the station.
constexpr double kShortestSight = 0.01;
// A fit whose position SD is beyond this, m, is as good as undetermined:
// the station is near the circle through the known points.
constexpr double kLargestSd = 1.0;
// Solvable with this many known points with distances, or this many in all.
constexpr std::size_t kNeededWithDistances = 2;
constexpr std::size_t kNeededInAll = 3;

struct Unknowns {
    double easting = 0.0, northing = 0.0;  // relative to the reference point, m
    double orientation = 0.0;              // rad
};

// The inverse of the symmetric 3x3 `n` (by cofactors); false when singular.
bool Invert(const double n[3][3], double inverse[3][3])
{
    const double c00 = n[1][1] * n[2][2] - n[1][2] * n[2][1];
    const double c01 = n[1][2] * n[2][0] - n[1][0] * n[2][2];
    const double c02 = n[1][0] * n[2][1] - n[1][1] * n[2][0];
    const double det = n[0][0] * c00 + n[0][1] * c01 + n[0][2] * c02;
    const double scale = std::fabs(n[0][0] * n[1][1] * n[2][2]);
    if (!(std::fabs(det) > kSingularShare * scale) || !std::isfinite(det)) return false;
    inverse[0][0] = c00 / det;
    inverse[0][1] = (n[0][2] * n[2][1] - n[0][1] * n[2][2]) / det;
    inverse[0][2] = (n[0][1] * n[1][2] - n[0][2] * n[1][1]) / det;
    inverse[1][0] = c01 / det;
    inverse[1][1] = (n[0][0] * n[2][2] - n[0][2] * n[2][0]) / det;
    inverse[1][2] = (n[0][2] * n[1][0] - n[0][0] * n[1][2]) / det;
    inverse[2][0] = c02 / det;
    inverse[2][1] = (n[0][1] * n[2][0] - n[0][0] * n[2][1]) / det;
    inverse[2][2] = (n[0][0] * n[1][1] - n[0][1] * n[1][0]) / det;
    return true;
}

// Adds w * row row^T to `n` and w * row * l to `b`.
void Accumulate(double n[3][3], double b[3], const double row[3], double l, double w)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) n[i][j] += w * row[i] * row[j];
        b[i] += w * row[i] * l;
    }
}

// An angle in radians brought to -pi..pi.
double Wrapped(double rad) { return std::remainder(rad, kTwoPi); }

bool HasDistance(const FreeStationTarget& target) { return std::isfinite(target.distance); }

std::size_t CountUsed(const std::vector<bool>& used, const std::vector<FreeStationTarget>& targets,
                      bool withDistanceOnly)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (used[i] && (!withDistanceOnly || HasDistance(targets[i]))) ++count;
    return count;
}

bool Determined(const std::vector<bool>& used, const std::vector<FreeStationTarget>& targets)
{
    return CountUsed(used, targets, true) >= kNeededWithDistances ||
           CountUsed(used, targets, false) >= kNeededInAll;
}

// The polar observations as local coordinates, orientation 0.
void Local(const FreeStationTarget& target, double& x, double& y)
{
    const double r = target.direction * kRadPerGon;
    x = target.distance * std::sin(r);
    y = target.distance * std::cos(r);
}

// The similarity transformation from the station's polar coordinates to the
// known ones, on the targets with distances: E = E0 + a x + b y,
// N = N0 - b x + a y with a = m cos O, b = m sin O.
bool StartFromDistances(const std::vector<FreeStationTarget>& targets, const std::vector<bool>& used,
                        double refE, double refN, Unknowns& start, double& scale)
{
    double sx = 0, sy = 0, se = 0, sn = 0, count = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!used[i] || !HasDistance(targets[i])) continue;
        double x = 0, y = 0;
        Local(targets[i], x, y);
        sx += x, sy += y, se += targets[i].easting - refE, sn += targets[i].northing - refN;
        ++count;
    }
    if (count < kNeededWithDistances) return false;
    const double mx = sx / count, my = sy / count, me = se / count, mn = sn / count;
    double sa = 0, sb = 0, ss = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!used[i] || !HasDistance(targets[i])) continue;
        double x = 0, y = 0;
        Local(targets[i], x, y);
        x -= mx, y -= my;
        const double e = targets[i].easting - refE - me, n = targets[i].northing - refN - mn;
        sa += x * e + y * n;
        sb += y * e - x * n;
        ss += x * x + y * y;
    }
    if (!(ss > 0.0)) return false;
    const double a = sa / ss, b = sb / ss;
    scale = std::hypot(a, b);
    if (!(scale > 0.0)) return false;
    start.orientation = std::atan2(b, a);
    start.easting = me - a * mx - b * my;
    start.northing = mn + b * mx - a * my;
    return true;
}

// The direction equations (E_i - E0) cos t_i - (N_i - N0) sin t_i = 0 with
// t_i = r_i + O are linear in c = cos O, s = sin O, p = E0 c - N0 s and
// q = E0 s + N0 c: alpha_i c + beta_i s - cos r_i p + sin r_i q = 0. One of
// c and s is held at 1 and the other three solved by least squares.
bool SolveDirectionEquations(const std::vector<FreeStationTarget>& targets,
                             const std::vector<bool>& used, double refE, double refN,
                             bool holdCosine, double v[4])
{
    double n[3][3] = {}, b[3] = {};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!used[i]) continue;
        const double r = targets[i].direction * kRadPerGon;
        const double e = targets[i].easting - refE, nn = targets[i].northing - refN;
        const double alpha = e * std::cos(r) - nn * std::sin(r);
        const double beta = -nn * std::cos(r) - e * std::sin(r);
        const double row[3] = {holdCosine ? beta : alpha, -std::cos(r), std::sin(r)};
        Accumulate(n, b, row, holdCosine ? -alpha : -beta, 1.0);
    }
    double inverse[3][3];
    if (!Invert(n, inverse)) return false;
    double x[3];
    for (int i = 0; i < 3; ++i)
        x[i] = inverse[i][0] * b[0] + inverse[i][1] * b[1] + inverse[i][2] * b[2];
    v[0] = holdCosine ? 1.0 : x[0];
    v[1] = holdCosine ? x[0] : 1.0;
    v[2] = x[1];
    v[3] = x[2];
    return true;
}

bool StartFromDirections(const std::vector<FreeStationTarget>& targets, const std::vector<bool>& used,
                         double refE, double refN, Unknowns& start)
{
    if (CountUsed(used, targets, false) < kNeededInAll) return false;
    double v[4];
    const bool cosine = SolveDirectionEquations(targets, used, refE, refN, true, v);
    if (!cosine || std::fabs(v[1]) > 1.0)
        if (!SolveDirectionEquations(targets, used, refE, refN, false, v) && !cosine) return false;
    const double norm = std::hypot(v[0], v[1]);
    if (!(norm > 0.0)) return false;
    const double c = v[0] / norm, s = v[1] / norm, p = v[2] / norm, q = v[3] / norm;
    start.easting = p * c + q * s;
    start.northing = -p * s + q * c;
    start.orientation = std::atan2(s, c);
    // The equations hold for the opposite bearings too: the orientation is
    // the one that points the directions at the points, not away.
    double agreement = 0.0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!used[i]) continue;
        const double t = std::atan2(targets[i].easting - refE - start.easting,
                                    targets[i].northing - refN - start.northing);
        agreement += std::cos(t - targets[i].direction * kRadPerGon - start.orientation);
    }
    if (agreement < 0.0) start.orientation += kPi;
    return true;
}

// The SDs of a direction (rad) and of a distance (m) over `distance` m.
double DirectionSd(const FreeStationPrecisions& p, double distance)
{
    const double direction = p.sdDirectionMgon / kMgonPerGon * kRadPerGon;
    const double centring = p.sdCentringMm / kMmPerMetre / distance;
    return std::max(kSmallestSd, std::sqrt(direction * direction + 2.0 * centring * centring));
}

double DistanceSd(const FreeStationPrecisions& p, double distance)
{
    const double part = p.sdDistanceMm / kMmPerMetre + p.sdDistancePpm * kMetresPerPpm * distance;
    const double centring = p.sdCentringMm / kMmPerMetre;
    return std::max(kSmallestSd, std::sqrt(part * part + 2.0 * centring * centring));
}

// Gauss-Newton from `x`; the inverse normal matrix in `q`. False when the
// observations do not determine the station, or it does not converge.
bool Adjust(const std::vector<FreeStationTarget>& targets, const std::vector<bool>& used,
            const FreeStationPrecisions& precisions, double refE, double refN, Unknowns& x,
            double q[3][3])
{
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double n[3][3] = {}, b[3] = {};
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!used[i]) continue;
            const FreeStationTarget& target = targets[i];
            const double dE = target.easting - refE - x.easting;
            const double dN = target.northing - refN - x.northing;
            const double d2 = dE * dE + dN * dN;
            const double d = std::sqrt(d2);
            if (!(d > 0.0)) return false;  // a known point on the station gives no direction
            const double sightLength = HasDistance(target) ? target.distance : d;
            const double direction[3] = {-dN / d2, dE / d2, -1.0};
            const double misfit =
                Wrapped(target.direction * kRadPerGon - (std::atan2(dE, dN) - x.orientation));
            const double sdDirection = DirectionSd(precisions, sightLength);
            Accumulate(n, b, direction, misfit, 1.0 / (sdDirection * sdDirection));
            if (!HasDistance(target)) continue;
            const double distance[3] = {-dE / d, -dN / d, 0.0};
            const double sdDistance = DistanceSd(precisions, target.distance);
            Accumulate(n, b, distance, target.distance - d, 1.0 / (sdDistance * sdDistance));
        }
        if (!Invert(n, q)) return false;
        double step[3];
        for (int i = 0; i < 3; ++i) step[i] = q[i][0] * b[0] + q[i][1] * b[1] + q[i][2] * b[2];
        x.easting += step[0];
        x.northing += step[1];
        x.orientation += step[2];
        if (std::hypot(step[0], step[1]) < kConvergedMetres && std::fabs(step[2]) < kConvergedRad)
            return true;
    }
    return false;
}

// The height difference from the station to the target: measured, or
// over the fitted distance `fitted` from its zenith angle; unknown without
// either (or with a zenith that gives none: at 0 or 200 gon).
double Rise(const FreeStationTarget& target, double fitted, double curvatureFactor)
{
    if (std::isfinite(target.rise)) return target.rise;
    if (!(target.zenith > 0.0 && target.zenith < kHalfCircleGon)) return kUnknown;
    const double ground = fitted / target.gridScale;
    return ground / std::tan(target.zenith * kRadPerGon) + target.heights +
           curvatureFactor * CurvatureTerm(ground, 0.0);
}

// The residuals of every target against the station `x`, and its height
// from the used targets.
void Evaluate(const std::vector<FreeStationTarget>& targets, const std::vector<bool>& used,
              double refE, double refN, const Unknowns& x, double curvatureFactor,
              FreeStationFit& fit)
{
    std::vector<double> rises(targets.size(), kUnknown);
    for (std::size_t i = 0; i < targets.size(); ++i)
        rises[i] = Rise(targets[i], std::hypot(targets[i].easting - refE - x.easting,
                                               targets[i].northing - refN - x.northing),
                        curvatureFactor);
    double sumHeights = 0.0, sumSquares = 0.0;
    std::size_t heights = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!used[i] || !std::isfinite(rises[i])) continue;
        const double h = targets[i].height - rises[i];
        sumHeights += h;
        sumSquares += h * h;
        ++heights;
    }
    fit.height = heights > 0 ? sumHeights / static_cast<double>(heights) : kUnknown;
    if (heights >= 2) {
        const double n = static_cast<double>(heights);
        const double variance = std::max(0.0, (sumSquares - n * fit.height * fit.height) / (n - 1.0));
        fit.sdHeight = std::sqrt(variance / n);
    }
    fit.residuals.assign(targets.size(), FreeStationResidual());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const FreeStationTarget& target = targets[i];
        FreeStationResidual& residual = fit.residuals[i];
        residual.used = used[i];
        const double dE = target.easting - refE - x.easting;
        const double dN = target.northing - refN - x.northing;
        const double fitted = std::hypot(dE, dN);
        const double across = Wrapped(target.direction * kRadPerGon + x.orientation -
                                      std::atan2(dE, dN));
        const double length = HasDistance(target) ? target.distance : fitted;
        residual.acrossMm = across * length * kMmPerMetre;
        residual.positionMm = std::fabs(residual.acrossMm);
        if (HasDistance(target)) {
            residual.alongMm = (target.distance - fitted) * kMmPerMetre;
            residual.positionMm = std::hypot(residual.acrossMm, residual.alongMm);
        }
        if (std::isfinite(rises[i]) && std::isfinite(fit.height))
            residual.heightMm = (fit.height + rises[i] - target.height) * kMmPerMetre;
    }
}

constexpr const char* kUndetermined =
    "the known points it observes do not determine it (the station lies on a line with them or "
    "on the circle through them)";

// One fit on the `used` targets; fit.solved false (its reason set) when
// they do not determine the station.
FreeStationFit FitOnce(const std::vector<FreeStationTarget>& targets, const std::vector<bool>& used,
                       const FreeStationPrecisions& precisions, double curvatureFactor)
{
    FreeStationFit fit;
    // Coordinates relative to a known point keep the normal equations free
    // of the large numbers of a national grid.
    double refE = 0.0, refN = 0.0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (used[i]) {
            refE = targets[i].easting;
            refN = targets[i].northing;
            break;
        }
    Unknowns x;
    double scale = kUnknown;
    const bool fromDistances = StartFromDistances(targets, used, refE, refN, x, scale);
    if (fromDistances) fit.scalePpm = (scale - 1.0) / kMetresPerPpm;
    double q[3][3];
    if ((!fromDistances && !StartFromDirections(targets, used, refE, refN, x)) ||
        !Adjust(targets, used, precisions, refE, refN, x, q)) {
        fit.reason = kUndetermined;
        return fit;
    }
    bool onAKnownPoint = false;
    for (std::size_t i = 0; i < targets.size(); ++i)
        onAKnownPoint = onAKnownPoint ||
                        (used[i] && std::hypot(targets[i].easting - refE - x.easting,
                                               targets[i].northing - refN - x.northing) <
                                        kShortestSight);
    if (onAKnownPoint || !(std::sqrt(q[0][0]) <= kLargestSd && std::sqrt(q[1][1]) <= kLargestSd)) {
        fit.reason = kUndetermined;
        return fit;
    }
    fit.solved = true;
    fit.easting = refE + x.easting;
    fit.northing = refN + x.northing;
    fit.orientation = OrientationOnCircle(x.orientation * kGonPerRad);
    fit.sdEasting = std::sqrt(q[0][0]);
    fit.sdNorthing = std::sqrt(q[1][1]);
    fit.sdOrientation = std::sqrt(q[2][2]) * kGonPerRad;
    const std::size_t observations =
        CountUsed(used, targets, false) + CountUsed(used, targets, true);
    fit.redundancy = static_cast<int>(observations) - kUnknowns;
    Evaluate(targets, used, refE, refN, x, curvatureFactor, fit);
    return fit;
}

// How far a target misses: its position or height residual, the larger.
double Miss(const FreeStationResidual& residual)
{
    const double height = std::isfinite(residual.heightMm) ? std::fabs(residual.heightMm) : 0.0;
    return std::max(residual.positionMm, height);
}

// Why too few targets do not determine a station.
std::string TooFewReason(const std::vector<FreeStationTarget>& targets)
{
    std::size_t withDistance = 0;
    for (const FreeStationTarget& target : targets) withDistance += HasDistance(target) ? 1 : 0;
    std::string observed = targets.empty() ? std::string("no known point")
                                           : Counted(targets.size(), "known point");
    if (!targets.empty())
        observed += withDistance == targets.size() ? (targets.size() == 1 ? ", with a distance"
                                                                          : ", all with distances")
                    : withDistance == 0 ? (targets.size() == 1 ? ", without a distance"
                                                               : ", none with a distance")
                                        : ", " + std::to_string(withDistance) + " with a distance";
    return "a free station needs two known points with distances or three in all, and it "
           "observes " + observed;
}

}  // namespace

FreeStationFit FitFreeStation(const std::vector<FreeStationTarget>& targets,
                              const FreeStationPrecisions& precisions, double toleranceMm,
                              double curvatureFactor)
{
    std::vector<bool> used(targets.size(), true);
    if (!Determined(used, targets)) {
        FreeStationFit fit;
        fit.reason = TooFewReason(targets);
        return fit;
    }
    FreeStationFit fit = FitOnce(targets, used, precisions, curvatureFactor);
    std::vector<std::size_t> leftOut;
    while (fit.solved && CountUsed(used, targets, false) >= kNeededInAll) {
        std::size_t worst = targets.size();
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (used[i] && (worst == targets.size() || Miss(fit.residuals[i]) > Miss(fit.residuals[worst])))
                worst = i;
        if (!(Miss(fit.residuals[worst]) > toleranceMm)) break;
        std::vector<bool> trial = used;
        trial[worst] = false;
        if (!Determined(trial, targets)) break;
        FreeStationFit again = FitOnce(targets, trial, precisions, curvatureFactor);
        if (!again.solved) break;
        used = trial;
        fit = again;
        leftOut.push_back(worst);
    }
    fit.leftOut = leftOut;
    return fit;
}

}  // namespace r326
