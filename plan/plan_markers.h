#pragma once
// The markers of the plan view: the stations (triangles, or their mark's
// dot where crowded), the points (their code's symbol), and the sight
// lines from each station to its points, backsights and traverse legs
// drawn apart. Arranging places them on the plot; writing draws them.

#include "plan/drawn_plan.h"
#include "plan/label_grid.h"
#include "plan/markup_writer.h"

namespace r326 {

// The colours of the lines from a station: a sight, a backsight, a leg of
// the traverse (a sight to another station).
inline constexpr const char* kSightColour = "#8c8c8c";
inline constexpr const char* kBacksightColour = "#c00000";
inline constexpr const char* kLegColour = "#1a3d7c";

// Places the located stations of `model` in download order: a triangle
// where it covers no other station's triangle or dot, else its dot where
// that is free, else none (counted as hidden). The drawn markers' boxes are
// taken in `grid`, so no label covers them.
void ArrangeStations(const PlanModel& model, DrawnPlan& plan, LabelGrid& grid);

// Places every located point of `model` with its code (in byte order, each
// with its style and count) and the station its sight starts at: the first
// located station of its station's name. Counts the points not located.
// With the job's complete point list the records place only their sights
// and each located listed point is one marker, the codes counted by it.
void ArrangePoints(const PlanModel& model, DrawnPlan& plan);

// A large job: every mark into its cell of one picture unit (the cell
// shows the code of the last mark drawn into it, one path per code), the
// backsights as markers of their own with their sights. A mark is a
// backsight when the model's markBacksights list its name under its
// setup's station name.
void ArrangeMarks(const PlanModel& model, DrawnPlan& plan);

// The symbols (one per kSymbolCount), the station's triangle and its dot,
// for the markers to use.
void WriteDefinitions(MarkupWriter& svg);

// The sight lines of the points drawn one by one: the backsights (dashed
// and red) when `backsights`, else the others; a traverse leg is left to
// WriteLegs.
void WriteSights(MarkupWriter& svg, const DrawnPlan& plan, bool backsights);
// The sights from one station to another of the traverse.
void WriteLegs(MarkupWriter& svg, const DrawnPlan& plan);
// A large job's cells, one path per code.
void WriteCells(MarkupWriter& svg, const DrawnPlan& plan);
// The points' markers, each with its name and code, and (but for a large
// job's backsights) a tooltip of its coordinates in `model`'s unit.
void WritePoints(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model);
void WriteStations(MarkupWriter& svg, const DrawnPlan& plan);

}  // namespace r326
