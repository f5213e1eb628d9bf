/*
 * Builds plan models in code and picks the written SVG apart again, so that a test can compare
 * what went in with what came out. Point and Station make the parts that SmallSurvey and Ring put
 * together, and AdjustedSurvey lays an adjustment over SmallSurvey. Svg turns a model into text,
 * which StartTags, OfClass, LabelBoxes and Count then search with regular expressions and plain
 * finds instead of an XML parser. The helpers keep no state between calls apart from their
 * constant regexes, so tests may call them in any order.
 */
#pragma once
// What the plan's tests share: small models (stations and points by name
// and coordinates, a small survey, a ring of points, an adjusted survey),
// the plan view and its start tags, the labels' boxes, counting.

#include <cmath>
#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "plan/plan_model.h"
#include "plan/plan_view.h"

namespace r326::plan_test {

// With `known` false the easting and northing are still stored, so a test must go by the flag and
// not by the numbers. The height is 10.0 either way.
inline PlanPoint Point(const char* station, const char* name, const char* code, double easting,
                       double northing, bool known = true)
{
    PlanPoint point;
    point.station = station;
    point.name = name;
    point.code = code;
    point.at = {known, easting, northing, 10.0};
    return point;
}

inline PlanStation Station(const char* name, double easting, double northing, bool known = true)
{
    PlanStation station;
    station.name = name;
    station.code = "TP";
    station.mark = {known, easting, northing, 10.0};
    return station;
}

using Attributes = std::map<std::string, std::string>;

// The start tags of `svg` with their attributes (values as written).
inline std::vector<std::pair<std::string, Attributes>> StartTags(const std::string& svg)
{
    // Attributes must be in double quotes, and a tag with one in another form is passed over
    // whole. End tags and the `<?xml` line do not match, since a letter must follow the `<`.
    static const std::regex tag(R"(<([a-zA-Z]+)((?:\s+[a-zA-Z0-9:-]+="[^"]*")*)\s*/?>)");
    static const std::regex attribute(R"(([a-zA-Z0-9:-]+)="([^"]*)\")");
    std::vector<std::pair<std::string, Attributes>> tags;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        Attributes attributes;
        // Copied into a string of its own because the inner iterator keeps pointing into the text
        // it searches. An attribute given twice keeps its last value.
        const std::string list = (*it)[2];
        for (auto a = std::sregex_iterator(list.begin(), list.end(), attribute);
             a != std::sregex_iterator(); ++a)
            attributes[(*a)[1]] = (*a)[2];
        tags.emplace_back((*it)[1], attributes);
    }
    return tags;
}

// The whole class value must equal `name`: an element of class "point beyond" is not found under
// "point".
inline std::vector<Attributes> OfClass(const std::string& svg, const std::string& name)
{
    std::vector<Attributes> found;
    for (const auto& [tag, attributes] : StartTags(svg)) {
        const auto it = attributes.find("class");
        if (it != attributes.end() && it->second == name) found.push_back(attributes);
    }
    return found;
}

inline std::string Svg(const PlanModel& model)
{
    std::string out;
    WritePlanSvg(model, PlanEmbedding::File, out);
    return out;
}

inline std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Going on at `at + 1` counts overlapping finds too: "aa" is in "aaa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

inline PlanModel SmallSurvey()
{
    PlanModel model;
    model.stations.push_back(Station("A", 1000.0, 2000.0));
    model.stations.push_back(Station("B", 1050.0, 1980.0));
    // C and its point P4 have no known coordinates, so a test on this survey also meets the
    // unlocated case.
    model.stations.push_back(Station("C", 0.0, 0.0, false));
    model.points.push_back(Point("A", "P1", "KERB", 1020.0, 2030.0));
    model.points.push_back(Point("A", "P2", "TRE", 980.0, 1990.0));
    model.points.push_back(Point("B", "P3", "KERB", 1060.0, 1960.0));
    model.points.push_back(Point("C", "P4", "TRE", 0.0, 0.0, false));
    return model;
}

// `count` points on a ring of 60 units around 0,0 and one far out: spaced
// out for a few, crowded for many.
inline PlanModel Ring(int count, int codes)
{
    PlanModel model;
    model.stations.push_back(Station("S", 0.0, 0.0));
    model.points.push_back(Point("S", "far", "", 100.0, 100.0));
    for (int i = 0; i < count; ++i) {
        // Point 0 lies at 60,0 and the others follow at equal angles. `count` may be 0, but
        // `codes` must not be 0 once there are points, as it divides below.
        const double angle = 6.283185307179586 * i / count;
        const std::string name = "P" + std::to_string(i);
        // Codes are dealt out in turn: Ring(200, 9) gives C0 and C1 23 points each and C2 to C8 22
        // each.
        const std::string code = "C" + std::to_string(i % codes);
        model.points.push_back(Point("S", name.c_str(), code.c_str(), 60.0 * std::cos(angle),
                                     60.0 * std::sin(angle)));
    }
    return model;
}

struct Box {
    double left, top, right, bottom;
};

// The boxes of the labels, at 0.6 em a character (the labels' monospace).
inline std::vector<Box> LabelBoxes(const std::string& svg)
{
    std::vector<Box> boxes;
    static const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="([0-9.]+)"[^>]*>([^<]*)</text>)re");
    const std::size_t labels = svg.find("class=\"labels\"");
    // The part ends at the first `</g>`, so a group nested among the labels would cut it short.
    // Without a labels group substr throws out_of_range, and the test fails instead of seeing no
    // boxes.
    const std::string part = svg.substr(labels, svg.find("</g>", labels) - labels);
    for (auto it = std::sregex_iterator(part.begin(), part.end(), text); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), size = std::stod((*it)[3]);
        // Counts bytes as written: "&amp;" is five characters wide here, and a two-byte UTF-8
        // letter two.
        const double width = 0.6 * size * static_cast<double>((*it)[4].length());
        // y is the baseline and grows downwards. Four characters of size 10 at 100,50 give left
        // 100, top 42, right 124, bottom 52.5.
        boxes.push_back({x, y - 0.8 * size, x + width, y + 0.25 * size});
    }
    return boxes;
}

