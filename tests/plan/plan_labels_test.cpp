// The labels: the collision grid, names placed where they overlap nothing
// (markers, other names, misclosures), one name for a target read twice.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plan/label_grid.h"
#include "plan/plan_view.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

TEST(LabelGridTest, BoxesOnlyWhereNothingIsYet)
{
    LabelGrid grid(0.0, 0.0, 100.0, 50.0, 2.0);
    const LabelBox first{10.0, 10.0, 30.0, 20.0};
    EXPECT_TRUE(grid.IsFree(first));
    grid.Take(first);
    EXPECT_FALSE(grid.IsFree(first));
    EXPECT_FALSE(grid.IsFree({29.0, 19.0, 40.0, 25.0}));  // overlaps a corner
    EXPECT_TRUE(grid.IsFree({33.0, 10.0, 50.0, 20.0}));   // beside it, a cell apart
    EXPECT_TRUE(grid.IsFree({10.0, 23.0, 30.0, 30.0}));   // below it
    EXPECT_FALSE(grid.IsFree({90.0, 10.0, 101.0, 20.0}));  // crosses the right edge
    EXPECT_FALSE(grid.IsFree({10.0, -1.0, 20.0, 5.0}));    // crosses the top
    EXPECT_FALSE(grid.IsFree({std::nan(""), 1.0, 5.0, 5.0}));
    grid.Take({-50.0, 40.0, 5.0, 80.0});  // partly outside: the inside part is taken
    EXPECT_FALSE(grid.IsFree({0.0, 41.0, 4.0, 45.0}));
}

TEST(PlanViewTest, CrowdedLabelsNeverOverlap)
{
    const std::string svg = Svg(Ring(300, 5));
    const std::vector<Box> boxes = LabelBoxes(svg);
    ASSERT_GT(boxes.size(), 10u);
    EXPECT_LT(boxes.size(), 302u);  // some are left out ...
    EXPECT_NE(svg.find("labels left out where crowded"), std::string::npos);  // ... and it says so
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const bool apart = boxes[i].right <= boxes[j].left || boxes[j].right <= boxes[i].left ||
                               boxes[i].bottom <= boxes[j].top || boxes[j].bottom <= boxes[i].top;
            ASSERT_TRUE(apart) << "labels " << i << " and " << j << " overlap";
        }
    // Every point keeps its marker, labelled or not.
    EXPECT_EQ(OfClass(svg, "point").size(), 301u);
}

TEST(PlanViewTest, StationsKeepTheirNamesAmongCrowdedPoints)
{
    PlanModel model;
    model.stations.push_back(Station("S7", 0.0, 0.0));
    model.points.push_back(Point("S7", "far", "", 100.0, 100.0));
    for (int i = 0; i < 400; ++i) {
        const std::string name = "P" + std::to_string(i);
        model.points.push_back(Point("S7", name.c_str(), "", (i % 20) * 0.5 - 5.0, (i / 20) * 0.5 - 5.0));
    }
    const std::string svg = Svg(model);
    const std::size_t labels = svg.find("class=\"labels\"");
    EXPECT_NE(svg.find("font-weight=\"bold\">S7</text>", labels), std::string::npos);
}

TEST(PlanViewTest, SpacedLabelsAreAllShown)
{
    PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    EXPECT_EQ(LabelBoxes(svg).size(), 5u);  // two stations and three points
    EXPECT_EQ(svg.find("left out"), std::string::npos);
}

TEST(PlanViewTest, ATargetReadInBothFacesHasOneLabel)
{
    PlanModel model = SmallSurvey();
    const std::size_t before = LabelBoxes(Svg(model)).size();
    PlanPoint again = model.points.back();
    again.at.easting += 0.001;  // the face-2 pointing lands a millimetre away
    model.points.push_back(again);
    EXPECT_EQ(LabelBoxes(Svg(model)).size(), before);
}

TEST(PlanViewTest, NoLabelIsWrittenAcrossAMisclosure)
{
    // A point just below and right of station B, where its misclosure's
    // text goes: its name must be placed elsewhere.
    PlanModel model = SmallSurvey();
    model.points.push_back(Point("A", "B", "FS", 1050.0, 1980.0));
    model.points.push_back(Point("B", "NEAR", "KERB", 1050.5, 1979.0));
    model.closures.push_back({"B", "misclosure 6 mm, 1:92000 (from A)"});
    const std::string svg = Svg(model);
    const std::size_t at = svg.find("class=\"closures\"");
    ASSERT_NE(at, std::string::npos);
    const std::string closures = svg.substr(at, svg.find("</g>", at) - at);
    std::vector<Box> texts;
    for (const auto& [tag, attributes] : StartTags(closures))
        if (tag == "text") {
            const double x = std::stod(attributes.at("x")), y = std::stod(attributes.at("y"));
            texts.push_back({x, y - 0.8 * 10.0, x + 0.6 * 10.0 * 33, y + 0.25 * 10.0});
        }
    ASSERT_EQ(texts.size(), 1u);
    for (const Box& label : LabelBoxes(svg)) {
        const bool apart = label.right <= texts[0].left || label.left >= texts[0].right ||
                           label.bottom <= texts[0].top || label.top >= texts[0].bottom;
        EXPECT_TRUE(apart) << label.left << "," << label.top;
    }
}

}  // namespace

}  // namespace r326
