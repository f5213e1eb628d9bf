#include "plan/plan_view.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "plan/label_grid.h"
#include "plan/markup_writer.h"
#include "text/shortest_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {


// Room left free inside the plot area around the fitted survey, for the
// labels of the outermost points.
constexpr double kFitMargin = 40.0;
// The smallest spread shown, in units of the data (a single point).
constexpr double kMinimumSpread = 1.0;

// The side panel: north arrow, scale bar, legend, counts.
constexpr double kPanelLeft = kPlotLeft + kPlotWidth + 16.0;
constexpr double kPanelWidth = kPlanWidth - kPanelLeft - 16.0;
constexpr double kPanelMiddle = kPanelLeft + kPanelWidth / 2.0;
constexpr double kNorthArrowTop = kPlotTop + 4.0;
constexpr double kNorthArrowLength = 44.0;
constexpr double kNorthArrowHalfWidth = 10.0;
constexpr double kScaleBarTop = kPlotTop + 96.0;
constexpr double kScaleBarHeight = 6.0;
// Room is left at both ends for the labels under the ends of the bar.
constexpr double kScaleBarMaxLength = kPanelWidth - 72.0;
constexpr double kLegendTop = kPlotTop + 150.0;
constexpr double kLegendRow = 18.0;
constexpr double kLegendTextIndent = 26.0;
constexpr double kFooterRows = 3.0;  // lines of counts below the legend

// Title band above the plot area.
constexpr double kTitleBaseline = 24.0;
constexpr double kSubtitleBaseline = 44.0;
constexpr double kTitleSize = 18.0;
constexpr double kSubtitleSize = 12.0;
constexpr double kPanelTextSize = 12.0;
// Characters of the title that fit across the picture; a longer one ends
// in an ellipsis.
constexpr std::size_t kTitleChars = 90;

// Markers: half their size, in picture units.
constexpr double kPointRadius = 4.0;
constexpr double kStationRadius = 9.0;  // circumradius of the triangle

// Labels: monospace, so their width is known (0.6 em a character).
constexpr double kCharWidthEm = 0.6;
constexpr double kAscentEm = 0.8;
constexpr double kDescentEm = 0.25;
constexpr double kLabelGap = 2.0;       // between a marker and its label
constexpr double kPointLabelSize = 10.0;
constexpr double kSmallPointLabelSize = 7.5;
constexpr double kStationLabelSize = 13.0;
constexpr double kSmallStationLabelSize = 10.0;
constexpr double kLabelCell = 2.0;      // cell of the collision grid
// Characters of a code shown in the legend; longer ones end in an ellipsis.
constexpr std::size_t kLegendCodeChars = 22;

constexpr const char* kLabelFont = "DejaVu Sans Mono, Liberation Mono, monospace";
constexpr const char* kTextFont = "DejaVu Sans, Liberation Sans, Arial, sans-serif";
constexpr const char* kSightColour = "#8c8c8c";
constexpr const char* kBacksightColour = "#c00000";
constexpr const char* kLegColour = "#1a3d7c";
// A misclosure's text below and right of its station's symbol.
constexpr double kClosureOffsetX = 8.0;
constexpr double kClosureOffsetY = 20.0;
constexpr double kClosureSize = 10.0;
constexpr const char* kNoCodeText = "(no code)";

// Colours of the codes: the Okabe–Ito palette without its yellow, told
// apart by people with the common colour-vision deficiencies.
constexpr std::string_view kColours[kColourCount] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                     "#e69f00", "#56b4e9", "#000000"};
// The symbols, each drawn around 0,0 in <defs>.
constexpr const char* kSymbolIds[kSymbolCount] = {"m0", "m1", "m2", "m3"};

bool IsLocated(const PointCoordinates& at)
{
    return at.known && std::isfinite(at.easting) && std::isfinite(at.northing);
}

std::string Utf8(const std::string& recordBytes)
{
    return Latin1AsUtf8(recordBytes);
}

