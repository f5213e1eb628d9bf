// The markers: stations and points where their coordinates map to, sights,
// backsights and legs drawn apart, stations that never overlap, a code
// that looks the same in two jobs, and a large job drawn in cells.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "plan/mark_store.h"
#include "plan/plan_view.h"
#include "tests/plan/plan_test_support.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

using namespace plan_test;

TEST(PlanViewTest, MarkersSitWhereTheirCoordinatesMapTo)
{
    const PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const std::vector<Attributes> points = OfClass(svg, "point");
    ASSERT_EQ(points.size(), 3u);  // P4's station has no coordinates
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].at("data-name"), model.points[i].name);
        EXPECT_NEAR(std::stod(points[i].at("x")), mapping.X(model.points[i].at.easting), 0.005);
        EXPECT_NEAR(std::stod(points[i].at("y")), mapping.Y(model.points[i].at.northing), 0.005);
    }
    const std::vector<Attributes> stations = OfClass(svg, "station");
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[1].at("data-name"), "B");
    EXPECT_NEAR(std::stod(stations[1].at("x")), mapping.X(1050.0), 0.005);
    EXPECT_NEAR(std::stod(stations[1].at("y")), mapping.Y(1980.0), 0.005);
    EXPECT_EQ(svg.find("transform"), std::string::npos);
    // The root carries the mapping for tools.
    const Attributes root = StartTags(svg).front().second;
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-scale")), mapping.scale);
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-easting0")), mapping.easting0);
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-northing0")), mapping.northing0);
}

TEST(PlanViewTest, AListedPointHasOneMarkerAtItsListedCoordinatesAndOneLabel)
{
    // P1 observed from A and from B, 40 mm apart; the list puts it at
    // their mean. A and B are stations: named by their own labels.
    PlanModel model = SmallSurvey();
    model.points.push_back(Point("B", "P1", "KERB", 1020.04, 2030.0));
    model.pointsListed = true;
    model.pointList = {
        {"A", "TP", {true, 1000.0, 2000.0, 10.0}, 0, 0.0},
        {"P1", "KERB", {true, 1020.02, 2030.0, 10.0}, 2, 40.0},
        {"P2", "TRE", {true, 980.0, 1990.0, 10.0}, 1, 0.0},
        {"B", "TP", {true, 1050.0, 1980.0, 10.0}, 0, 0.0},
        {"P3", "KERB", {true, 1060.0, 1960.0, 10.0}, 1, 0.0},
        {"C", "TP", {}, 0, 0.0},
        {"P4", "TRE", {}, 0, 0.0},
    };
    model.pointCount = model.pointList.size();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const std::vector<Attributes> points = OfClass(svg, "point");
    const struct {
        const char* name;
        double easting, northing;
    } expected[] = {
        {"A", 1000.0, 2000.0}, {"P1", 1020.02, 2030.0}, {"P2", 980.0, 1990.0},
        {"B", 1050.0, 1980.0}, {"P3", 1060.0, 1960.0},
    };
    ASSERT_EQ(points.size(), 5u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].at("data-name"), expected[i].name);
        EXPECT_NEAR(std::stod(points[i].at("x")), mapping.X(expected[i].easting), 0.005);
        EXPECT_NEAR(std::stod(points[i].at("y")), mapping.Y(expected[i].northing), 0.005);
    }
    // Each observation keeps its sight; each name has one label.
    const std::size_t sights = svg.find("class=\"sights\"");
    EXPECT_EQ(Count(svg.substr(sights, svg.find("</g>", sights) - sights), "<line"), 4u);
    EXPECT_EQ(LabelBoxes(svg).size(), 5u);
    for (const char* name : {">A<", ">B<", ">P1<", ">P2<", ">P3<"}) EXPECT_EQ(Count(svg, name), 1u) << name;
    EXPECT_NE(svg.find(">KERB (2)<"), std::string::npos);
}

TEST(PlanViewTest, BacksightsAreDrawnApartFromSights)
{
    PlanModel model = SmallSurvey();
    model.points[1].backsight = true;
    const std::string svg = Svg(model);
    const std::size_t sights = svg.find("class=\"sights\"");
    const std::size_t backsights = svg.find("class=\"backsights\"");
    ASSERT_NE(backsights, std::string::npos);
    const std::string inBacksights = svg.substr(backsights, svg.find("</g>", backsights) - backsights);
    const std::string inSights = svg.substr(sights, svg.find("</g>", sights) - sights);
    EXPECT_EQ(Count(inBacksights, "<line"), 1u);
    EXPECT_EQ(Count(inSights, "<line"), 2u);
    EXPECT_NE(inBacksights.find("stroke-dasharray"), std::string::npos);
}

