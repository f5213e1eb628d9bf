#pragma once
// The sheet of the plan view: the picture's size on A4 landscape, the plot
// area where the survey is drawn and the panel beside it, and the mapping
// of ground coordinates onto the plot at a round print scale.

#include "plan/plan_model.h"
#include "survey/point_coordinates.h"

namespace r326 {

// The picture's size in SVG user units: the proportions of A4 landscape,
// one unit a quarter of a millimetre on that paper (the file says
// 297 mm × 210 mm), so the plan prints on A4 at a round scale.
inline constexpr double kPlanWidth = 1188.0;
inline constexpr double kPlanHeight = 840.0;
inline constexpr double kPaperMillimetresPerUnit = 0.25;

// The plot area, where the survey is drawn; the side panel lies to its
// right, the title above it.
inline constexpr double kPlotLeft = 16.0;
inline constexpr double kPlotTop = 56.0;
inline constexpr double kPlotWidth = 880.0;
inline constexpr double kPlotHeight = 768.0;
inline constexpr double kPlotBottom = kPlotTop + kPlotHeight;
inline constexpr double kPlotRight = kPlotLeft + kPlotWidth;

// The side panel (north arrow, scale bar, legend, counts, title block):
// 16 units from the plot and from the picture's right edge.
inline constexpr double kPanelLeft = kPlotLeft + kPlotWidth + 16.0;
inline constexpr double kPanelWidth = kPlanWidth - kPanelLeft - 16.0;
inline constexpr double kPanelMiddle = kPanelLeft + kPanelWidth / 2.0;

// How ground coordinates map onto the picture:
//   x = x0 + (easting − easting0) × scale,  y = y0 − (northing − northing0) × scale.
// The picture's root element carries these five values as data-x0, data-y0,
// data-easting0, data-northing0 and data-scale (shortest exact text), so a
// tool can find where any coordinate is drawn.
struct PlanMapping {
    double easting0 = 0.0;
    double northing0 = 0.0;
    double x0 = kPlotLeft + kPlotWidth / 2.0;
    double y0 = kPlotTop + kPlotHeight / 2.0;
    double scale = 1.0;  // picture units per unit of the data

    double X(double easting) const { return x0 + (easting - easting0) * scale; }
    double Y(double northing) const { return y0 - (northing - northing0) * scale; }
};

// True for a point the plan can draw: known, with finite easting and
// northing.
bool IsLocated(const PointCoordinates& at);

// The mapping that puts the middle of the located stations and points
// (finite coordinates only; the marks' extent for a large job) at the
// middle of the plot area and fits them all inside it, with a margin for
// the labels, at the largest scale whose print scale on A4
// (PrintScaleDenominator) is round. A spread below one unit of the data in
// both axes (a single point) is shown as one unit; with nothing located the
// mapping is the default one above.
PlanMapping FitPlan(const PlanModel& model);

// N of the print scale 1:N of the picture on A4 at `scale` picture units a
// metre; 0 when `scale` is not a positive finite number.
double PrintScaleDenominator(double scale);

// The smallest round scale denominator (1, 2, 2.5 or 5 × 10^k) of at least
// `denominator` (positive and finite); 0 otherwise.
double RoundScaleDenominator(double denominator);

// The smallest of 1, 2 and 5 × 10^k of at least `least` (within 1e-12 of
// it counts); 0 for a value that is not positive and finite.
double RoundUp125(double least);

// The largest of 1, 2 and 5 × 10^k of at most `most` (within 1e-12 of it
// counts); 0 for a value that is not positive and finite.
double RoundDown125(double most);

}  // namespace r326
