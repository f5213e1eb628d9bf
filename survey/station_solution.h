#pragma once
// What the survey found out about one station: where its coordinates came
// from, its orientation and how well its backsights agree with it, and the
// misclosures measured at it.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "survey/point_coordinates.h"

namespace r326 {

// A number not known: NaN, written as an empty field.
inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// Where a station's coordinates came from.
enum class StationSource {
    None,     // nowhere: the station has no coordinates
    Given,    // --station or --stations (or the local origin)
    Control,  // the control-point file
    Traverse  // the coordinates an earlier station observed for a point of its name
};

// "given", "control", "traverse"; "" for None.
const char* StationSourceName(StationSource source);

// One observation of a point of known coordinates that orients the station
// (or checks an orientation given for it).
struct Backsight {
    std::string name;     // the point observed (UTF-8)
    std::string nameBytes;  // the same as the record's PtName bytes, up to its zero
    double distance;      // horizontal distance station to point from their coordinates
    double orientation;   // bearing(station -> point) - horizontal angle, gon, 0 to below 400
    double residualGon;   // that orientation minus the station's, gon, -200 to 200
    double residualMm;    // the residual as a transverse offset at the distance, mm
};

// A point of known coordinates computed again by a traverse: computed minus
// known. Only reported, never applied.
struct Misclosure {
    std::string name;      // the control point or given station (UTF-8)
    double deltaEasting;
    double deltaNorthing;
    double deltaHeight;
    double linear;          // sqrt(dE^2 + dN^2)
    double traverseLength;  // horizontal length of the legs from the last known station
    double ratio;           // traverseLength / linear: the N of 1:N; infinite when linear is 0
};

struct StationSolution {
    std::string name;       // UTF-8
    std::string nameBytes;  // the record's StaName bytes, up to its zero
    std::string codeBytes;  // the record's StaCode bytes, up to its zero
    StationSource source = StationSource::None;
    PointCoordinates mark;  // its ground mark; known false without coordinates
    bool oriented = false;
    bool orientationGiven = false;      // the orientation was given, backsights only checked
    double orientation = kUnknown;      // gon, 0 to below 400
    double orientationSd = kUnknown;    // sample deviation of the backsights' orientations, gon
    std::vector<Backsight> backsights;  // in observation order
    double maxResidualMm = kUnknown;    // the largest |residualMm|
    std::vector<Misclosure> misclosures;
    std::size_t points = 0;             // records observed from the station
    std::vector<std::string> warnings;  // why it is not solved, or what was assumed

    // Its points have coordinates.
    bool Solved() const { return mark.known && oriented; }
};

}  // namespace r326
