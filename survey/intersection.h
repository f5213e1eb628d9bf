#pragma once
// The intersection of direction-only pointings: rays from stations of known
// coordinates and orientation, each a bearing without a distance, meet at
// the point they observe. Lengths in metres, angles in gon.

#include <vector>

namespace r326 {

// Below this intersection angle the rays cross so flat that a small error
// of direction moves the point far along them: the survey warns of it.
inline constexpr double kPoorIntersectionGon = 20.0;

// One ray: a station's mark, the bearing of the pointing, and what gives
// the point's height.
struct IntersectionRay {
    double easting = 0.0;
    double northing = 0.0;
    double bearing = 0.0;       // clockwise from north, gon
    double axisHeight = 0.0;    // height of the instrument's axis: mark height + instrument height
    double targetHeight = 0.0;  // above the point
    double zenith = 0.0;        // face-1 zenith angle, gon; no height when not within (0, 200)
    // The station's grid scale factor: a distance on the ground is the
    // grid distance over it (1: no grid).
    double gridScale = 1.0;
};

// Why rays give no point.
enum class IntersectionFault {
    None,
    TooFewRays,   // fewer than two
    Parallel,     // no two rays cross (the same bearing or its reverse, or one mark)
    Behind,       // the rays cross behind a station that observed the point
};

struct Intersection {
    IntersectionFault fault = IntersectionFault::TooFewRays;
    double easting = 0.0;
    double northing = 0.0;
    // The mean of the rays' heights, each axisHeight + D cot(zenith)
    // - targetHeight + curvatureFactor * D^2/(2R) with D the distance from
    // its station to the intersection on the ground (over its gridScale);
    // NaN when no ray has a zenith within (0, 200).
    double height = 0.0;
    int heights = 0;          // rays that gave a height
    // The best-crossing pair's angle between their rays, folded to 0..100
    // (190 gon cross as flat as 10): an intersection is poor below
    // kPoorIntersectionGon.
    double angleGon = 0.0;
    // SDs of the position from the direction SD alone, m.
    double sdEasting = 0.0;
    double sdNorthing = 0.0;
    // The largest |bearing to the point - ray bearing| of the rays, mgon:
    // 0 for two rays, a check from the third on.
    double maxResidualMgon = 0.0;

    bool Located() const { return fault == IntersectionFault::None; }
};

// The angle between two bearings as rays cross at it, folded to 0..100 gon.
double CrossingAngleGon(double bearingA, double bearingB);

// The point the rays meet at: for two rays their crossing, for more the
// least-squares point (every direction of equal weight, residuals as
// angles). The rays must meet in front of every station. `sdDirectionMgon`
// (above 0) gives the SDs; `curvatureFactor` the height term (0 none, 1 - K
// with refraction K).
Intersection Intersect(const std::vector<IntersectionRay>& rays, double sdDirectionMgon,
                       double curvatureFactor);

}  // namespace r326
