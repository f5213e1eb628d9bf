#include "plan/plan_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plan/plan_labels.h"
#include "plan/svg_elements.h"

namespace r326 {

namespace {

// Ticks this long on the frame; values this large and this far in from
// the frame, picture units.
constexpr double kTickLength = 7.0;
constexpr double kGridTextSize = 9.0;
constexpr double kGridTextInset = 3.0;
// The characters before a value: its axis letter and a blank.
constexpr double kAxisPrefixChars = 2.0;
// The most grid lines drawn across one axis (a safeguard for odd scales).
constexpr int kMaxGridLines = 64;
constexpr const char* kGridColour = "#dcdcdc";
constexpr const char* kGridTextColour = "#606060";

// The grid lines across the plot: the values k × interval in each axis
// from first to last, as k; an axis whose flag is false has none.
struct GridLines {
    double interval = 0.0;
    bool eastings = false;
    double firstE = 0.0;
    double lastE = 0.0;
    bool northings = false;
    double firstN = 0.0;
    double lastN = 0.0;
};

// The grid values k × interval that lie within [low, high], as k.
bool GridRange(double low, double high, double interval, double& first, double& last)
{
    first = std::ceil(low / interval);
    last = std::floor(high / interval);
    return std::isfinite(first) && std::isfinite(last) && first <= last &&
           last - first < kMaxGridLines;
}

// The lines of `interval` (positive) that cross the plot at `mapping`.
GridLines LinesAcrossThePlot(const PlanMapping& mapping, double interval)
{
    const double westEdge = mapping.easting0 + (kPlotLeft - mapping.x0) / mapping.scale;
    const double eastEdge = mapping.easting0 + (kPlotRight - mapping.x0) / mapping.scale;
    const double southEdge = mapping.northing0 - (kPlotBottom - mapping.y0) / mapping.scale;
    const double northEdge = mapping.northing0 - (kPlotTop - mapping.y0) / mapping.scale;
    GridLines lines;
    lines.interval = interval;
    lines.eastings = GridRange(westEdge, eastEdge, interval, lines.firstE, lines.lastE);
    lines.northings = GridRange(southEdge, northEdge, interval, lines.firstN, lines.lastN);
    return lines;
}

// "E 4950" or "N 8100": the axis, a blank and the value.
std::string GridValue(char axis, double k, double interval)
{
    std::string text{axis, ' '};
    AppendFixed(text, k * interval, RoundDecimals(interval));
    return text;
}

// Appends a path segment from x1, y1 to x2, y2 to `d`.
void AppendSegment(std::string& d, double x1, double y1, double x2, double y2)
{
    d += 'M';
    AppendFixed(d, x1, MarkupWriter::kCoordinateDecimals);
    d += ',';
    AppendFixed(d, y1, MarkupWriter::kCoordinateDecimals);
    d += 'L';
    AppendFixed(d, x2, MarkupWriter::kCoordinateDecimals);
    d += ',';
    AppendFixed(d, y2, MarkupWriter::kCoordinateDecimals);
}

// The faint lines across the plot as one path, the ticks on the frame as
// another; neither without lines.
void WriteLinesAndTicks(MarkupWriter& svg, const PlanMapping& mapping, const GridLines& grid)
{
    std::string lines;
    std::string ticks;
    if (grid.eastings)
        for (double k = grid.firstE; k <= grid.lastE; ++k) {
            const double x = mapping.X(k * grid.interval);
            AppendSegment(lines, x, kPlotTop, x, kPlotBottom);
            AppendSegment(ticks, x, kPlotTop, x, kPlotTop + kTickLength);
            AppendSegment(ticks, x, kPlotBottom - kTickLength, x, kPlotBottom);
        }
    if (grid.northings)
        for (double k = grid.firstN; k <= grid.lastN; ++k) {
            const double y = mapping.Y(k * grid.interval);
            AppendSegment(lines, kPlotLeft, y, kPlotRight, y);
            AppendSegment(ticks, kPlotLeft, y, kPlotLeft + kTickLength, y);
            AppendSegment(ticks, kPlotRight - kTickLength, y, kPlotRight, y);
        }
    if (lines.empty()) return;
    svg.Start("path");
    svg.Attribute("d", lines);
    svg.Attribute("stroke", kGridColour);
    svg.Attribute("stroke-width", "0.5");
    svg.Attribute("fill", "none");
    svg.End();
    svg.Newline();
    svg.Start("path");
    svg.Attribute("class", "ticks");
    svg.Attribute("d", ticks);
    svg.Attribute("stroke", "#404040");
    svg.Attribute("stroke-width", "1");
    svg.Attribute("fill", "none");
    svg.End();
    svg.Newline();
}

// The values of the lines, each after its axis letter: northings down the
// left side, eastings along the bottom keeping clear of them; each value's box is taken in `taken`.
void WriteValues(MarkupWriter& svg, const PlanMapping& mapping, const GridLines& grid,
                 LabelGrid& taken)
{
    svg.Start("g");
    svg.Attribute("class", "grid-values");
    svg.Attribute("fill", kGridTextColour);
    svg.Attribute("font-family", kLabelFont);
    svg.Newline();
    const double eastBaseline = kPlotBottom - kTickLength - kGridTextInset;
    const double northX = kPlotLeft + kTickLength + kGridTextInset;
    double northColumn = 0.0;  // the widest northing value
    if (grid.northings)
        for (double k = grid.firstN; k <= grid.lastN; ++k) {
            const std::string text = GridValue('N', k, grid.interval);
            const double y = mapping.Y(k * grid.interval) + kGridTextSize * 0.35;
            if (y > eastBaseline - 2.0 * kGridTextSize || y < kPlotTop + kGridTextSize + 2.0) continue;
            const LabelBox box = TextBox(northX, y, kGridTextSize, text.size());
            northColumn = std::max(northColumn, box.right);
            taken.Take(box);
            WriteText(svg, northX, y, kGridTextSize, text);
        }
    if (grid.eastings)
        for (double k = grid.firstE; k <= grid.lastE; ++k) {
            const std::string text = GridValue('E', k, grid.interval);
            const double width = static_cast<double>(text.size()) * kCharWidthEm * kGridTextSize;
            // The text's middle, half the "E " left of the line: the value
            // itself is centred on its line.
            const double x =
                mapping.X(k * grid.interval) - kAxisPrefixChars * kCharWidthEm * kGridTextSize / 2.0;
            if (x - width / 2.0 < std::max(northColumn, kPlotLeft) + kGridTextInset ||
                x + width / 2.0 > kPlotRight - kGridTextInset)
                continue;
            taken.Take(TextBox(x - width / 2.0, eastBaseline, kGridTextSize, text.size()));
            WriteText(svg, x, eastBaseline, kGridTextSize, text, "middle");
        }
    svg.End();
    svg.Newline();
}

}  // namespace

double GridInterval(double scale, double minSpacing)
{
    if (!(scale > 0.0) || !std::isfinite(scale) || !(minSpacing > 0.0)) return 0.0;
    return RoundUp125(minSpacing / scale);
}

void WriteGrid(MarkupWriter& svg, const PlanMapping& mapping, LabelGrid& grid)
{
    const double interval = GridInterval(mapping.scale, kGridMinSpacing);
    if (interval <= 0.0) return;
    const GridLines lines = LinesAcrossThePlot(mapping, interval);
    svg.Start("g");
    svg.Attribute("class", "grid");
    svg.Attribute("data-interval", ShortestText(interval));
    svg.Newline();
    WriteLinesAndTicks(svg, mapping, lines);
    WriteValues(svg, mapping, lines, grid);
    svg.End();
    svg.Newline();
}

}  // namespace r326
