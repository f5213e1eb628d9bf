#include "survey/similarity_fit.h"

#include <cmath>
#include <limits>
#include <string>

#include <Eigen/Dense>

#include "geometry/angle_constants.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Parts per million in a scale factor's difference from 1.
constexpr double kPpm = 1e6;
// Common points whose RMS distance from their centroid in the job is below
// this (m) coincide: they fix no rotation.
constexpr double kCoincidentSpread = 0.001;
// The rigid fit's Gauss–Newton ends when the rotation moves by less than
// this (radians: 1e-9 mgon) or after kMaxIterations steps.
constexpr double kRotationConverged = 1e-14;
constexpr int kMaxIterations = 10;

// The points about their centroids, in both systems: the equations stay
// well conditioned with grid coordinates of millions of metres.
struct Centred {
    double easting = 0.0, northing = 0.0;            // the job's centroid
    double knownEasting = 0.0, knownNorthing = 0.0;  // the known one
    Eigen::VectorXd x, y;    // job, about its centroid
    Eigen::VectorXd kx, ky;  // known, about theirs
};

Centred CentredOf(const std::vector<FitPoint>& points)
{
    const auto n = static_cast<Eigen::Index>(points.size());
    Centred c;
    c.x.resize(n), c.y.resize(n), c.kx.resize(n), c.ky.resize(n);
    for (const FitPoint& p : points) {
        c.easting += p.easting / static_cast<double>(n);
        c.northing += p.northing / static_cast<double>(n);
        c.knownEasting += p.knownEasting / static_cast<double>(n);
        c.knownNorthing += p.knownNorthing / static_cast<double>(n);
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        const FitPoint& p = points[static_cast<std::size_t>(i)];
        c.x(i) = p.easting - c.easting;
        c.y(i) = p.northing - c.northing;
        c.kx(i) = p.knownEasting - c.knownEasting;
        c.ky(i) = p.knownNorthing - c.knownNorthing;
    }
    return c;
}

// What a least-squares solve gives: the unknowns, their cofactors, the
// residuals (fitted minus known, easting rows then northing rows) and the
// SD of unit weight (NaN without redundancy).
struct Solved {
    Eigen::VectorXd unknowns;
    Eigen::MatrixXd cofactors;
    Eigen::VectorXd residuals;
    double s0 = 0.0;
};

Solved Solve(const Eigen::MatrixXd& design, const Eigen::VectorXd& observed)
{
    Solved solved;
    const Eigen::MatrixXd normal = design.transpose() * design;
    const Eigen::LDLT<Eigen::MatrixXd> factor(normal);
    solved.unknowns = factor.solve(design.transpose() * observed);
    solved.cofactors = factor.solve(Eigen::MatrixXd::Identity(normal.rows(), normal.cols()));
    solved.residuals = design * solved.unknowns - observed;
    const Eigen::Index redundancy = design.rows() - design.cols();
    solved.s0 = redundancy > 0
                    ? std::sqrt(solved.residuals.squaredNorm() / static_cast<double>(redundancy))
                    : std::numeric_limits<double>::quiet_NaN();
    return solved;
}

// The SD of the function with gradient `jacobian` of the unknowns.
double SdOf(const Solved& solved, const Eigen::VectorXd& jacobian)
{
    return solved.s0 * std::sqrt(jacobian.dot(solved.cofactors * jacobian));
}

// Rows 2i (easting) and 2i+1 (northing) of point i; unknowns a = s·cos r,
// b = s·sin r and the centred shifts cE, cN.
void FitSimilarityPart(const Centred& c, SimilarityFit& fit, Eigen::VectorXd& residuals)
{
    const Eigen::Index n = c.x.size();
    Eigen::MatrixXd design = Eigen::MatrixXd::Zero(2 * n, 4);
    Eigen::VectorXd observed(2 * n);
    for (Eigen::Index i = 0; i < n; ++i) {
        design.row(2 * i) << c.x(i), c.y(i), 1.0, 0.0;
        design.row(2 * i + 1) << c.y(i), -c.x(i), 0.0, 1.0;
        observed(2 * i) = c.kx(i);
        observed(2 * i + 1) = c.ky(i);
    }
    const Solved solved = Solve(design, observed);
    const double a = solved.unknowns(0), b = solved.unknowns(1);
    const double s = std::hypot(a, b);
    fit.scalePpm = (s - 1.0) * kPpm;
    fit.rotation = std::atan2(b, a);
    fit.shiftEasting = c.knownEasting + solved.unknowns(2) - a * c.easting - b * c.northing;
    fit.shiftNorthing = c.knownNorthing + solved.unknowns(3) + b * c.easting - a * c.northing;
    Eigen::Vector4d rotation(-b / (s * s), a / (s * s), 0.0, 0.0);
    Eigen::Vector4d scale(a / s, b / s, 0.0, 0.0);
    Eigen::Vector4d shiftEasting(-c.easting, -c.northing, 1.0, 0.0);
    Eigen::Vector4d shiftNorthing(-c.northing, c.easting, 0.0, 1.0);
    fit.sdRotation = SdOf(solved, rotation);
    fit.sdScalePpm = SdOf(solved, scale) * kPpm;
    fit.sdShiftEasting = SdOf(solved, shiftEasting);
    fit.sdShiftNorthing = SdOf(solved, shiftNorthing);
    residuals = solved.residuals;
}