std::size_t CharCount(const std::string& utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The first `count` characters of `utf8`, with an ellipsis when cut.
std::string Shortened(const std::string& utf8, std::size_t count)
{
    if (CharCount(utf8) <= count) return utf8;
    std::size_t chars = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
            if (chars == count - 1) break;
            ++chars;
        }
        ++at;
    }
    return utf8.substr(0, at) + "\xE2\x80\xA6";
}

// The shortest exact text of a finite `value`.
std::string ShortestText(double value)
{
    char text[kShortestNumberSize];
    return std::string(text, WriteShortestNumber(text, value));
}

std::string CodeText(const std::string& code)
{
    return code.empty() ? std::string(kNoCodeText) : Utf8(code);
}

// A point as it is drawn.
struct DrawnPoint {
    const PlanPoint* point;
    double x;
    double y;
    int code;  // index into the sorted codes
};

struct DrawnStation {
    const PlanStation* station;
    double x;
    double y;
};

struct Plan {
    PlanMapping mapping;
    std::vector<std::string> codes;  // distinct codes of the drawn points, byte order
    std::vector<std::size_t> codeCounts;
    std::vector<DrawnStation> stations;
    std::vector<DrawnPoint> points;
    std::size_t unlocated = 0;  // points not drawn
};

Plan Arrange(const PlanModel& model)
{
    Plan plan;
    plan.mapping = FitPlan(model);
    for (const PlanStation& station : model.stations)
        if (IsLocated(station.mark))
            plan.stations.push_back({&station, plan.mapping.X(station.mark.easting),
                                     plan.mapping.Y(station.mark.northing)});
    std::map<std::string, int> codeIndex;
    for (const PlanPoint& point : model.points)
        if (IsLocated(point.at)) codeIndex.emplace(point.code, 0);
    for (auto& [code, index] : codeIndex) {
        index = static_cast<int>(plan.codes.size());
        plan.codes.push_back(code);
    }
    plan.codeCounts.assign(plan.codes.size(), 0);
    for (const PlanPoint& point : model.points) {
        if (!IsLocated(point.at)) {
            ++plan.unlocated;
            continue;
        }
        const int code = codeIndex[point.code];
        ++plan.codeCounts[static_cast<std::size_t>(code)];
        plan.points.push_back(
            {&point, plan.mapping.X(point.at.easting), plan.mapping.Y(point.at.northing), code});
    }
    return plan;
}

// The drawn station a point was observed from: the first located station
// of that name.
const DrawnStation* StationOf(const Plan& plan, const std::string& name)
{
    for (const DrawnStation& station : plan.stations)
        if (station.station->name == name) return &station;
    return nullptr;
}

void WriteDefinitions(MarkupWriter& svg)
{
    const double r = kPointRadius;
    svg.Start("defs");
    svg.Newline();
    svg.Start("circle");
    svg.Attribute("id", kSymbolIds[0]);
    svg.Attribute("r", r);
    svg.End();
    svg.Newline();
    const std::string square = "M-3.5,-3.5H3.5V3.5H-3.5Z";
    const std::string diamond = "M0,-4.6L4.6,0L0,4.6L-4.6,0Z";
    const std::string cross = "M-1.6,-4.6H1.6V-1.6H4.6V1.6H1.6V4.6H-1.6V1.6H-4.6V-1.6H-1.6Z";
    const std::string* paths[] = {&square, &diamond, &cross};
    for (int i = 1; i < kSymbolCount; ++i) {
        svg.Start("path");
        svg.Attribute("id", kSymbolIds[i]);
        svg.Attribute("d", *paths[i - 1]);
        svg.End();
        svg.Newline();
    }
    // The station: a triangle around its centre, with a dot on the mark.
    svg.Start("g");
    svg.Attribute("id", "st");
    svg.Start("path");
    svg.Attribute("d", "M0,-9L7.79,4.5L-7.79,4.5Z");
    svg.Attribute("fill", "#ffffff");
    svg.Attribute("stroke", "#000000");
    svg.Attribute("stroke-width", "1.6");
    svg.End();
    svg.Start("circle");
    svg.Attribute("r", "1.6");
    svg.Attribute("fill", "#000000");
    svg.End();
    svg.End();
    svg.Newline();
    svg.End();
    svg.Newline();
}