inline AdjustedPoint Adjusted(const char* name, PointRole role, double easting,
                              double northing, double semiMajor, double semiMinor, double bearing)
{
    AdjustedPoint point;
    point.name = name;
    point.role = role;
    point.hasHeight = true;
    point.easting = easting;
    point.northing = northing;
    point.height = 10.0;
    // The SDs are taken straight from the axes, whatever the bearing, which describes an ellipse
    // with its major axis north.
    point.sdEasting = semiMinor;
    point.sdNorthing = semiMajor;
    point.sdHeight = 0.0015;
    point.ellipse = {semiMajor, semiMinor, bearing};
    return point;
}

// SmallSurvey adjusted: A held fixed, B a network station, P1 a side shot
// with the largest ellipse (3 x 1 mm, its major axis north).
inline PlanModel AdjustedSurvey()
{
    PlanModel model = SmallSurvey();
    PlanAdjustment& a = model.adjustment;
    a.done = true;
    a.pointBlocks = 4;
    a.setups = 3;
    a.iterations = 2;
    a.horizontal = {6, 3, 3, 0, 9.5, 1.78, 0.22, 9.35, true, false};
    a.vertical = {2, 2, 0, 0, 0.0, std::nan(""), 0.0, 0.0, false, false};
    a.points = {Adjusted("A", PointRole::Fixed, 1000.0, 2000.0, 0.0, 0.0, 0.0),
                Adjusted("B", PointRole::Network, 1050.0, 1980.0, 0.002, 0.001, 50.0),
                Adjusted("P1", PointRole::SideShot, 1020.0, 2030.0, 0.003, 0.001, 0.0)};
    // The name holds `<` and `>`, so a page that shows this line has to escape it.
    a.flagged = {"a.txt:9: warning: point 'P<3>' from 'B': distance residual 98.9 mm"};
    return model;
}

}  // namespace r326::plan_test
