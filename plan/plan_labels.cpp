/*
 * Finds free places for station and point names around their markers, sets misclosure texts beside
 * their stations, and writes both as SVG text. Everything competes for room in one LabelGrid
 * handed in by the caller, and nothing here gives a box back, so whatever is taken first wins. The
 * station markers and the misclosures therefore have to be in the grid before PlaceLabels runs.
 * PlaceLabels fills plan.labels, which WriteLabels later writes out; ClosureTexts makes the list
 * that ReserveClosures and WriteClosures both use.
 */
#include "plan/plan_labels.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "plan/plan_markers.h"
#include "plan/svg_elements.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Between a marker and its label, picture units.
constexpr double kLabelGap = 2.0;
// The sizes a point's name is tried at, then a station's.
constexpr double kPointLabelSize = 10.0;
constexpr double kSmallPointLabelSize = 7.5;
constexpr double kStationLabelSize = 13.0;
constexpr double kSmallStationLabelSize = 10.0;
constexpr double kSmallestStationLabelSize = 8.0;
// A misclosure's text below and right of its station's symbol.
constexpr double kClosureOffsetX = 8.0;
constexpr double kClosureOffsetY = 20.0;
// Reserving and writing share this size, so the box taken fits the text. Such a text is 10.5 units
// high and rows are 12 apart, so stacked misclosures stay clear of each other.
constexpr double kClosureSize = 10.0;

// Tries the label of a marker of half-size `radius` at x, y: to the right,
// left, above and below, at each of `sizes` in turn. Returns false when no
// place is free.
bool PlaceLabel(LabelGrid& grid, const std::string& text, double x, double y, double radius,
                const double* sizes, std::size_t sizeCount, bool station, PlacedLabel& label)
{
    const std::size_t chars = CharCount(text);
    // All four sides are tried at one size before the next size is, so `sizes` has to run from the
    // preferred to the smallest.
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const double size = sizes[s];
        const double width = static_cast<double>(chars) * kCharWidthEm * size;
        // Centres the box, not the baseline, on y: at size 10 the baseline lies 2.75 below the
        // marker's centre and the box reaches 5.25 to either side of it.
        const double middle = y + (kAscentEm - kDescentEm) * size / 2.0;
        const double starts[4][2] = {
            {x + radius + kLabelGap, middle},
            {x - radius - kLabelGap - width, middle},
            {x - width / 2.0, y - radius - kLabelGap - kDescentEm * size},
            {x - width / 2.0, y + radius + kLabelGap + kAscentEm * size},
        };
        for (const auto& start : starts) {
            const LabelBox box = TextBox(start[0], start[1], size, chars);
            if (!grid.IsFree(box)) continue;
            grid.Take(box);
            // Written only when a place was found; after a false return `label` still holds
            // whatever it held before.
            label = {text, start[0], start[1], size, station};
            return true;
        }
    }
    return false;
}

}  // namespace

LabelBox TextBox(double x, double baseline, double size, std::size_t chars)
{
    // y grows downwards, so the ascent is subtracted to get the top: 4 characters of size 10 at x
    // 100 on baseline 200 span 100 to 124 across and 192 to 202.5 down.
    return {x, baseline - kAscentEm * size, x + static_cast<double>(chars) * kCharWidthEm * size,
            baseline + kDescentEm * size};
}

LabelBox MarkerBox(double x, double y, double radius)
{
    return {x - radius, y - radius, x + radius, y + radius};
}