void WriteSymbol(MarkupWriter& svg, int code, double x, double y)
{
    svg.Start("use");
    svg.Attribute("href", std::string("#") + kSymbolIds[code % kSymbolCount]);
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("fill", CodeColour(code % kColourCount));
}

void WriteLine(MarkupWriter& svg, double x1, double y1, double x2, double y2)
{
    svg.Start("line");
    svg.Attribute("x1", x1);
    svg.Attribute("y1", y1);
    svg.Attribute("x2", x2);
    svg.Attribute("y2", y2);
    svg.End();
    svg.Newline();
}

// A sight from one station to another of the traverse: a leg.
bool IsLeg(const Plan& plan, const PlanPoint& point)
{
    return point.name != point.station && StationOf(plan, point.name) != nullptr;
}

void WriteLegs(MarkupWriter& svg, const Plan& plan)
{
    svg.Start("g");
    svg.Attribute("class", "legs");
    svg.Attribute("stroke", kLegColour);
    svg.Attribute("stroke-width", "2.2");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        if (!IsLeg(plan, *point.point)) continue;
        const DrawnStation* station = StationOf(plan, point.point->station);
        if (station != nullptr) WriteLine(svg, station->x, station->y, point.x, point.y);
    }
    svg.End();
    svg.Newline();
}

void WriteSights(MarkupWriter& svg, const Plan& plan, bool backsights)
{
    svg.Start("g");
    svg.Attribute("class", backsights ? "backsights" : "sights");
    svg.Attribute("stroke", backsights ? kBacksightColour : kSightColour);
    svg.Attribute("stroke-width", backsights ? "1.8" : "0.6");
    if (backsights) svg.Attribute("stroke-dasharray", "6 3");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        if (point.point->backsight != backsights || IsLeg(plan, *point.point)) continue;
        const DrawnStation* station = StationOf(plan, point.point->station);
        if (station != nullptr) WriteLine(svg, station->x, station->y, point.x, point.y);
    }
    svg.End();
    svg.Newline();
}

void WritePoints(MarkupWriter& svg, const Plan& plan, const PlanModel& model)
{
    svg.Start("g");
    svg.Attribute("class", "points");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "0.8");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        WriteSymbol(svg, point.code, point.x, point.y);
        svg.Attribute("class", "point");
        svg.Attribute("data-name", Utf8(point.point->name));
        svg.Attribute("data-code", Utf8(point.point->code));
        svg.Start("title");
        const PointCoordinates& at = point.point->at;
        std::string tip = Utf8(point.point->name) + " " + CodeText(point.point->code) +
                          " from " + Utf8(point.point->station) + ": E " +
                          ShortestText(at.easting) + " N " + ShortestText(at.northing);
        if (std::isfinite(at.height)) tip += " H " + ShortestText(at.height);
        svg.Text(tip + " " + model.unit);
        svg.End();
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

void WriteStations(MarkupWriter& svg, const Plan& plan)
{
    svg.Start("g");
    svg.Attribute("class", "stations");
    svg.Newline();
    for (const DrawnStation& station : plan.stations) {
        svg.Start("use");
        svg.Attribute("href", "#st");
        svg.Attribute("x", station.x);
        svg.Attribute("y", station.y);
        svg.Attribute("class", "station");
        svg.Attribute("data-name", Utf8(station.station->name));
        svg.Start("title");
        svg.Text("Station " + Utf8(station.station->name));
        svg.End();
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

// A label placed by the collision grid.
struct Label {
    std::string text;
    double x;         // start of the text
    double baseline;
    double size;
    bool station;
};

LabelBox TextBox(double x, double baseline, double size, std::size_t chars)
{
    return {x, baseline - kAscentEm * size, x + static_cast<double>(chars) * kCharWidthEm * size,
            baseline + kDescentEm * size};
}

// Tries the label of a marker of half-size `radius` at x, y: to the right,
// left, above and below, at each of `sizes` in turn. Returns false when no
// place is free.
bool PlaceLabel(LabelGrid& grid, const std::string& text, double x, double y, double radius,
                const double* sizes, std::size_t sizeCount, bool station, Label& label)
{
    const std::size_t chars = CharCount(text);
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const double size = sizes[s];
        const double width = static_cast<double>(chars) * kCharWidthEm * size;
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
            label = {text, start[0], start[1], size, station};
            return true;
        }
    }
    return false;
}

