#include "survey/resection.h"

#include <cmath>
#include <cstddef>

#include <Eigen/Dense>

#include "geometry/angle_constants.h"

namespace r326 {

namespace {

// Known points whose spread about their centroid is below this, m^2, or
// polar points as close together, coincide: they fix no rotation.
constexpr double kCoincident = 1e-6;
// A third singular value below this part of the first leaves the
// directions two solutions apart (the station on the danger circle).
constexpr double kDangerCircle = 1e-4;

double OnCircle(double radians)
{
    const double folded = std::fmod(radians, kTwoPi);
    return folded < 0.0 ? folded + kTwoPi : folded;
}

// The rigid fit of the polar points (direction, distance) of the pointings
// with a distance on their known points.
std::optional<ResectedStation> FitWithDistances(const std::vector<ResectionPointing>& pointings)
{
    double ke = 0.0, kn = 0.0, le = 0.0, ln = 0.0;
    std::size_t count = 0;
    for (const ResectionPointing& p : pointings) {
        if (!(p.horizontal > 0.0)) continue;
        ke += p.easting;
        kn += p.northing;
        le += p.horizontal * std::sin(p.direction);
        ln += p.horizontal * std::cos(p.direction);
        ++count;
    }
    if (count < kResectionWithDistances) return std::nullopt;
    const double n = static_cast<double>(count);
    ke /= n, kn /= n, le /= n, ln /= n;
    double cosine = 0.0, sine = 0.0, spreadKnown = 0.0, spreadPolar = 0.0;
    for (const ResectionPointing& p : pointings) {
        if (!(p.horizontal > 0.0)) continue;
        const double de = p.easting - ke, dn = p.northing - kn;
        const double pe = p.horizontal * std::sin(p.direction) - le;
        const double pn = p.horizontal * std::cos(p.direction) - ln;
        // known = shift + R(o) polar, R(o) turning a bearing by +o.
        cosine += de * pe + dn * pn;
        sine += de * pn - dn * pe;
        spreadKnown += de * de + dn * dn;
        spreadPolar += pe * pe + pn * pn;
    }
    if (spreadKnown < kCoincident || spreadPolar < kCoincident) return std::nullopt;
    const double o = std::atan2(sine, cosine);
    ResectedStation station;
    station.orientation = OnCircle(o);
    station.easting = ke - (le * std::cos(o) + ln * std::sin(o));
    station.northing = kn - (ln * std::cos(o) - le * std::sin(o));
    return station;
}

// The resection by directions: each pointing puts its known point on the
// ray of bearing direction + o, (E_i - E) cos b - (N_i - N) sin b = 0,
// which is linear and homogeneous in (cos o, sin o, P, Q) with
// P = E cos o - N sin o and Q = E sin o + N cos o; the null vector of
// those rows (their least-squares solution) gives station and orientation.
std::optional<ResectedStation> ResectByDirections(const std::vector<ResectionPointing>& pointings)
{
    if (pointings.size() < kResectionByDirections) return std::nullopt;
    // Reduced to the known points' centroid, for a well-conditioned system.
    double ce = 0.0, cn = 0.0;
    for (const ResectionPointing& p : pointings) {
        ce += p.easting;
        cn += p.northing;
    }
    ce /= static_cast<double>(pointings.size());
    cn /= static_cast<double>(pointings.size());
    Eigen::MatrixXd rows(static_cast<Eigen::Index>(pointings.size()), 4);
    for (std::size_t i = 0; i < pointings.size(); ++i) {
        const ResectionPointing& p = pointings[i];
        const double e = p.easting - ce, n = p.northing - cn;
        const double cr = std::cos(p.direction), sr = std::sin(p.direction);
        rows.row(static_cast<Eigen::Index>(i)) << e * cr - n * sr, -(e * sr + n * cr), -cr, sr;
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(rows, Eigen::ComputeFullV);
    const Eigen::VectorXd& values = svd.singularValues();
    if (values.size() < 3 || !(values[2] > kDangerCircle * values[0])) return std::nullopt;
    Eigen::Vector4d v = svd.matrixV().col(3);
    const double scale = std::hypot(v[0], v[1]);
    if (!(scale > 0.0)) return std::nullopt;
    v /= scale;
    const double c = v[0], s = v[1], p = v[2], q = v[3];
    ResectedStation station;
    station.easting = p * c + q * s;
    station.northing = q * c - p * s;
    double o = std::atan2(s, c);
    // The null vector's sign is free: the orientation that puts the known
    // points ahead of the station, not behind it.
    double ahead = 0.0;
    for (const ResectionPointing& pointing : pointings) {
        const double b = pointing.direction + o;
        ahead += (pointing.easting - ce - station.easting) * std::sin(b) +
                 (pointing.northing - cn - station.northing) * std::cos(b);
    }
    if (ahead < 0.0) o += kPi;
    station.easting += ce;
    station.northing += cn;
    station.orientation = OnCircle(o);
    return station;
}

}  // namespace

std::optional<ResectedStation> Resect(const std::vector<ResectionPointing>& pointings)
{
    if (std::optional<ResectedStation> fitted = FitWithDistances(pointings)) return fitted;
    return ResectByDirections(pointings);
}

}  // namespace r326
