#pragma once
// What the survey found out about one station: where its coordinates came
// from, its orientation and how well its backsights agree with it, and the
// misclosures measured at it.

#include <cmath>
#include <cstddef>
#include <cstdint>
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
    Given,    // given by the surveyor with its coordinates
    Local,    // the origin of a local grid: 0,0,0 and orientation 0, assumed
    Control,  // the control-point file
    Traverse,      // the coordinates an earlier station observed for a point of its name
    Intersection,  // the intersection of earlier stations' directions to a point of its name
    Free           // fitted to the known points it observes (a free station, see FreeStationFit)
};

// "given", "local", "control", "traverse", "intersection", "free"; "" for None.
const char* StationSourceName(StationSource source);

// What a survey check found, on the download line of the point block it is
// about (0 when the line is not known).
enum class CheckKind {
    BacksightResidual,  // a backsight's orientation residual beyond its tolerance
    BacksightDistance,  // a backsight's distance or height difference against the known coordinates
    FaceDifference,     // a pointing read in both faces whose c or i is beyond its tolerance
    RepeatedPoint,      // a point determined again, away from its earlier determinations
    StationNotSolved,   // a station left without coordinates or orientation, or oriented on 0
    Misclosure,         // a traverse's angular or linear misclosure beyond its limit
    Intersection,       // a direction-only point intersected poorly, or not at all
    Count,              // the number of kinds above, not a kind
};
struct SurveyCheck {
    std::uint64_t line = 0;
    CheckKind kind = CheckKind::BacksightResidual;
    std::string text;  // names the point and says what disagrees by how much
};

// Face 1 and face 2 as indices of Backsight::hasFace.
inline constexpr int kFaceOne = 0;
inline constexpr int kFaceTwo = 1;

// One pointing of a point of known coordinates that orients the station
// (or checks an orientation given for it): one observation, or the mean of
// one in each face at the same target height.
struct Backsight {
    std::string name;     // the point observed (UTF-8)
    std::string nameBytes;  // the same as the record's PtName bytes, up to its zero
    std::uint64_t line = 0;  // download line of its first observation; 0 not known
    bool fixed = false;   // a control point or given station, not a traverse result
    bool carried = false; // a traverse station seen from a fixed station that has fixed
                          // backsights: measures the angular misclosure, orients nothing
    bool leftOut = false; // beyond the orientation tolerance from the median of three or
                          // more: warned of, and left out of the mean
    int faces = 0;        // observations in the pointing: 1, or 2 for both faces
    bool hasFace[2] = {false, false};  // face 1, face 2 read
    double direction = 0.0;   // face-1 horizontal direction (mean of both faces), gon
    double zenith = 0.0;      // face-1 zenith angle of the first observation, gon
    double targetHeight = 0.0;  // of its observations, m (both faces read at one height)
    double distance = 0.0;    // horizontal distance station to point from their coordinates
    double measuredDistance = kUnknown;  // the observed horizontal distance (mean); unknown without one
    double rise = 0.0;            // height difference mark to point from their coordinates
    double measuredRise = kUnknown;  // observed: instrument height + vertical - target height
    double collimationMgon = kUnknown;  // c of both faces, mgon
    double indexMgon = kUnknown;        // i of both faces, mgon
    double orientation = 0.0;   // bearing(station -> point) - direction, gon, 0 to below 400
    double residualGon = kUnknown;   // that orientation minus the station's, gon, -200 to 200
    double residualMm = kUnknown;    // the residual as a transverse offset at the distance, mm
    double sdMgon = kUnknown;   // SD of its direction with the centring over its distance, mgon
};

// A point of known coordinates computed again by a traverse: computed minus
// known. Only reported, never applied.
struct Misclosure {
    std::uint64_t line = 0;  // download line of the foresight's point block; 0 not known
    std::string name;      // the control point or given station (UTF-8)
    std::string nameBytes;  // the same as the record's PtName bytes, up to its zero
    double deltaEasting;
    double deltaNorthing;
    double deltaHeight;
    double linear;          // sqrt(dE^2 + dN^2)
    double traverseLength;  // horizontal length of the legs from the last known station
    double ratio;           // traverseLength / linear: the N of 1:N; infinite when linear is 0
    double carriedBearing;  // bearing station -> point carried by the traverse, gon
    int determinations;     // observations averaged: 2 when read in both faces
    double limit;           // the linear limit at this traverse length, m
    bool WithinLimit() const { return linear <= limit; }
};