LabelBox MarkerBox(double x, double y, double radius)
{
    return {x - radius, y - radius, x + radius, y + radius};
}

// Places the labels: stations first, kept clear only of the station
// markers, so a station keeps its name among crowded points; then the
// points in download order, kept clear of every marker and label. Returns
// the labels and counts those left out.
std::vector<Label> PlaceLabels(const Plan& plan, std::size_t& leftOut)
{
    LabelGrid grid(kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, kLabelCell);
    for (const DrawnStation& station : plan.stations)
        grid.Take(MarkerBox(station.x, station.y, kStationRadius));
    std::vector<Label> labels;
    leftOut = 0;
    const double stationSizes[] = {kStationLabelSize, kSmallStationLabelSize};
    const double pointSizes[] = {kPointLabelSize, kSmallPointLabelSize};
    Label label;
    for (const DrawnStation& station : plan.stations) {
        if (PlaceLabel(grid, Utf8(station.station->name), station.x, station.y, kStationRadius,
                       stationSizes, 2, true, label))
            labels.push_back(label);
        else
            ++leftOut;
    }
    for (const DrawnPoint& point : plan.points)
        grid.Take(MarkerBox(point.x, point.y, kPointRadius));
    for (const DrawnPoint& point : plan.points) {
        if (PlaceLabel(grid, Utf8(point.point->name), point.x, point.y, kPointRadius, pointSizes,
                       2, false, label))
            labels.push_back(label);
        else
            ++leftOut;
    }
    return labels;
}

