#pragma once
// The approximate position of a free station from the known points it
// observes: a station that stands on no given or known point takes its
// easting and northing from its pointings to points with coordinates.
//
// - Two or more pointings with a distance: the rigid fit (shift and
//   rotation, no scale) of the polar points on the known ones.
// - Otherwise three or more pointings (directions alone count): the
//   classical resection, solved linearly for the station and its
//   orientation together (least squares over all pointings).
// Nothing for fewer pointings, for known points that coincide, and for a
// station on or near the circle through three known points (the "danger
// circle"), where directions alone do not fix it. The adjustment refines
// what this gives; the height is not part of it.

#include <cstddef>
#include <optional>
#include <vector>

namespace r326 {

// One pointing of the free station to a point with coordinates.
struct ResectionPointing {
    double easting = 0.0, northing = 0.0;  // the known point, m
    double direction = 0.0;                // face 1, radians
    double horizontal = 0.0;               // m; 0 for a pointing without a distance
};

struct ResectedStation {
    double easting = 0.0, northing = 0.0;  // m
    double orientation = 0.0;              // radians, [0, 2 pi): bearing = direction + orientation
};

// Known points with distances a fit takes at least, and pointings the
// resection by directions alone takes at least.
inline constexpr std::size_t kResectionWithDistances = 2;
inline constexpr std::size_t kResectionByDirections = 3;

// The station from `pointings` (directions in radians, distances in m):
// the fit on the pointings with distances where there are
// kResectionWithDistances of them, else the resection by directions of all
// of them; nothing where neither determines it (see above).
std::optional<ResectedStation> Resect(const std::vector<ResectionPointing>& pointings);

}  // namespace r326
