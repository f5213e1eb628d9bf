#include "survey/intersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// Two rays whose bearings differ by less than this sine do not cross.
constexpr double kParallelSine = 1e-12;
// The least-squares point moves less than this between iterations, m:
// it has converged.
constexpr double kConvergedMetres = 1e-9;
// Two rays fix the point where they cross; each one more is a check.
constexpr std::size_t kCrossingRays = 2;
// Iterations of the least-squares point at most; a few suffice from the
// crossing of the best pair.
constexpr int kMaxIterations = 20;

struct Crossing {
    bool crosses = false;
    double easting = 0.0, northing = 0.0;
    double alongA = 0.0, alongB = 0.0;  // distances along each ray, m
};

// A + sA dA = B + sB dB, with d = (sin t, cos t) (easting, northing).
Crossing Cross(const IntersectionRay& a, const IntersectionRay& b)
{
    const double aE = std::sin(a.bearing * kRadPerGon), aN = std::cos(a.bearing * kRadPerGon);
    const double bE = std::sin(b.bearing * kRadPerGon), bN = std::cos(b.bearing * kRadPerGon);
    const double det = bE * aN - aE * bN;  // sin(tB - tA)
    Crossing crossing;
    if (std::fabs(det) < kParallelSine) return crossing;
    const double dE = b.easting - a.easting, dN = b.northing - a.northing;
    crossing.alongA = (bE * dN - dE * bN) / det;
    crossing.alongB = (aE * dN - aN * dE) / det;
    crossing.easting = a.easting + crossing.alongA * aE;
    crossing.northing = a.northing + crossing.alongA * aN;
    crossing.crosses = true;
    return crossing;
}

// The pair of rays that crosses at the largest angle: its indices and
// that angle.
struct BestPair {
    std::size_t a = 0, b = 0;
    double angleGon = 0.0;
};

BestPair BestCrossing(const std::vector<IntersectionRay>& rays)
{
    BestPair best;
    for (std::size_t i = 0; i < rays.size(); ++i)
        for (std::size_t j = i + 1; j < rays.size(); ++j) {
            // Rays from one mark cross on it, not at the point.
            if (rays[i].easting == rays[j].easting && rays[i].northing == rays[j].northing)
                continue;
            const double angle = CrossingAngleGon(rays[i].bearing, rays[j].bearing);
            if (angle > best.angleGon) best = {i, j, angle};
        }
    return best;
}

// The normal equations of the directions at (e, n): the bearing to the
// point against each ray's bearing, residuals in radians.
struct Normals {
    double nEE = 0.0, nEN = 0.0, nNN = 0.0;
    double bE = 0.0, bN = 0.0;
    double maxResidualGon = 0.0;
    double Determinant() const { return nEE * nNN - nEN * nEN; }
};

Normals NormalsAt(const std::vector<IntersectionRay>& rays, double e, double n)
{
    Normals normals;
    for (const IntersectionRay& ray : rays) {
        const double dE = e - ray.easting, dN = n - ray.northing;
        const double squared = dE * dE + dN * dN;
        const double residualGon = GonDiffSigned(ray.bearing, BearingGon(dE, dN));
        normals.maxResidualGon = std::max(normals.maxResidualGon, std::fabs(residualGon));
        const double r = residualGon * kRadPerGon;
        const double aE = dN / squared, aN = -dE / squared;  // d bearing / d(E, N), rad per m
        normals.nEE += aE * aE;
        normals.nEN += aE * aN;
        normals.nNN += aN * aN;
        normals.bE += aE * r;
        normals.bN += aN * r;
    }
    return normals;
}

// Every ray points at the point (within a quarter circle) from a mark
// off it.
bool InFrontOfEveryRay(const std::vector<IntersectionRay>& rays, double e, double n)
{
    for (const IntersectionRay& ray : rays) {
        double distance = 0.0, bearing = 0.0;
        if (!BearingDistGon(e - ray.easting, n - ray.northing, distance, bearing)) return false;
        if (std::fabs(GonDiffSigned(bearing, ray.bearing)) >= kHalfCircleGon / 2.0) return false;
    }
    return true;
}

void AddHeight(const std::vector<IntersectionRay>& rays, double curvatureFactor,
               Intersection& result)
{
    double sum = 0.0;
    for (const IntersectionRay& ray : rays) {
        if (!(ray.zenith > 0.0 && ray.zenith < kHalfCircleGon)) continue;
        const double distance =
            std::hypot(result.easting - ray.easting, result.northing - ray.northing) /
            ray.gridScale;
        const double z = ray.zenith * kRadPerGon;
        sum += ray.axisHeight + distance * std::cos(z) / std::sin(z) - ray.targetHeight +
               curvatureFactor * CurvatureTerm(distance, 0.0);
        ++result.heights;
    }
    result.height =
        result.heights > 0 ? sum / result.heights : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double CrossingAngleGon(double bearingA, double bearingB)
{
    const double difference = std::fmod(std::fabs(bearingA - bearingB), kHalfCircleGon);
    return std::min(difference, kHalfCircleGon - difference);
}

Intersection Intersect(const std::vector<IntersectionRay>& rays, double sdDirectionMgon,
                       double curvatureFactor)
{
    Intersection result;
    if (rays.size() < kCrossingRays) return result;
    const BestPair best = BestCrossing(rays);
    const Crossing start = Cross(rays[best.a], rays[best.b]);
    result.fault = IntersectionFault::Parallel;
    if (!start.crosses) return result;
    result.angleGon = best.angleGon;
    double e = start.easting, n = start.northing;
    Normals normals = NormalsAt(rays, e, n);
    for (int i = 0; i < kMaxIterations && rays.size() > kCrossingRays; ++i) {
        const double det = normals.Determinant();
        if (!(det > 0.0)) break;
        // The shift that brings the bearings to the point onto the rays.
        const double shiftE = (normals.nNN * normals.bE - normals.nEN * normals.bN) / det;
        const double shiftN = (normals.nEE * normals.bN - normals.nEN * normals.bE) / det;
        e += shiftE;
        n += shiftN;
        normals = NormalsAt(rays, e, n);
        if (std::hypot(shiftE, shiftN) < kConvergedMetres) break;
    }
    result.fault = IntersectionFault::Behind;
    if (!InFrontOfEveryRay(rays, e, n)) return result;
    result.fault = IntersectionFault::None;
    result.easting = e;
    result.northing = n;
    result.maxResidualMgon =
        rays.size() > kCrossingRays ? normals.maxResidualGon * kMgonPerGon : 0.0;
    // The covariance sigma^2 N^-1 of the point, sigma the direction's SD in radians.
    const double sigma = sdDirectionMgon / kMgonPerGon * kRadPerGon;
    const double det = normals.Determinant();
    result.sdEasting = sigma * std::sqrt(normals.nNN / det);
    result.sdNorthing = sigma * std::sqrt(normals.nEE / det);
    AddHeight(rays, curvatureFactor, result);
    return result;
}

}  // namespace r326