void WriteLabels(MarkupWriter& svg, const std::vector<Label>& labels)
{
    svg.Start("g");
    svg.Attribute("class", "labels");
    svg.Attribute("font-family", kLabelFont);
    svg.Attribute("fill", "#1a1a1a");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "2.5");
    svg.Attribute("stroke-linejoin", "round");
    svg.Attribute("paint-order", "stroke");
    svg.Newline();
    for (const Label& label : labels) {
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

void WriteText(MarkupWriter& svg, double x, double y, double size, const std::string& text,
               const char* anchor = "start")
{
    svg.Start("text");
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("font-size", size, 1);
    if (std::string_view(anchor) != "start") svg.Attribute("text-anchor", anchor);
    svg.Text(text);
    svg.End();
    svg.Newline();
}

// Each misclosure beside the station it was measured at (or the point,
// for a control point not set up).
void WriteClosures(MarkupWriter& svg, const Plan& plan, const PlanModel& model)
{
    svg.Start("g");
    svg.Attribute("class", "closures");
    svg.Attribute("fill", kLegColour);
    svg.Newline();
    std::map<std::string, int> rows;  // texts already beside each name: the next goes below
    for (const PlanClosure& closure : model.closures) {
        double x = 0.0, y = 0.0;
        if (const DrawnStation* station = StationOf(plan, closure.at)) {
            x = station->x;
            y = station->y;
        } else {
            const DrawnPoint* found = nullptr;
            for (const DrawnPoint& point : plan.points)
                if (point.point->name == closure.at) found = &point;
            if (found == nullptr) continue;
            x = found->x;
            y = found->y;
        }
        const int row = rows[closure.at]++;
        WriteText(svg, x + kClosureOffsetX, y + kClosureOffsetY + row * kClosureSize * 1.2,
                  kClosureSize, closure.text);
    }
    svg.End();
    svg.Newline();
}

void WriteNorthArrow(MarkupWriter& svg)
{
    const double top = kNorthArrowTop + kPanelTextSize + 4.0;
    const double bottom = top + kNorthArrowLength;
    svg.Start("g");
    svg.Attribute("class", "north-arrow");
    WriteText(svg, kPanelMiddle, kNorthArrowTop + kPanelTextSize, kPanelTextSize + 2.0, "N",
              "middle");
    svg.Start("path");
    const std::string arrow = [&] {
        std::string d = "M";
        AppendFixed(d, kPanelMiddle, 2);
        d += ',';
        AppendFixed(d, top, 2);
        d += 'L';
        AppendFixed(d, kPanelMiddle + kNorthArrowHalfWidth, 2);
        d += ',';
        AppendFixed(d, bottom, 2);
        d += 'L';
        AppendFixed(d, kPanelMiddle, 2);
        d += ',';
        AppendFixed(d, bottom - kNorthArrowLength / 4.0, 2);
        d += 'L';
        AppendFixed(d, kPanelMiddle - kNorthArrowHalfWidth, 2);
        d += ',';
        AppendFixed(d, bottom, 2);
        d += 'Z';
        return d;
    }();
    svg.Attribute("d", arrow);
    svg.Attribute("fill", "#000000");
    svg.End();
    svg.End();
    svg.Newline();
}

std::string LengthText(double length, const std::string& unit)
{
    return ShortestText(length) + " " + unit;
}

void WriteScaleBar(MarkupWriter& svg, const PlanMapping& mapping, const std::string& unit)
{
    const double length = ScaleBarLength(mapping.scale, kScaleBarMaxLength);
    if (length <= 0.0) return;
    const double pixels = length * mapping.scale;
    const double left = kPanelMiddle - pixels / 2.0;
    svg.Start("g");
    svg.Attribute("class", "scale-bar");
    svg.Attribute("data-length", ShortestText(length));
    svg.Attribute("stroke", "#000000");
    svg.Attribute("stroke-width", "1");
    for (int half = 0; half < 2; ++half) {
        svg.Start("rect");
        svg.Attribute("x", left + pixels / 2.0 * half);
        svg.Attribute("y", kScaleBarTop);
        svg.Attribute("width", pixels / 2.0);
        svg.Attribute("height", kScaleBarHeight);
        svg.Attribute("fill", half == 0 ? "#000000" : "#ffffff");
        svg.End();
    }
    svg.End();
    svg.Newline();
    const double baseline = kScaleBarTop + kScaleBarHeight + kPanelTextSize + 2.0;
    WriteText(svg, left, baseline, kPanelTextSize, "0", "middle");
    WriteText(svg, left + pixels, baseline, kPanelTextSize, LengthText(length, unit), "middle");
}

void WriteLegendLine(MarkupWriter& svg, double y, const char* colour, const char* width,
                     bool dashed)
{
    svg.Start("line");
    svg.Attribute("x1", kPanelLeft + 2.0);
    svg.Attribute("y1", y);
    svg.Attribute("x2", kPanelLeft + kLegendTextIndent - 6.0);
    svg.Attribute("y2", y);
    svg.Attribute("stroke", colour);
    svg.Attribute("stroke-width", width);
    if (dashed) svg.Attribute("stroke-dasharray", "6 3");
    svg.End();
    svg.Newline();
}

// The legend: the station symbol, the two kinds of sight, then one row per
// code with its count, as many as fit above the counts at the bottom.
void WriteLegend(MarkupWriter& svg, const Plan& plan, std::size_t labelsLeftOut)
{
    const double textX = kPanelLeft + kLegendTextIndent;
    const double symbolX = kPanelLeft + kLegendTextIndent / 2.0 - 2.0;
    const double textDrop = kPanelTextSize * 0.35;
    double y = kLegendTop;
    svg.Start("g");
    svg.Attribute("class", "legend");
    svg.Newline();
    svg.Start("text");
    svg.Attribute("x", kPanelLeft);
    svg.Attribute("y", y);
    svg.Attribute("font-size", kPanelTextSize + 1.0, 1);
    svg.Attribute("font-weight", "bold");
    svg.Text("Legend");
    svg.End();
    svg.Newline();
    y += kLegendRow;
    svg.Start("use");
    svg.Attribute("href", "#st");
    svg.Attribute("x", symbolX);
    svg.Attribute("y", y);
    svg.End();
    WriteText(svg, textX, y + textDrop, kPanelTextSize, "Station");
    y += kLegendRow;
    WriteLegendLine(svg, y, kSightColour, "0.6", false);
    WriteText(svg, textX, y + textDrop, kPanelTextSize, "Sight");
    y += kLegendRow;
    WriteLegendLine(svg, y, kBacksightColour, "1.8", true);
    WriteText(svg, textX, y + textDrop, kPanelTextSize, "Backsight");
    y += kLegendRow;
    WriteLegendLine(svg, y, kLegColour, "2.2", false);
    WriteText(svg, textX, y + textDrop, kPanelTextSize, "Traverse leg");
    y += kLegendRow * 1.5;

    const double last = kPlanHeight - (kFooterRows + 1.0) * kLegendRow;
    const std::size_t room = static_cast<std::size_t>(std::max(0.0, (last - y) / kLegendRow));
    const bool cut = plan.codes.size() > room;
    const std::size_t shown = cut ? (room > 0 ? room - 1 : 0) : plan.codes.size();
    for (std::size_t i = 0; i < shown; ++i) {
        WriteSymbol(svg, static_cast<int>(i), symbolX, y);
        svg.Attribute("stroke", "#ffffff");
        svg.Attribute("stroke-width", "0.8");
        svg.End();
        const std::string text = Shortened(CodeText(plan.codes[i]), kLegendCodeChars) + " (" +
                                 std::to_string(plan.codeCounts[i]) + ")";
        WriteText(svg, textX, y + textDrop, kPanelTextSize, text);
        y += kLegendRow;
    }
    if (cut)
        WriteText(svg, textX, y + textDrop, kPanelTextSize,
                  "and " + Counted(plan.codes.size() - shown, "more code"));

    double footer = kPlanHeight - kFooterRows * kLegendRow;
    const double footerSize = kPanelTextSize - 1.0;
    WriteText(svg, kPanelLeft, footer, footerSize,
              Counted(plan.points.size(), "point") + ", " +
                  Counted(plan.stations.size(), "station") + " drawn");
    footer += kLegendRow;
    if (plan.unlocated > 0) {
        WriteText(svg, kPanelLeft, footer, footerSize,
                  Counted(plan.unlocated, "point") + " without coordinates");
        footer += kLegendRow;
    }
    if (labelsLeftOut > 0)
        WriteText(svg, kPanelLeft, footer, footerSize,
                  Counted(labelsLeftOut, "label") + " left out where crowded");
    svg.End();
    svg.Newline();
}

void WriteTitle(MarkupWriter& svg, const PlanModel& model)
{
    svg.Start("text");
    svg.Attribute("x", kPlotLeft);
    svg.Attribute("y", kTitleBaseline);
    svg.Attribute("font-size", kTitleSize, 1);
    svg.Attribute("font-weight", "bold");
    svg.Text(Shortened(model.title.empty() ? std::string("Plan view") : "Plan view of " + model.title,
                       kTitleChars));
    svg.End();
    svg.Newline();
    if (model.coordinatesAssumed) {
        svg.Start("text");
        svg.Attribute("class", "assumed");
        svg.Attribute("x", kPlotLeft);
        svg.Attribute("y", kSubtitleBaseline);
        svg.Attribute("font-size", kSubtitleSize, 1);
        svg.Attribute("fill", "#a00000");
        svg.Text("Coordinates assumed: first station at 0,0, orientation 0");
        svg.End();
        svg.Newline();
    }
}

void WriteRect(MarkupWriter& svg, double x, double y, double width, double height,
               const char* fill, const char* stroke)
{
    svg.Start("rect");
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("width", width);
    svg.Attribute("height", height);
    svg.Attribute("fill", fill);
    if (stroke != nullptr) svg.Attribute("stroke", stroke);
    svg.End();
    svg.Newline();
}

}  // namespace

