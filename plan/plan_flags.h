#pragma once
// The observations the adjustment flagged as blunders, on the plan: the
// sight of each drawn in the warning colour over a highlighting band, a
// ring around its point and "line N" (its download line) beside it: the
// sight, the ring and the text each an element of class "flagged" with
// data-line (the band's class is "flagged-band"). The report marks their
// records with the same lines.

#include <cstddef>
#include <string>
#include <vector>

#include "plan/drawn_plan.h"
#include "plan/label_grid.h"
#include "plan/markup_writer.h"
#include "plan/plan_model.h"

namespace r326 {

// The colour of what the adjustment flagged, and of the band under it.
inline constexpr const char* kWarningColour = "#e4007c";
inline constexpr const char* kWarningBandColour = "#ffe14d";

// A flagged observation found among the kept points.
struct FlaggedPoint {
    std::size_t point = 0;  // index into PlanModel::points
    long line = 0;          // its download line
    std::string text;       // FlagLineText of its flag
};

// Where a flag's point block is, as the plan and the report write it:
// "line 9", and in a job of several downloads "line 9 of day2.txt".
std::string FlagLineText(const PlanFlag& flag);

// The kept point of each flag of `model.adjustment` (in flag order): the
// flag's occurrence-th point observed from a station of the flag's station
// name with the flag's point name, the points' record bytes read as
// Latin-1. A flag without such a point (a large job keeps only its first
// records) is left out, and so is a second flag of a point already found.
std::vector<FlaggedPoint> FlaggedPoints(const PlanModel& model);

// A flagged observation where the plan draws it.
struct FlagMark {
    double stationX;  // its sight's start; NaN when its station is not drawn
    double stationY;
    double x;         // its point
    double y;
    long line;
    std::string text;  // "line 15"
    double textX = 0.0;  // where PlaceFlagTexts puts it
    double baseline = 0.0;
};

// The drawn flagged observations: a point the plan does not draw is left
// out, and so are all of a large job's (it draws no point of its own but
// its backsights).
std::vector<FlagMark> FlagMarks(const DrawnPlan& plan, const PlanModel& model);

// Places each text after the names are placed, so no name gives way to
// it: above right of its point, else below right, above left or below
// left, where the first is free of other labels, else above right anyway
// (a flag is never left out); takes its place in `grid`.
void PlaceFlagTexts(std::vector<FlagMark>& marks, LabelGrid& grid);

// The band and the sight of each, drawn under the points.
void WriteFlaggedSights(MarkupWriter& svg, const std::vector<FlagMark>& marks);

// The ring and the text of each, drawn over the markers.
void WriteFlagMarks(MarkupWriter& svg, const std::vector<FlagMark>& marks);

}  // namespace r326