// The ratio of a misclosure as people read it: "1:N" with N rounded to a
// whole number (two decimals below 1), "exact" for a linear misclosure of 0.
std::string RatioText(double ratio);

struct StationSolution {
    std::string name;       // UTF-8
    std::string nameBytes;  // the record's StaName bytes, up to its zero
    std::string codeBytes;  // the record's StaCode bytes, up to its zero
    StationSource source = StationSource::None;
    PointCoordinates mark;  // its ground mark; known false without coordinates
    bool oriented = false;
    bool orientationGiven = false;      // the orientation was given, backsights only checked
    double orientation = kUnknown;      // gon, 0 to below 400
    // The weighted sample deviation of the orienting backsights'
    // orientations (their plain sample deviation when the weights are
    // equal), gon; unknown with fewer than two.
    double orientationSd = kUnknown;
    // The SD of the orientation itself, the weighted mean, from the
    // orienting backsights' residuals, gon; unknown with fewer than two.
    double orientationSdOfMean = kUnknown;
    std::vector<Backsight> backsights;  // in observation order
    std::size_t orientingBacksights = 0;  // backsights in the mean (not carried, not left out)
    // The largest |residualMm| of the backsights that are not carried;
    // unknown without a check (see OrientationChecked).
    double maxResidualMm = kUnknown;
    std::vector<Misclosure> misclosures;
    // The orientation carried by the traverse (from the foresight of the
    // station it backsights) minus the one from the fixed backsights, gon;
    // unknown when the station does not close a traverse.
    double angularMisclosure = kUnknown;
    std::string angularMisclosureOn;    // the traverse station it was measured on
    int angles = 0;                     // angles the traverse carried it over
    double angularLimit = kUnknown;     // its limit, gon
    // The height of a traverse station whose backsight observed it too:
    // the mean of the two height differences. `reciprocalWith` names that
    // station (empty: the height is carried one way); the discrepancy is
    // the sum of the two, forward and back, m.
    std::string reciprocalWith;
    double reciprocalDiscrepancy = kUnknown;
    // The compass rule (a traverse station, when asked for): what it moved
    // the station's mark by, m, and turned its orientation by, gon; or why
    // it did not (compassNote, with the corrections unknown).
    double correctionEasting = kUnknown;
    double correctionNorthing = kUnknown;
    double correctionHeight = kUnknown;
    double correctionOrientation = kUnknown;
    std::string compassNote;
    double maxFaceDifferenceMgon = kUnknown;  // the largest |c| or |i| of its pointings
    // The c and the i of largest size among its pointings read in both
    // faces, each with its sign (see FaceDifferenceOf), mgon.
    double maxCollimationMgon = kUnknown;
    double maxIndexMgon = kUnknown;
    std::vector<SurveyCheck> checks;    // in download order of what they are about
    std::size_t points = 0;             // records observed from the station
    std::vector<std::string> warnings;  // why it is not solved, or what was assumed
    std::uint64_t line = 0;             // download line of its first point block; 0 not known
    // The combined scale factor its horizontal distances were reduced to
    // the grid by; unknown when they were taken as measured.
    double gridScaleFactor = kUnknown;
    // A free station: the SDs of its fitted easting and northing (m; the
    // orientation's is orientationSdOfMean), the redundancy of the fit and
    // the scale of a free similarity fit (ppm, reported only); unknown and
    // 0 for other stations.
    double sdEasting = kUnknown;
    double sdNorthing = kUnknown;
    int fitRedundancy = 0;
    double fitScalePpm = kUnknown;

    // Its points have coordinates.
    bool Solved() const { return mark.known && oriented; }
    // Its backsights check its orientation: two or more in the mean, or
    // any against a given orientation. One backsight orienting the station
    // alone is no check.
    // A free station's fit is checked when it has redundancy.
    bool OrientationChecked() const
    {
        if (source == StationSource::Free) return fitRedundancy > 0;
        return orientingBacksights >= 2 || (orientationGiven && !backsights.empty());
    }
    // The backsights that check the orientation without orienting it: the
    // traverse stations a closing station sees back (carried), or every
    // backsight of a given orientation.
    std::size_t CheckSights() const
    {
        std::size_t count = 0;
        for (const Backsight& backsight : backsights)
            count += orientationGiven || backsight.carried ? 1 : 0;
        return count;
    }
    bool AngularWithinLimit() const { return std::fabs(angularMisclosure) <= angularLimit; }
};

}  // namespace r326