std::string_view CodeColour(int index)
{
    return kColours[static_cast<std::size_t>(index) % kColourCount];
}

PlanMapping FitPlan(const PlanModel& model)
{
    PlanMapping mapping;
    bool any = false;
    double minE = 0.0, maxE = 0.0, minN = 0.0, maxN = 0.0;
    const auto include = [&](const PointCoordinates& at) {
        if (!IsLocated(at)) return;
        if (!any) {
            minE = maxE = at.easting;
            minN = maxN = at.northing;
            any = true;
            return;
        }
        minE = std::min(minE, at.easting);
        maxE = std::max(maxE, at.easting);
        minN = std::min(minN, at.northing);
        maxN = std::max(maxN, at.northing);
    };
    for (const PlanStation& station : model.stations) include(station.mark);
    for (const PlanPoint& point : model.points) include(point.at);
    if (!any) return mapping;
    mapping.easting0 = minE / 2.0 + maxE / 2.0;
    mapping.northing0 = minN / 2.0 + maxN / 2.0;
    const double spreadE = std::max(maxE - minE, kMinimumSpread);
    const double spreadN = std::max(maxN - minN, kMinimumSpread);
    mapping.scale = std::min((kPlotWidth - 2.0 * kFitMargin) / spreadE,
                             (kPlotHeight - 2.0 * kFitMargin) / spreadN);
    return mapping;
}

