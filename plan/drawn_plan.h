#pragma once
// What the plan view draws where: the model's stations, points and codes
// placed on the plot by its mapping, and the labels placed among them,
// before any of it is written. Every part of the picture reads it.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "plan/code_style.h"
#include "plan/plan_model.h"
#include "plan/plan_sheet.h"

namespace r326 {

// Markers: half their size, in picture units.
inline constexpr double kPointRadius = 4.8;
inline constexpr double kStationRadius = 9.0;  // circumradius of the triangle
inline constexpr double kStationDotRadius = 2.0;

// A code of the drawn points, with its style and count.
struct DrawnCode {
    std::string code;  // record bytes
    CodeStyle style;
    std::size_t count = 0;
    std::string description;  // UTF-8, from the code list; empty for none
};

// Where the sights from a station start: the ground mark of the first
// located setup of its name.
struct SightOrigin {
    std::string name;  // record bytes
    PointCoordinates mark;
};

// A point drawn as a marker of its own, or an observation's sight alone.
struct DrawnPoint {
    double x;
    double y;
    std::size_t code;         // index into DrawnPlan::codes
    std::string name;         // record bytes
    std::string codeBytes;    // record bytes
    const PlanPoint* point;   // the observation; nullptr for a listed point or a large job's backsight
    const SightOrigin* from;  // where its sight starts, in DrawnPlan::origins; nullptr for none
    bool backsight;
    // Drawn with its marker and name; false for an observation of a listed
    // point, which draws only its sight.
    bool marked = true;
    const PlanListedPoint* listed = nullptr;  // the point of the job's point list it draws
};

enum class StationLook { Triangle, Dot, Hidden };  // a hidden one is only counted

struct DrawnStation {
    std::string name;  // record bytes
    double x;
    double y;
    StationLook look;
};

// A label placed by the collision grid.
struct PlacedLabel {
    std::string text;
    double x;  // start of the text
    double baseline;
    double size;
    bool station;
};

struct DrawnPlan {
    PlanMapping mapping;
    std::vector<DrawnCode> codes;  // byte order
    std::vector<DrawnStation> stations;    // those drawn
    // The sights' origins by station name: every located one's, or a large
    // job's for the stations with backsights.
    std::unordered_map<std::string, SightOrigin> origins;
    std::vector<DrawnPoint> points;        // drawn one by one
    std::vector<std::string> cellPaths;    // a large job: per code, the path of its cells
    bool large = false;
    std::size_t drawnPoints = 0;
    std::size_t unlocated = 0;             // points not drawn
    // The job's points and observations (records), when the host listed
    // the points; the counts then say both.
    bool pointsListed = false;
    std::size_t listedPoints = 0;
    std::size_t observations = 0;
    std::size_t hiddenStations = 0;
    std::size_t labelsLeftOut = 0;
    std::vector<PlacedLabel> labels;
    double ellipseFactor = 0.0;  // the error ellipses' enlargement; 0 for none drawn
};

}  // namespace r326