void PlaceLabels(DrawnPlan& plan, LabelGrid& grid)
{
    const double stationSizes[] = {kStationLabelSize, kSmallStationLabelSize,
                                   kSmallestStationLabelSize};
    const double pointSizes[] = {kPointLabelSize, kSmallPointLabelSize};
    PlacedLabel label;
    for (const DrawnStation& station : plan.stations) {
        const double radius =
            station.look == StationLook::Triangle ? kStationRadius : kStationDotRadius;
        if (PlaceLabel(grid, Latin1AsUtf8(station.name), station.x, station.y, radius,
                       stationSizes, 3, true, label))
            plan.labels.push_back(label);
        else
            ++plan.labelsLeftOut;
    }
    // The points of a large job are not counted in labelsLeftOut either.
    if (plan.large) return;
    // All markers go in before the first point name, so a name cannot land on the marker of a
    // point later in the list. Station names are already placed by now and may lie across point
    // markers.
    for (const DrawnPoint& point : plan.points)
        if (point.marked) grid.Take(MarkerBox(point.x, point.y, kPointRadius));
    // A listed point that is a drawn station is named by its station's
    // label. A target read in both faces (or observed again) from nearly
    // the same place is one point to the reader: one label.
    std::unordered_set<std::string> stations;
    for (const DrawnStation& station : plan.stations) stations.insert(station.name);
    std::unordered_map<std::string, std::pair<double, double>> labelled;
    for (const DrawnPoint& point : plan.points) {
        if (!point.marked || (point.listed != nullptr && stations.count(point.name) > 0)) continue;
        const auto seen = labelled.find(point.name);
        if (seen != labelled.end() && std::hypot(seen->second.first - point.x,
                                                 seen->second.second - point.y) < kPointRadius)
            continue;
        // Noted before the attempt, so that a repeat close by is neither tried again nor counted
        // twice when there was no room. A repeat at least kPointRadius away gets its own label and
        // becomes the place that later ones are compared with.
        labelled[point.name] = {point.x, point.y};
        if (PlaceLabel(grid, Latin1AsUtf8(point.name), point.x, point.y, kPointRadius, pointSizes, 2,
                       false, label))
            plan.labels.push_back(label);
        else
            ++plan.labelsLeftOut;
    }
}

void WriteLabels(MarkupWriter& svg, const std::vector<PlacedLabel>& labels)
{
    svg.Start("g");
    svg.Attribute("class", "labels");
    svg.Attribute("font-family", kLabelFont);
    svg.Attribute("fill", "#1a1a1a");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "2.5");
    svg.Attribute("stroke-linejoin", "round");
    // Paints the white outline beneath the fill, so it sets the letters off from the lines behind
    // them without eating into their strokes.
    svg.Attribute("paint-order", "stroke");
    svg.Newline();
    for (const PlacedLabel& label : labels) {
        svg.Start("text");
        svg.Attribute("x", label.x);
        svg.Attribute("y", label.baseline);
        svg.Attribute("font-size", label.size, 1);
        if (label.station) svg.Attribute("font-weight", "bold");
        svg.Text(label.text);
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

std::vector<ClosureText> ClosureTexts(const DrawnPlan& plan, const PlanModel& model)
{
    std::vector<ClosureText> texts;
    std::map<std::string, int> rows;  // texts already beside each name: the next goes below
    for (const PlanClosure& closure : model.closures) {
        double x = 0.0, y = 0.0;
        bool found = false;
        // Stations are searched before points and the first match is kept, so a name that is both
        // gets its text at the station.
        for (const DrawnStation& station : plan.stations)
            if (!found && station.name == closure.at) {
                x = station.x;
                y = station.y;
                found = true;
            }
        for (const DrawnPoint& point : plan.points)
            if (!found && point.name == closure.at) {
                x = point.x;
                y = point.y;
                found = true;
            }
        if (!found) continue;
        // Reached only for names that are drawn. The texts at one name get baselines 20, 32 and 44
        // below its centre, and so on.
        const int row = rows[closure.at]++;
        texts.push_back({x + kClosureOffsetX, y + kClosureOffsetY + row * kClosureSize * 1.2,
                         closure.text});
    }
    return texts;
}

void ReserveClosures(const std::vector<ClosureText>& texts, LabelGrid& grid)
{
    // Taken without asking whether the place is free: a misclosure keeps its fixed position and
    // the names have to give way.
    for (const ClosureText& closure : texts)
        grid.Take(TextBox(closure.x, closure.baseline, kClosureSize, CharCount(closure.text)));
}

void WriteClosures(MarkupWriter& svg, const std::vector<ClosureText>& texts)
{
    svg.Start("g");
    svg.Attribute("class", "closures");
    svg.Attribute("fill", kLegColour);
    svg.Newline();
    for (const ClosureText& closure : texts)
        WriteText(svg, closure.x, closure.baseline, kClosureSize, closure.text);
    svg.End();
    svg.Newline();
}

}  // namespace r326
