#pragma once
// A free station (resection): the coordinates and orientation of a station
// set up on no known mark, from its observations of points of known
// coordinates.
//
// The fit is a least-squares adjustment of the station's easting, northing
// and orientation (a Helmert-type fit with the scale held at 1: the measured
// distances keep their length) to each known point's direction and, where
// measured, horizontal distance, each weighted by its a-priori SD:
//   direction  s^2 = s_direction^2 + 2 (c / D)^2
//   distance   s^2 = (A + B D)^2 + 2 c^2
// with c the centring of instrument and target per axis and D the distance.
// Its start comes from a similarity transformation of the polar
// observations (two or more distances) or from the direction equations
// alone (three or more directions), so it needs no approximate position.
// The height is the mean of the known heights minus the measured height
// differences (trigonometric over the fitted distance for a point observed
// without one).
//
// A known point whose residual is beyond the tolerance (in position, or in
// height) is left out and the fit repeated while three or more points are
// in it and those left would still determine the station: the worst first,
// one at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "survey/station_solution.h"

namespace r326 {

// One known point as the station observed it (the mean of its pointings).
struct FreeStationTarget {
    std::string name;            // UTF-8
    std::uint64_t line = 0;      // download line of its first pointing; 0 not known
    double easting = 0.0, northing = 0.0, height = 0.0;  // known coordinates, m
    double direction = 0.0;      // face-1 horizontal direction, gon
    double distance = kUnknown;  // measured horizontal distance, m; unknown without one
    double rise = kUnknown;      // measured height difference mark to point, m; unknown
                                 // without a distance
    // Without a distance: the zenith angle (face 1, gon; unknown when not
    // read) and instrument height minus target height (m), from which the
    // height difference follows over the fitted distance D:
    // D / tan z + heights + curvatureFactor D^2 / 2R.
    double zenith = kUnknown;
    double heights = 0.0;
    // The station's grid scale factor: the zenith angle was read over the
    // ground, D is the fitted grid distance over it (1: no grid).
    double gridScale = 1.0;
};

// The a-priori precisions the observations are weighted by, each one SD.
struct FreeStationPrecisions {
    double sdDirectionMgon = 1.0;  // a direction, mgon (above 0)
    double sdCentringMm = 1.0;     // centring of instrument and target, per axis, mm
    double sdDistanceMm = 3.0;     // a distance: A, mm ...
    double sdDistancePpm = 2.0;    // ... plus B ppm of its length
};

// A known point against the fitted station: computed minus known. The
// point is computed from the station with its measured direction and
// distance (the distance from the coordinates where none was measured).
struct FreeStationResidual {
    double acrossMm = 0.0;        // across the sight, clockwise positive, mm
    double alongMm = kUnknown;    // along it: measured minus fitted distance, mm
    double positionMm = 0.0;      // hypot(across, along); across alone without a distance
    double heightMm = kUnknown;   // the height through the station's, mm
    bool used = true;             // in the final fit (false: left out)
};

struct FreeStationFit {
    bool solved = false;
    std::string reason;  // why not solved ("only 1 known point ..."); empty when solved
    double easting = kUnknown, northing = kUnknown;  // m
    double height = kUnknown;       // m; unknown without a height difference
    double orientation = kUnknown;  // gon, 0 to below 400
    // A-priori SDs (the precisions taken as true) of the fitted unknowns:
    // m, m, gon; the height's from its determinations' spread (unknown
    // with fewer than two).
    double sdEasting = kUnknown, sdNorthing = kUnknown, sdOrientation = kUnknown;
    double sdHeight = kUnknown;
    // Observations minus the three unknowns in the final fit: 0 leaves no
    // check.
    int redundancy = 0;
    // The scale of a free similarity transformation from the measured to
    // the known points (those with distances), minus 1, ppm: negative when
    // the measured distances are long. Reported, not applied; unknown with
    // fewer than two of them.
    double scalePpm = kUnknown;
    std::vector<FreeStationResidual> residuals;  // one per target, in their order
    std::vector<std::size_t> leftOut;            // targets left out, in the order they were
};

// The station from `targets` (each point once). Not solved, with its
// reason, for fewer than two targets with distances and fewer than three
// in all, or targets that do not determine the station (all on a line
// through it, or it on the circle through three of them). `toleranceMm`
// (above 0) is the residual beyond which a point is left out;
// `curvatureFactor` the height term's for points without a distance (0
// none, 1 - K with refraction coefficient K).
FreeStationFit FitFreeStation(const std::vector<FreeStationTarget>& targets,
                              const FreeStationPrecisions& precisions, double toleranceMm,
                              double curvatureFactor = 0.0);

}  // namespace r326