TEST(PlanViewTest, TraverseLegsAreLegsAndTheClosingErrorSitsBesideItsStation)
{
    // A observes B (a station) as a backsight and as a sight: both are legs.
    PlanModel model = SmallSurvey();
    model.points.push_back(Point("A", "B", "FS", 1050.0, 1980.0));
    model.points.push_back(Point("B", "A", "BS", 1000.0, 2000.0));
    model.points.back().backsight = true;
    model.closures.push_back({"B", "misclosure 6 mm, 1:92000 (from A)"});
    model.closures.push_back({"B", "angular misclosure +1.1 mgon"});
    const std::string svg = Svg(model);
    const auto group = [&svg](const std::string& name) {
        const std::size_t at = svg.find("class=\"" + name + "\"");
        return at == std::string::npos ? std::string() : svg.substr(at, svg.find("</g>", at) - at);
    };
    EXPECT_EQ(Count(group("legs"), "<line"), 2u);
    EXPECT_EQ(Count(group("sights"), "<line"), 3u);   // P1, P2, P3 only
    EXPECT_EQ(Count(group("backsights"), "<line"), 0u);
    const PlanMapping mapping = FitPlan(model);
    const std::vector<Attributes> texts = [&] {
        std::vector<Attributes> found;
        const std::string closures = group("closures");
        for (const auto& [tag, attributes] : StartTags(closures))
            if (tag == "text") found.push_back(attributes);
        return found;
    }();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(std::stod(texts[0].at("x")), mapping.X(1050.0) + 8.0, 0.01);
    EXPECT_NEAR(std::stod(texts[0].at("y")), mapping.Y(1980.0) + 20.0, 0.01);
    EXPECT_GT(std::stod(texts[1].at("y")), std::stod(texts[0].at("y")));  // the next below
    EXPECT_NE(group("closures").find(">misclosure 6 mm, 1:92000 (from A)</text>"), std::string::npos);
}

TEST(PlanViewTest, ACodeLooksTheSameInTwoJobsWhereItComesFirst)
{
    // KERB is the first code in byte order in both jobs: nothing displaces it.
    PlanModel other;
    other.stations.push_back(Station("Z", 0.0, 0.0));
    const char* codes[] = {"KERB", "LP", "MH", "PIT", "POST", "TREE", "WALL", "WL"};
    for (int i = 0; i < 8; ++i)
        other.points.push_back(Point("Z", ("Q" + std::to_string(i)).c_str(), codes[i], 10.0 * i, 5.0));
    const auto lookOf = [](const std::string& svg, const std::string& code) {
        for (const Attributes& point : OfClass(svg, "point"))
            if (point.at("data-code") == code) return point.at("href") + " " + point.at("fill");
        return std::string();
    };
    const std::string kerb = lookOf(Svg(SmallSurvey()), "KERB");
    ASSERT_FALSE(kerb.empty());
    EXPECT_EQ(lookOf(Svg(other), "KERB"), kerb);
}

TEST(PlanViewTest, EveryCodeOfAJobHasAColourAndAShapeOfItsOwn)
{
    // The codes of the traverse example, and KERB beside TREE.
    const std::vector<std::vector<const char*>> jobs = {
        {"EP", "GULLY", "KERB", "LP", "TRE", "WALL"}, {"KERB", "TREE"}};
    for (const std::vector<const char*>& codes : jobs) {
        PlanModel model;
        model.stations.push_back(Station("Z", 0.0, 0.0));
        for (std::size_t i = 0; i < codes.size(); ++i)
            model.points.push_back(Point("Z", ("Q" + std::to_string(i)).c_str(), codes[i],
                                         10.0 * static_cast<double>(i), 5.0));
        std::set<std::string> fills;
        std::set<std::string> shapes;
        for (const Attributes& point : OfClass(Svg(model), "point")) {
            fills.insert(point.at("fill"));
            shapes.insert(point.at("href"));
        }
        EXPECT_EQ(fills.size(), codes.size()) << codes[0];
        EXPECT_EQ(shapes.size(), codes.size()) << codes[0];
    }
}

