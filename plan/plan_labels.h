#pragma once
// The texts written on the plot: the station and point names, placed where
// they overlap nothing, and the misclosures beside the stations they were
// measured at. Labels never overlap: station names are placed first, then
// point names, smaller or left out where crowded.

#include <cstddef>
#include <string>
#include <vector>

#include "plan/drawn_plan.h"
#include "plan/label_grid.h"
#include "plan/markup_writer.h"

namespace r326 {

// Labels are monospace: a character is 0.6 em wide; a text rises 0.8 em
// above its baseline and drops 0.25 em below it.
inline constexpr double kCharWidthEm = 0.6;
inline constexpr double kAscentEm = 0.8;
inline constexpr double kDescentEm = 0.25;
// The cell of the labels' collision grid, picture units.
inline constexpr double kLabelCell = 2.0;

// The box of `chars` characters of `size` starting at x on `baseline`.
LabelBox TextBox(double x, double baseline, double size, std::size_t chars);

// The box of a marker of half-size `radius` centred at x, y.
LabelBox MarkerBox(double x, double y, double radius);

// Places the labels: station names first, kept clear of the station
// markers and the grid values, so a station keeps its name among crowded
// points; then the point names in download order, kept clear of every
// marker and label. A large job's points get no labels. Each is tried
// right, left, above and below its marker, at each of its sizes in turn;
// one that finds no place is counted as left out.
void PlaceLabels(DrawnPlan& plan, LabelGrid& grid);

void WriteLabels(MarkupWriter& svg, const std::vector<PlacedLabel>& labels);

// A misclosure's text where it is written.
struct ClosureText {
    double x;
    double baseline;
    std::string text;
};

// Each misclosure beside the station it was measured at (or the point,
// for a control point not set up), one below the other at one name; one
// at a name not drawn is left out.
std::vector<ClosureText> ClosureTexts(const DrawnPlan& plan, const PlanModel& model);

// Takes the misclosures' places in `grid` before any label is placed, so
// that no name is written across them.
void ReserveClosures(const std::vector<ClosureText>& texts, LabelGrid& grid);

void WriteClosures(MarkupWriter& svg, const std::vector<ClosureText>& texts);

}  // namespace r326