double ScaleBarLength(double scale, double maxLength)
{
    if (!(scale > 0.0) || !std::isfinite(scale) || !(maxLength > 0.0)) return 0.0;
    const double most = maxLength / scale;  // the longest length that fits, in data units
    if (!std::isfinite(most)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * decade <= most) return step * decade;
    return decade / 2.0;
}

void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out)
{
    const Plan plan = Arrange(model);
    std::size_t labelsLeftOut = 0;
    const std::vector<Label> labels = PlaceLabels(plan, labelsLeftOut);

    if (embedding == PlanEmbedding::File) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    MarkupWriter svg(out, embedding == PlanEmbedding::File ? MarkupDialect::Xml
                                                           : MarkupDialect::Html);
    svg.Start("svg");
    svg.Attribute("xmlns", "http://www.w3.org/2000/svg");
    svg.Attribute("class", "plan");
    if (embedding == PlanEmbedding::File) {
        svg.Attribute("width", kPlanWidth, 0);
        svg.Attribute("height", kPlanHeight, 0);
    } else {
        svg.Attribute("width", "100%");
    }
    svg.Attribute("viewBox", "0 0 " + ShortestText(kPlanWidth) + " " + ShortestText(kPlanHeight));
    svg.Attribute("font-family", kTextFont);
    svg.Attribute("data-x0", ShortestText(plan.mapping.x0));
    svg.Attribute("data-y0", ShortestText(plan.mapping.y0));
    svg.Attribute("data-easting0", ShortestText(plan.mapping.easting0));
    svg.Attribute("data-northing0", ShortestText(plan.mapping.northing0));
    svg.Attribute("data-scale", ShortestText(plan.mapping.scale));
    svg.Newline();
    WriteDefinitions(svg);
    WriteRect(svg, 0.0, 0.0, kPlanWidth, kPlanHeight, "#ffffff", nullptr);
    WriteRect(svg, kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, "#ffffff", "#b0b0b0");
    WriteTitle(svg, model);
    if (plan.points.empty() && plan.stations.empty())
        WriteText(svg, kPlotLeft + kPlotWidth / 2.0, kPlotTop + kPlotHeight / 2.0, kTitleSize,
                  "No station or point has coordinates", "middle");
    WriteSights(svg, plan, false);
    WriteSights(svg, plan, true);
    WriteLegs(svg, plan);
    WritePoints(svg, plan, model);
    WriteStations(svg, plan);
    WriteClosures(svg, plan, model);
    WriteLabels(svg, labels);
    WriteNorthArrow(svg);
    WriteScaleBar(svg, plan.mapping, model.unit);
    WriteLegend(svg, plan, labelsLeftOut);
    svg.End();
    svg.Newline();
}

}  // namespace r326