TEST(PlanViewTest, StationTrianglesNeverOverlap)
{
    PlanModel model;
    // Forty stations a metre apart along a line 400 m long: most would
    // overlap their neighbours.
    for (int i = 0; i < 40; ++i)
        model.stations.push_back(Station(("S" + std::to_string(i)).c_str(), i * 1.0, 0.0));
    model.stations.push_back(Station("FAR", 400.0, 0.0));
    const std::string svg = Svg(model);
    std::vector<Attributes> triangles, dots;
    for (const Attributes& station : OfClass(svg, "station"))
        (station.at("href") == "#st" ? triangles : dots).push_back(station);
    ASSERT_GE(triangles.size(), 2u);
    EXPECT_EQ(triangles.front().at("data-name"), "S0");  // the first keeps its triangle
    const auto apart = [](const Attributes& a, const Attributes& b, double reach) {
        return std::abs(std::stod(a.at("x")) - std::stod(b.at("x"))) >= reach ||
               std::abs(std::stod(a.at("y")) - std::stod(b.at("y"))) >= reach;
    };
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (std::size_t j = i + 1; j < triangles.size(); ++j)
            EXPECT_TRUE(apart(triangles[i], triangles[j], 18.0));
    for (const Attributes& dot : dots)
        for (const Attributes& triangle : triangles) EXPECT_TRUE(apart(dot, triangle, 11.0));
    EXPECT_FALSE(dots.empty());
    const std::size_t hidden = 41 - triangles.size() - dots.size();
    ASSERT_GT(hidden, 0u);
    EXPECT_NE(svg.find(Counted(hidden, "station") + " under others"), std::string::npos);
}

// A large job: `count` marks on a ring of 60 units around 0,0, codes C0 to
// C(codes - 1), from station S (index 0).
struct LargeJob {
    MarkStore store;
    PlanModel model;
};

void FillLargeJob(LargeJob& job, int count, int codes)
{
    job.model.stations.push_back(Station("S", 0.0, 0.0));
    for (int c = 0; c < codes; ++c) job.model.markCodes.push_back("C" + std::to_string(c));
    for (int i = 0; i < count; ++i) {
        PlanMark mark;
        const double angle = 6.283185307179586 * i / count;
        mark.easting = 60.0 * std::cos(angle);
        mark.northing = 60.0 * std::sin(angle);
        mark.code = static_cast<std::uint32_t>(i % codes);
        std::snprintf(mark.name, sizeof mark.name, "P%d", i);
        job.store.Add(mark);
        job.model.markExtent.Include(mark.easting, mark.northing);
    }
    job.model.marks = &job.store;
    job.model.recordCount = static_cast<std::size_t>(count) + 2;
    job.model.unlocatedCount = 2;
}

TEST(PlanViewTest, LargeJobIsDrawnInCellsOnePathPerCode)
{
    LargeJob job;
    FillLargeJob(job, 20000, 3);
    job.model.markBacksights["S"] = {"P5000"};
    const std::string svg = Svg(job.model);
    // Only the backsight keeps a marker of its own, and its sight. (The
    // cells' long paths are too much for the regular expressions of OfClass.)
    EXPECT_EQ(Count(svg, "class=\"point\""), 1u);
    EXPECT_NE(svg.find("class=\"point\" data-name=\"P5000\""), std::string::npos);
    const std::size_t backsights = svg.find("class=\"backsights\"");
    EXPECT_EQ(Count(svg.substr(backsights, svg.find("</g>", backsights) - backsights), "<line"), 1u);
    EXPECT_EQ(svg.find("class=\"sights\""), std::string::npos);
    const std::size_t cells = svg.find("class=\"point-cells\"");
    ASSERT_NE(cells, std::string::npos);
    const std::string part = svg.substr(cells, svg.find("</g>", cells) - cells);
    EXPECT_EQ(Count(part, "<path"), 3u);
    EXPECT_NE(part.find("data-code=\"C1\""), std::string::npos);
    // Every mark is counted with its code; no point has a label.
    EXPECT_NE(svg.find(">C0 (6667)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">C2 (6666)</text>"), std::string::npos);
    EXPECT_NE(svg.find("20000 points, 1 station drawn"), std::string::npos);
    EXPECT_NE(svg.find("2 points without coordinates"), std::string::npos);
    EXPECT_EQ(LabelBoxes(svg).size(), 1u);  // the station's name
    // A ring 120 units across at 1:1,000 is some 1,500 picture units
    // round: a marker a cell, far fewer than the marks.
    EXPECT_LT(Count(part, "Z"), 3000u);
}

}  // namespace

}  // namespace r326
