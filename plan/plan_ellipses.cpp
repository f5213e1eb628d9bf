/*
 * Works out how much the error ellipses must be enlarged to be seen, and writes them and their
 * legend rows as SVG. EllipseExaggeration derives the factor from the largest semi-major axis; the
 * two writers read it from the drawn plan and write nothing when it is not positive. DrawsEllipse
 * decides both which points are measured and which are drawn, and EllipsePath makes the outline
 * for the plan and the legend alike.
 */
#include "plan/plan_ellipses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/angle_constants.h"
#include "plan/plan_panel.h"
#include "plan/plan_sheet.h"
#include "plan/svg_elements.h"

namespace r326 {

namespace {

// The ellipses' colour and line.
constexpr const char* kEllipseColour = "#8a1f9e";
constexpr const char* kEllipseWidth = "1.2";
// The longest bar of the ellipses' scale in the legend, picture units.
constexpr double kEllipseBarMaxLength = 70.0;
// The ellipse drawn in the legend row, semi-axes in picture units.
constexpr double kLegendEllipseMajor = 9.0;
constexpr double kLegendEllipseMinor = 5.0;

// The points whose ellipses are drawn: determined, not fixed, with an
// ellipse; a large job's network points only.
bool DrawsEllipse(const AdjustedPoint& point, bool large)
{
    // Network points pass in a job of either size, side shots only when the job is not large, and
    // a point of another role never.
    if (point.role != PointRole::Network && (large || point.role != PointRole::SideShot))
        return false;
    // The coordinates and the major axis must be finite, because a NaN or infinity would end up in
    // the path text. A major axis of zero is left out too.
    return std::isfinite(point.easting) && std::isfinite(point.northing) &&
           std::isfinite(point.ellipse.semiMajor) && point.ellipse.semiMajor > 0.0;
}

// An ellipse centred at x, y with semi-axes a (along `bearing`, gon
// clockwise from north) and b in picture units, as two arcs.
std::string EllipsePath(double x, double y, double a, double b, double bearing)
{
    const double radians = bearing * kRadPerGon;
    const double dx = a * std::sin(radians);
    // Picture y grows downwards, so north is negative: bearing 0 gives (0, -a) and bearing 100 gon
    // gives (a, 0). For 50 gon the rotation below is 45 - 90 = -45 degrees, which points up and to
    // the right, as dx and dy do.
    const double dy = -a * std::cos(radians);
    // SVG turns the x axis clockwise towards y (down): north is -90 degrees.
    const double rotation = bearing * kDegreesPerGon - 90.0;
    std::string d = "M";
    auto point = [&d](double px, double py) {
        AppendFixed(d, px, 2);
        d += ',';
        AppendFixed(d, py, 2);
    };
    auto arc = [&](double px, double py) {
        d += 'A';
        // The same helper writes the two radii here, since an arc takes them as a number pair just
        // like a point.
        point(a, b);
        d += ' ';
        AppendFixed(d, rotation, 2);
        d += " 1 0 ";
        point(px, py);
    };
    // The outline starts at one end of the major axis, runs to the opposite end and back. Two arcs
    // are needed because SVG leaves out an arc whose end equals its start; with the same sweep
    // flag in both, the second takes the other side.
    point(x + dx, y + dy);
    arc(x - dx, y - dy);
    arc(x + dx, y + dy);
    return d + 'Z';
}

}  // namespace

double EllipseExaggeration(const PlanModel& model, double scale)
{
    // The negated comparison also turns away a NaN scale, which `scale <= 0.0` would let through
    // to the next test.
    if (!model.adjustment.done || !(scale > 0.0) || !std::isfinite(scale)) return 0.0;
    // This has to agree with plan.large, which WriteEllipses uses, or the factor would be measured
    // on other points than the ones drawn.
    const bool large = model.marks != nullptr;
    double largest = 0.0;
    for (const AdjustedPoint& point : model.adjustment.points)
        if (DrawsEllipse(point, large)) largest = std::max(largest, point.ellipse.semiMajor);
    // With a largest axis of 0.015 and a scale of 2, 24 / 0.03 = 800 is rounded down to 500, and
    // that axis is drawn 15 units long. Rounding up to 1000 would give 30 and break the limit of
    // 24.
    return largest > 0.0 ? RoundDown125(kEllipseLargestDrawn / (largest * scale)) : 0.0;
}

void WriteEllipses(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model)
{
    if (plan.ellipseFactor <= 0.0) return;
    svg.Start("g");
    svg.Attribute("class", "ellipses");
    svg.Attribute("data-factor", ShortestText(plan.ellipseFactor));
    svg.Attribute("fill", "none");
    svg.Attribute("stroke", kEllipseColour);
    svg.Attribute("stroke-width", kEllipseWidth);
    svg.Newline();
    // Only the semi-axes get the enlargement; the centres go through the plain mapping, so each
    // ellipse stays on its point.
    const double units = plan.ellipseFactor * plan.mapping.scale;
    for (const AdjustedPoint& point : model.adjustment.points) {
        if (!DrawsEllipse(point, plan.large)) continue;
        const double x = plan.mapping.X(point.easting);
        const double y = plan.mapping.Y(point.northing);
        svg.Start("path");
        svg.Attribute("class", "ellipse");
        svg.Attribute("data-name", point.name);
        // The data attributes keep the values as adjusted, without the enlargement that the path
        // has.
        svg.Attribute("data-semi-major", ShortestText(point.ellipse.semiMajor));
        svg.Attribute("data-semi-minor", ShortestText(point.ellipse.semiMinor));
        svg.Attribute("data-bearing", ShortestText(point.ellipse.bearing));
        svg.Attribute("d", EllipsePath(x, y, point.ellipse.semiMajor * units,
                                       point.ellipse.semiMinor * units, point.ellipse.bearing));
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

double WriteEllipseLegend(MarkupWriter& svg, const DrawnPlan& plan, double y, double symbolX,
                          double textX, double textDrop)
{
    if (plan.ellipseFactor <= 0.0) return 0.0;
    svg.Start("path");
    svg.Attribute("d", EllipsePath(symbolX, y, kLegendEllipseMajor, kLegendEllipseMinor, 50.0));
    svg.Attribute("fill", "none");
    svg.Attribute("stroke", kEllipseColour);
    svg.Attribute("stroke-width", kEllipseWidth);
    svg.End();
    svg.Newline();
    WriteText(svg, textX, y + textDrop, kPanelTextSize,
              "Error ellipse 1σ × " + Grouped(plan.ellipseFactor));
    y += kLegendRow;
    // Picture units for one millimetre of ellipse, the semi-axes being in metres. A factor of 500
    // at scale 2 gives 1 unit per mm, so of the 70 units at most a bar of 50 mm is chosen, drawn
    // 50 units long.
    const double unitsPerMm = plan.ellipseFactor * plan.mapping.scale / kMmPerMetre;
    const double mm = RoundDown125(kEllipseBarMaxLength / unitsPerMm);
    // The symbol's row is already written by now, so its height is still returned and the caller
    // can move on by it.
    if (mm <= 0.0) return kLegendRow;
    const double length = mm * unitsPerMm;
    svg.Start("line");
    svg.Attribute("class", "ellipse-scale");
    svg.Attribute("data-length-mm", ShortestText(mm));
    svg.Attribute("x1", textX);
    svg.Attribute("y1", y);
    svg.Attribute("x2", textX + length);
    svg.Attribute("y2", y);
    svg.Attribute("stroke", kEllipseColour);
    svg.Attribute("stroke-width", "3");
    svg.End();
    svg.Newline();
    WriteText(svg, textX + length + 6.0, y + textDrop, kPanelTextSize,
              LengthText(mm, "mm") + " of ellipse");
    return 2.0 * kLegendRow;
}

}  // namespace r326