// Unknowns: the rotation r (radians) and the centred shifts cE, cN, by
// Gauss–Newton from the similarity's rotation `start`.
void FitRigidPart(const Centred& c, double start, SimilarityFit& fit, Eigen::VectorXd& residuals)
{
    const Eigen::Index n = c.x.size();
    double r = start, cE = 0.0, cN = 0.0;
    Solved solved;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Eigen::MatrixXd design(2 * n, 3);
        Eigen::VectorXd reduced(2 * n);
        const double cr = std::cos(r), sr = std::sin(r);
        for (Eigen::Index i = 0; i < n; ++i) {
            design.row(2 * i) << -sr * c.x(i) + cr * c.y(i), 1.0, 0.0;
            design.row(2 * i + 1) << -cr * c.x(i) - sr * c.y(i), 0.0, 1.0;
            reduced(2 * i) = c.kx(i) - (cr * c.x(i) + sr * c.y(i) + cE);
            reduced(2 * i + 1) = c.ky(i) - (-sr * c.x(i) + cr * c.y(i) + cN);
        }
        solved = Solve(design, reduced);
        r += solved.unknowns(0);
        cE += solved.unknowns(1);
        cN += solved.unknowns(2);
        if (std::fabs(solved.unknowns(0)) < kRotationConverged) break;
    }
    const double cr = std::cos(r), sr = std::sin(r);
    residuals.resize(2 * n);
    for (Eigen::Index i = 0; i < n; ++i) {
        residuals(2 * i) = cr * c.x(i) + sr * c.y(i) + cE - c.kx(i);
        residuals(2 * i + 1) = -sr * c.x(i) + cr * c.y(i) + cN - c.ky(i);
    }
    fit.rotation = r;
    fit.scalePpm = 0.0;
    fit.shiftEasting = c.knownEasting + cE - (cr * c.easting + sr * c.northing);
    fit.shiftNorthing = c.knownNorthing + cN - (-sr * c.easting + cr * c.northing);
    fit.sdRotation = SdOf(solved, Eigen::Vector3d(1.0, 0.0, 0.0));
    fit.sdScalePpm = 0.0;
    fit.sdShiftEasting = SdOf(solved, Eigen::Vector3d(sr * c.easting - cr * c.northing, 1.0, 0.0));
    fit.sdShiftNorthing = SdOf(solved, Eigen::Vector3d(cr * c.easting + sr * c.northing, 0.0, 1.0));
}

// The fit's scale s: 1 plus its scalePpm parts per million.
double ScaleOf(const SimilarityFit& fit) { return 1.0 + fit.scalePpm / kPpm; }

// The mean height shift over the points with heights on both sides, its
// SD and each point's height residual.
void FitHeights(const std::vector<FitPoint>& points, SimilarityFit& fit)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const FitPoint& p : points)
        if (std::isfinite(p.height) && std::isfinite(p.knownHeight)) {
            sum += p.knownHeight - p.height;
            ++count;
        }
    fit.heights = count;
    fit.shiftHeight = count > 0 ? sum / static_cast<double>(count) : 0.0;
    double squares = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const FitPoint& p = points[i];
        const bool used = std::isfinite(p.height) && std::isfinite(p.knownHeight);
        const double v = used ? p.height + fit.shiftHeight - p.knownHeight
                              : std::numeric_limits<double>::quiet_NaN();
        fit.residuals[i].height = v;
        if (used) squares += v * v;
    }
    fit.sdShiftHeight =
        count > 1 ? std::sqrt(squares / static_cast<double>(count - 1) / static_cast<double>(count))
                  : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

SimilarityFit FitSimilarity(const std::vector<FitPoint>& points, FitKind kind)
{
    if (points.size() < kMinimumFitPoints)
        throw Failure{ErrorKind::Data, std::to_string(points.size()) +
                                           " common points; a fit needs at least " +
                                           std::to_string(kMinimumFitPoints)};
    const Centred c = CentredOf(points);
    const double spread =
        std::sqrt((c.x.squaredNorm() + c.y.squaredNorm()) / static_cast<double>(points.size()));
    if (!(spread >= kCoincidentSpread))
        throw Failure{ErrorKind::Data,
                      "the common points coincide in the job: they fix no rotation"};
    SimilarityFit fit;
    fit.kind = kind;
    Eigen::VectorXd residuals;
    FitSimilarityPart(c, fit, residuals);
    if (kind == FitKind::Rigid) FitRigidPart(c, fit.rotation, fit, residuals);
    // Radians to gon, clockwise, onto [0, 400).
    const double gon = std::fmod(fit.rotation * kGonPerRad + kFullCircleGon, kFullCircleGon);
    fit.rotation = gon >= kFullCircleGon ? 0.0 : gon;
    fit.sdRotation *= kGonPerRad;
    fit.residuals.resize(points.size());
    double squares = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto row = static_cast<Eigen::Index>(2 * i);
        fit.residuals[i].easting = residuals(row);
        fit.residuals[i].northing = residuals(row + 1);
        squares += residuals(row) * residuals(row) + residuals(row + 1) * residuals(row + 1);
    }
    fit.rms = std::sqrt(squares / static_cast<double>(points.size()));
    FitHeights(points, fit);
    return fit;
}

std::vector<std::size_t> FitOutliers(const SimilarityFit& fit, double toleranceMm)
{
    const double tolerance = toleranceMm / kMmPerMetre;
    std::vector<std::size_t> outliers;
    for (std::size_t i = 0; i < fit.residuals.size(); ++i) {
        const FitResidual& v = fit.residuals[i];
        if (std::hypot(v.easting, v.northing) > tolerance || std::fabs(v.height) > tolerance)
            outliers.push_back(i);
    }
    return outliers;
}

PointCoordinates ApplyFit(const SimilarityFit& fit, const PointCoordinates& point)
{
    if (!point.known) return point;
    const double s = ScaleOf(fit);
    const double r = fit.rotation * kRadPerGon;
    const double cr = std::cos(r), sr = std::sin(r);
    PointCoordinates fitted = point;
    fitted.easting = fit.shiftEasting + s * (cr * point.easting + sr * point.northing);
    fitted.northing = fit.shiftNorthing + s * (-sr * point.easting + cr * point.northing);
    fitted.height = point.height + fit.shiftHeight;
    return fitted;
}

double FittedOrientation(const SimilarityFit& fit, double orientation)
{
    if (!std::isfinite(orientation)) return orientation;
    const double sum = std::fmod(orientation + fit.rotation, kFullCircleGon);
    const double wrapped = sum < 0.0 ? sum + kFullCircleGon : sum;
    return wrapped >= kFullCircleGon ? 0.0 : wrapped;
}

FitPrecision FittedPrecision(const SimilarityFit& fit, const FitPrecision& precision)
{
    const double s = ScaleOf(fit);
    FitPrecision fitted;
    fitted.sdEasting = precision.sdEasting * s;
    fitted.sdNorthing = precision.sdNorthing * s;
    fitted.semiMajor = precision.semiMajor * s;
    fitted.semiMinor = precision.semiMinor * s;
    fitted.bearing = precision.bearing;
    // A circle (a fixed point's, of no size) has no axis to turn.
    if (!std::isfinite(precision.semiMajor) || !std::isfinite(precision.semiMinor) ||
        !std::isfinite(precision.bearing) || precision.semiMajor == precision.semiMinor)
        return fitted;
    // An axis of the ellipse turns as every bearing does; a semi-major
    // axis's bearing lies on [0, 200).
    fitted.bearing = std::fmod(precision.bearing + fit.rotation, kHalfCircleGon);
    if (fitted.bearing < 0.0) fitted.bearing += kHalfCircleGon;
    const double t = fitted.bearing * kRadPerGon;
    const double a2 = fitted.semiMajor * fitted.semiMajor, b2 = fitted.semiMinor * fitted.semiMinor;
    fitted.sdEasting = std::sqrt(a2 * std::sin(t) * std::sin(t) + b2 * std::cos(t) * std::cos(t));
    fitted.sdNorthing = std::sqrt(a2 * std::cos(t) * std::cos(t) + b2 * std::sin(t) * std::sin(t));
    return fitted;
}

}  // namespace r326
