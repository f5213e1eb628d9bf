#include "plan/plan_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "geometry/angle_constants.h"
#include "plan/code_style.h"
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
// Millimetres in a metre, for the print scale.
constexpr double kMillimetresPerMetre = 1000.0;

// The side panel: north arrow, scale bar, legend, counts, title block.
constexpr double kPanelLeft = kPlotLeft + kPlotWidth + 16.0;
constexpr double kPanelWidth = kPlanWidth - kPanelLeft - 16.0;
constexpr double kPanelRight = kPanelLeft + kPanelWidth;
constexpr double kPanelMiddle = kPanelLeft + kPanelWidth / 2.0;
constexpr double kPlotBottom = kPlotTop + kPlotHeight;
constexpr double kPlotRight = kPlotLeft + kPlotWidth;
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
constexpr double kFooterRow = 15.0;        // lines of counts below the legend
constexpr double kTitleBlockRow = 15.0;    // lines of the title block
constexpr double kTitleBlockPadding = 6.0;
// Metadata lines shown in the title block; more are counted.
constexpr std::size_t kMetadataRows = 8;
// Characters of a title block line that fit across the panel.
constexpr std::size_t kTitleBlockChars = 40;

// Title band above the plot area.
constexpr double kTitleBaseline = 24.0;
constexpr double kSubtitleBaseline = 44.0;
constexpr double kTitleSize = 18.0;
constexpr double kSubtitleSize = 12.0;
constexpr double kPanelTextSize = 12.0;
constexpr double kSmallTextSize = 10.5;
// Characters of the title that fit across the picture; a longer one ends
// in an ellipsis.
constexpr std::size_t kTitleChars = 90;

// The coordinate grid: lines at least this far apart, ticks this long on
// the frame, values this large and this far in from the frame.
constexpr double kGridMinSpacing = 90.0;
constexpr double kTickLength = 7.0;
constexpr double kGridTextSize = 9.0;
constexpr double kGridTextInset = 3.0;
// The most grid lines drawn across one axis (a safeguard for odd scales).
constexpr int kMaxGridLines = 64;

// Markers: half their size, in picture units.
constexpr double kPointRadius = 4.8;
constexpr double kStationRadius = 9.0;  // circumradius of the triangle
constexpr double kStationDotRadius = 2.0;

// Labels: monospace, so their width is known (0.6 em a character).
constexpr double kCharWidthEm = 0.6;
constexpr double kAscentEm = 0.8;
constexpr double kDescentEm = 0.25;
constexpr double kLabelGap = 2.0;       // between a marker and its label
constexpr double kPointLabelSize = 10.0;
constexpr double kSmallPointLabelSize = 7.5;
constexpr double kStationLabelSize = 13.0;
constexpr double kSmallStationLabelSize = 10.0;
constexpr double kSmallestStationLabelSize = 8.0;
constexpr double kLabelCell = 2.0;      // cell of the collision grid
// Characters of a code shown in the legend; longer ones end in an ellipsis.
constexpr std::size_t kLegendCodeChars = 22;

// The cells a large job's points are drawn into, in picture units.
constexpr double kMarkCell = 1.0;

constexpr const char* kLabelFont = "DejaVu Sans Mono, Liberation Mono, monospace";
constexpr const char* kTextFont = "DejaVu Sans, Liberation Sans, Arial, sans-serif";
constexpr const char* kSightColour = "#8c8c8c";
constexpr const char* kBacksightColour = "#c00000";
constexpr const char* kLegColour = "#1a3d7c";
// A misclosure's text below and right of its station's symbol.
constexpr double kClosureOffsetX = 8.0;
constexpr double kClosureOffsetY = 20.0;
constexpr double kClosureSize = 10.0;
constexpr const char* kGridColour = "#dcdcdc";
constexpr const char* kGridTextColour = "#606060";
constexpr const char* kNoCodeText = "(no code)";
// The error ellipses: their colour and line, and the longest bar of their
// scale in the legend, picture units.
constexpr const char* kEllipseColour = "#8a1f9e";
constexpr const char* kEllipseWidth = "1.2";
constexpr double kEllipseBarMaxLength = 70.0;
// The ellipse drawn in the legend row, semi-axes in picture units.
constexpr double kLegendEllipseMajor = 9.0;
constexpr double kLegendEllipseMinor = 5.0;
// Degrees in a gon.
constexpr double kDegreesPerGon = 0.9;
// Millimetres in a metre, for the ellipse scale.
constexpr double kEllipseMmPerMetre = 1000.0;

bool IsLocated(const PointCoordinates& at)
{
    return at.known && std::isfinite(at.easting) && std::isfinite(at.northing);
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

// A whole number with thousands separators: 1,000,000.
std::string Grouped(double value)
{
    std::string digits;
    AppendFixed(digits, value, 0);
    std::string out;
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i >= first && (i - first) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string CodeText(const std::string& code)
{
    return code.empty() ? std::string(kNoCodeText) : Latin1AsUtf8(code);
}

// The bytes of a mark's name, up to its zero.
std::string MarkName(const PlanMark& mark)
{
    return std::string(mark.name, strnlen(mark.name, sizeof mark.name));
}


// A code of the drawn points, with its style and count.
struct DrawnCode {
    std::string code;  // record bytes
    CodeStyle style;
    std::size_t count = 0;
};

// A point drawn as a marker of its own.
struct DrawnPoint {
    double x;
    double y;
    std::size_t code;         // index into Plan::codes
    std::string name;         // record bytes
    std::string codeBytes;    // record bytes
    const PlanPoint* point;   // nullptr for a large job's backsight
    const PlanStation* from;  // the station its sight starts at; nullptr for none
    bool backsight;
};

enum class StationLook { Triangle, Dot, Hidden };  // a hidden one is only counted

struct DrawnStation {
    const PlanStation* station;
    double x;
    double y;
    StationLook look;
};

// A label placed by the collision grid.
struct Label {
    std::string text;
    double x;  // start of the text
    double baseline;
    double size;
    bool station;
};

struct Plan {
    PlanMapping mapping;
    std::vector<DrawnCode> codes;  // byte order
    std::vector<DrawnStation> stations;    // those drawn
    std::vector<DrawnPoint> points;        // drawn one by one
    std::vector<std::string> cellPaths;    // a large job: per code, the path of its cells
    bool large = false;
    std::size_t drawnPoints = 0;
    std::size_t unlocated = 0;             // points not drawn
    std::size_t hiddenStations = 0;
    std::size_t labelsLeftOut = 0;
    std::vector<Label> labels;
    double ellipseFactor = 0.0;  // the error ellipses' enlargement; 0 for none drawn
};

LabelBox MarkerBox(double x, double y, double radius)
{
    return {x - radius, y - radius, x + radius, y + radius};
}

// Stations in download order: a triangle where it covers no other
// station's triangle or dot, else its dot where that is free, else none.
void ArrangeStations(const PlanModel& model, Plan& plan, LabelGrid& grid)
{
    LabelGrid taken(kPlotLeft - kStationRadius, kPlotTop - kStationRadius,
                    kPlotWidth + 2.0 * kStationRadius, kPlotHeight + 2.0 * kStationRadius,
                    kLabelCell);
    for (const PlanStation& station : model.stations) {
        if (!IsLocated(station.mark)) continue;
        const double x = plan.mapping.X(station.mark.easting);
        const double y = plan.mapping.Y(station.mark.northing);
        StationLook look = StationLook::Hidden;
        if (taken.IsFree(MarkerBox(x, y, kStationRadius))) {
            look = StationLook::Triangle;
            taken.Take(MarkerBox(x, y, kStationRadius));
            grid.Take(MarkerBox(x, y, kStationRadius));
        } else if (taken.IsFree(MarkerBox(x, y, kStationDotRadius))) {
            look = StationLook::Dot;
            taken.Take(MarkerBox(x, y, kStationDotRadius));
            grid.Take(MarkerBox(x, y, kStationDotRadius));
        } else {
            ++plan.hiddenStations;
            continue;
        }
        plan.stations.push_back({&station, x, y, look});
    }
}

// The first located station of each name (of those `wanted` accepts):
// where the sights of its points start.
template <typename Wanted>
std::unordered_map<std::string, const PlanStation*> SightOrigins(const PlanModel& model,
                                                                 Wanted wanted)
{
    std::unordered_map<std::string, const PlanStation*> origins;
    for (const PlanStation& station : model.stations)
        if (IsLocated(station.mark) && wanted(station.name)) origins.emplace(station.name, &station);
    return origins;
}

const PlanStation* OriginOf(const std::unordered_map<std::string, const PlanStation*>& origins,
                            const std::string& name)
{
    const auto found = origins.find(name);
    return found == origins.end() ? nullptr : found->second;
}

// The codes in byte order with their styles; `index` maps each code to its
// place among them.
void ArrangeCodes(const std::vector<std::string>& codes, Plan& plan,
                  std::vector<std::size_t>& index)
{
    std::vector<std::size_t> order(codes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return codes[a] < codes[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(codes.size());
    for (const std::size_t i : order) sorted.push_back(codes[i]);
    const std::vector<CodeStyle> styles = AssignCodeStyles(sorted);
    index.assign(codes.size(), 0);
    for (std::size_t place = 0; place < order.size(); ++place) {
        index[order[place]] = place;
        plan.codes.push_back({sorted[place], styles[place], 0});
    }
}

void ArrangePoints(const PlanModel& model, Plan& plan)
{
    std::map<std::string, std::size_t> distinct;
    for (const PlanPoint& point : model.points)
        if (IsLocated(point.at)) distinct.emplace(point.code, 0);
    std::vector<std::string> codes;
    for (const auto& entry : distinct) codes.push_back(entry.first);
    std::vector<std::size_t> index;
    ArrangeCodes(codes, plan, index);
    for (std::size_t i = 0; i < codes.size(); ++i) distinct[codes[i]] = index[i];
    const auto origins = SightOrigins(model, [](const std::string&) { return true; });
    for (const PlanPoint& point : model.points) {
        if (!IsLocated(point.at)) {
            ++plan.unlocated;
            continue;
        }
        const std::size_t code = distinct[point.code];
        ++plan.codes[code].count;
        plan.points.push_back({plan.mapping.X(point.at.easting), plan.mapping.Y(point.at.northing),
                               code, point.name, point.code, &point,
                               OriginOf(origins, point.station), point.backsight});
    }
    plan.drawnPoints = plan.points.size();
}

// A large job: every mark into its cell, the backsights as markers of
// their own. A mark is a backsight when a station of its station's name
// lists its name among its backsights.
void ArrangeMarks(const PlanModel& model, Plan& plan)
{
    plan.large = true;
    std::vector<std::size_t> index;
    ArrangeCodes(model.markCodes, plan, index);
    std::map<std::string, std::vector<std::string>> backsightsByName;
    for (const PlanStation& station : model.stations)
        for (const std::string& name : station.backsights) backsightsByName[station.name].push_back(name);
    std::vector<const std::vector<std::string>*> backsightsOf(model.stations.size(), nullptr);
    for (std::size_t i = 0; i < model.stations.size(); ++i) {
        const auto found = backsightsByName.find(model.stations[i].name);
        if (found != backsightsByName.end()) backsightsOf[i] = &found->second;
    }
    // Only backsights get a sight line.
    const auto origins = SightOrigins(model, [&](const std::string& name) {
        return backsightsByName.find(name) != backsightsByName.end();
    });
    const std::size_t columns = static_cast<std::size_t>(std::ceil(kPlotWidth / kMarkCell));
    const std::size_t rows = static_cast<std::size_t>(std::ceil(kPlotHeight / kMarkCell));
    // The code (plus one) of the last mark in each cell; 0 for an empty one.
    std::vector<std::uint32_t> cells(columns * rows, 0);
    const auto cellOf = [](double offset, std::size_t count) {
        const double cell = std::floor(offset / kMarkCell);
        if (!(cell > 0.0)) return std::size_t{0};
        return std::min(count - 1, static_cast<std::size_t>(cell));
    };
    model.marks->Visit([&](const PlanMark& mark) {
        if (!std::isfinite(mark.easting) || !std::isfinite(mark.northing)) return;
        const std::size_t code = mark.code < index.size() ? index[mark.code] : 0;
        if (plan.codes.empty()) return;
        ++plan.codes[code].count;
        ++plan.drawnPoints;
        const double x = plan.mapping.X(mark.easting);
        const double y = plan.mapping.Y(mark.northing);
        const std::vector<std::string>* backsights =
            mark.station < backsightsOf.size() ? backsightsOf[mark.station] : nullptr;
        if (backsights != nullptr) {
            const std::string name = MarkName(mark);
            if (std::find(backsights->begin(), backsights->end(), name) != backsights->end()) {
                const PlanStation& station = model.stations[mark.station];
                plan.points.push_back({x, y, code, name, plan.codes[code].code, nullptr,
                                       OriginOf(origins, station.name), true});
                return;
            }
        }
        cells[cellOf(y - kPlotTop, rows) * columns + cellOf(x - kPlotLeft, columns)] =
            static_cast<std::uint32_t>(code + 1);
    });
    plan.unlocated = model.unlocatedCount;
    plan.cellPaths.assign(plan.codes.size(), std::string());
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            const std::uint32_t code = cells[row * columns + column];
            if (code == 0) continue;
            AppendSymbolPath(plan.cellPaths[code - 1], plan.codes[code - 1].style.symbol,
                             kPlotLeft + (static_cast<double>(column) + 0.5) * kMarkCell,
                             kPlotTop + (static_cast<double>(row) + 0.5) * kMarkCell);
        }
}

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

// Places the labels: station names first, kept clear of the station
// markers and the grid values, so a station keeps its name among crowded
// points; then the point names in download order, kept clear of every
// marker and label. A large job's points get no labels.
void PlaceLabels(Plan& plan, LabelGrid& grid)
{
    const double stationSizes[] = {kStationLabelSize, kSmallStationLabelSize,
                                   kSmallestStationLabelSize};
    const double pointSizes[] = {kPointLabelSize, kSmallPointLabelSize};
    Label label;
    for (const DrawnStation& station : plan.stations) {
        const double radius =
            station.look == StationLook::Triangle ? kStationRadius : kStationDotRadius;
        if (PlaceLabel(grid, Latin1AsUtf8(station.station->name), station.x, station.y, radius,
                       stationSizes, 3, true, label))
            plan.labels.push_back(label);
        else
            ++plan.labelsLeftOut;
    }
    if (plan.large) return;
    for (const DrawnPoint& point : plan.points)
        grid.Take(MarkerBox(point.x, point.y, kPointRadius));
    // A target read in both faces (or observed again) from nearly the same
    // place is one point to the reader: one label.
    std::unordered_map<std::string, std::pair<double, double>> labelled;
    for (const DrawnPoint& point : plan.points) {
        const auto seen = labelled.find(point.name);
        if (seen != labelled.end() && std::hypot(seen->second.first - point.x,
                                                 seen->second.second - point.y) < kPointRadius)
            continue;
        labelled[point.name] = {point.x, point.y};
        if (PlaceLabel(grid, Latin1AsUtf8(point.name), point.x, point.y, kPointRadius, pointSizes, 2,
                       false, label))
            plan.labels.push_back(label);
        else
            ++plan.labelsLeftOut;
    }
}

void WriteDefinitions(MarkupWriter& svg)
{
    svg.Start("defs");
    svg.Newline();
    for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
        std::string d;
        AppendSymbolPath(d, symbol, 0.0, 0.0);
        svg.Start("path");
        svg.Attribute("id", "m" + std::to_string(symbol));
        svg.Attribute("d", d);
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
    // A station crowded by others: its mark alone.
    svg.Start("circle");
    svg.Attribute("id", "st-dot");
    svg.Attribute("r", kStationDotRadius);
    svg.Attribute("fill", "#000000");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "0.6");
    svg.End();
    svg.Newline();
    svg.End();
    svg.Newline();
}

void WriteSymbol(MarkupWriter& svg, const CodeStyle& style, double x, double y)
{
    svg.Start("use");
    svg.Attribute("href", "#m" + std::to_string(style.symbol));
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("fill", CodeColour(style.colour));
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

// The names of the stations drawn: a sight to one of them is a traverse leg.
std::unordered_set<std::string> StationNames(const Plan& plan)
{
    std::unordered_set<std::string> names;
    for (const DrawnStation& station : plan.stations) names.insert(station.station->name);
    return names;
}

// A sight from one station to another of the traverse: a leg.
bool IsLeg(const DrawnPoint& point, const std::unordered_set<std::string>& stations)
{
    return point.from != nullptr && point.name != point.from->name && stations.count(point.name) > 0;
}

void WriteSights(MarkupWriter& svg, const Plan& plan, const PlanMapping& mapping, bool backsights)
{
    const std::unordered_set<std::string> stations = StationNames(plan);
    svg.Start("g");
    svg.Attribute("class", backsights ? "backsights" : "sights");
    svg.Attribute("stroke", backsights ? kBacksightColour : kSightColour);
    svg.Attribute("stroke-width", backsights ? "1.8" : "0.6");
    if (backsights) svg.Attribute("stroke-dasharray", "6 3");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        if (point.backsight != backsights || point.from == nullptr || IsLeg(point, stations)) continue;
        WriteLine(svg, mapping.X(point.from->mark.easting), mapping.Y(point.from->mark.northing),
                  point.x, point.y);
    }
    svg.End();
    svg.Newline();
}

void WriteLegs(MarkupWriter& svg, const Plan& plan, const PlanMapping& mapping)
{
    const std::unordered_set<std::string> stations = StationNames(plan);
    svg.Start("g");
    svg.Attribute("class", "legs");
    svg.Attribute("stroke", kLegColour);
    svg.Attribute("stroke-width", "2.2");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        if (!IsLeg(point, stations)) continue;
        WriteLine(svg, mapping.X(point.from->mark.easting), mapping.Y(point.from->mark.northing),
                  point.x, point.y);
    }
    svg.End();
    svg.Newline();
}

void WriteCells(MarkupWriter& svg, const Plan& plan)
{
    svg.Start("g");
    svg.Attribute("class", "point-cells");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "0.8");
    svg.Newline();
    for (std::size_t i = 0; i < plan.codes.size(); ++i) {
        if (plan.cellPaths[i].empty()) continue;
        svg.Start("path");
        svg.Attribute("data-code", Latin1AsUtf8(plan.codes[i].code));
        svg.Attribute("fill", CodeColour(plan.codes[i].style.colour));
        svg.Attribute("d", plan.cellPaths[i]);
        svg.End();
        svg.Newline();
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
        WriteSymbol(svg, plan.codes[point.code].style, point.x, point.y);
        svg.Attribute("class", "point");
        svg.Attribute("data-name", Latin1AsUtf8(point.name));
        svg.Attribute("data-code", Latin1AsUtf8(point.codeBytes));
        if (point.point != nullptr) {
            svg.Start("title");
            const PointCoordinates& at = point.point->at;
            std::string tip = Latin1AsUtf8(point.name) + " " + CodeText(point.codeBytes) + " from " +
                              Latin1AsUtf8(point.point->station) + ": E " + ShortestText(at.easting) +
                              " N " + ShortestText(at.northing);
            if (std::isfinite(at.height)) tip += " H " + ShortestText(at.height);
            svg.Text(tip + " " + model.unit);
            svg.End();
        }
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
        svg.Attribute("href", station.look == StationLook::Triangle ? "#st" : "#st-dot");
        svg.Attribute("x", station.x);
        svg.Attribute("y", station.y);
        svg.Attribute("class", "station");
        svg.Attribute("data-name", Latin1AsUtf8(station.station->name));
        svg.Start("title");
        svg.Text("Station " + Latin1AsUtf8(station.station->name));
        svg.End();
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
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

// Decimals that show every value of a grid of `interval`.
int GridDecimals(double interval)
{
    if (interval >= 1.0) return 0;
    return static_cast<int>(std::ceil(-std::log10(interval) - 1e-9));
}

// The grid values k × interval that lie within [low, high], as k.
bool GridRange(double low, double high, double interval, double& first, double& last)
{
    first = std::ceil(low / interval);
    last = std::floor(high / interval);
    return std::isfinite(first) && std::isfinite(last) && first <= last &&
           last - first < kMaxGridLines;
}

std::string GridValue(double k, double interval)
{
    std::string text;
    AppendFixed(text, k * interval, GridDecimals(interval));
    return text;
}

// A round length (1, 2 or 5 × 10^k) with its unit, without an exponent.
std::string LengthText(double length, const std::string& unit)
{
    std::string text;
    AppendFixed(text, length, GridDecimals(length));
    return text + " " + unit;
}

// The coordinate grid: faint lines across the plot, ticks on all four
// sides of the frame, eastings along the bottom and northings along the
// left inside the frame. The values' boxes are taken in `grid`, so no
// label covers them.
void WriteGrid(MarkupWriter& svg, const PlanMapping& mapping, LabelGrid& grid)
{
    const double interval = GridInterval(mapping.scale, kGridMinSpacing);
    if (interval <= 0.0) return;
    const double westEdge = mapping.easting0 + (kPlotLeft - mapping.x0) / mapping.scale;
    const double eastEdge = mapping.easting0 + (kPlotRight - mapping.x0) / mapping.scale;
    const double southEdge = mapping.northing0 - (kPlotBottom - mapping.y0) / mapping.scale;
    const double northEdge = mapping.northing0 - (kPlotTop - mapping.y0) / mapping.scale;
    double firstE = 0.0, lastE = 0.0, firstN = 0.0, lastN = 0.0;
    const bool eastings = GridRange(westEdge, eastEdge, interval, firstE, lastE);
    const bool northings = GridRange(southEdge, northEdge, interval, firstN, lastN);
    svg.Start("g");
    svg.Attribute("class", "grid");
    svg.Attribute("data-interval", ShortestText(interval));
    svg.Newline();
    std::string lines;
    std::string ticks;
    const auto segment = [](std::string& d, double x1, double y1, double x2, double y2) {
        d += 'M';
        AppendFixed(d, x1, MarkupWriter::kCoordinateDecimals);
        d += ',';
        AppendFixed(d, y1, MarkupWriter::kCoordinateDecimals);
        d += 'L';
        AppendFixed(d, x2, MarkupWriter::kCoordinateDecimals);
        d += ',';
        AppendFixed(d, y2, MarkupWriter::kCoordinateDecimals);
    };
    if (eastings)
        for (double k = firstE; k <= lastE; ++k) {
            const double x = mapping.X(k * interval);
            segment(lines, x, kPlotTop, x, kPlotBottom);
            segment(ticks, x, kPlotTop, x, kPlotTop + kTickLength);
            segment(ticks, x, kPlotBottom - kTickLength, x, kPlotBottom);
        }
    if (northings)
        for (double k = firstN; k <= lastN; ++k) {
            const double y = mapping.Y(k * interval);
            segment(lines, kPlotLeft, y, kPlotRight, y);
            segment(ticks, kPlotLeft, y, kPlotLeft + kTickLength, y);
            segment(ticks, kPlotRight - kTickLength, y, kPlotRight, y);
        }
    if (!lines.empty()) {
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
    svg.Start("g");
    svg.Attribute("class", "grid-values");
    svg.Attribute("fill", kGridTextColour);
    svg.Attribute("font-family", kLabelFont);
    svg.Newline();
    // Northings run down the left side; eastings keep clear of them.
    const double eastBaseline = kPlotBottom - kTickLength - kGridTextInset;
    const double northX = kPlotLeft + kTickLength + kGridTextInset;
    double northColumn = 0.0;  // the widest northing value
    if (northings)
        for (double k = firstN; k <= lastN; ++k) {
            const std::string text = GridValue(k, interval);
            const double y = mapping.Y(k * interval) + kGridTextSize * 0.35;
            if (y > eastBaseline - 2.0 * kGridTextSize || y < kPlotTop + kGridTextSize + 2.0) continue;
            const LabelBox box = TextBox(northX, y, kGridTextSize, text.size());
            northColumn = std::max(northColumn, box.right);
            grid.Take(box);
            WriteText(svg, northX, y, kGridTextSize, text);
        }
    if (eastings)
        for (double k = firstE; k <= lastE; ++k) {
            const std::string text = GridValue(k, interval);
            const double width = static_cast<double>(text.size()) * kCharWidthEm * kGridTextSize;
            const double x = mapping.X(k * interval);
            if (x - width / 2.0 < std::max(northColumn, kPlotLeft) + kGridTextInset ||
                x + width / 2.0 > kPlotRight - kGridTextInset)
                continue;
            grid.Take(TextBox(x - width / 2.0, eastBaseline, kGridTextSize, text.size()));
            WriteText(svg, x, eastBaseline, kGridTextSize, text, "middle");
        }
    svg.End();
    svg.Newline();
    svg.End();
    svg.Newline();
}

// A misclosure's text where it is written.
struct ClosureText {
    double x;
    double baseline;
    std::string text;
};

// Each misclosure beside the station it was measured at (or the point,
// for a control point not set up), one below the other at one name.
std::vector<ClosureText> ClosureTexts(const Plan& plan, const PlanModel& model)
{
    std::vector<ClosureText> texts;
    std::map<std::string, int> rows;  // texts already beside each name: the next goes below
    for (const PlanClosure& closure : model.closures) {
        double x = 0.0, y = 0.0;
        bool found = false;
        for (const DrawnStation& station : plan.stations)
            if (!found && station.station->name == closure.at) {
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
        const int row = rows[closure.at]++;
        texts.push_back({x + kClosureOffsetX, y + kClosureOffsetY + row * kClosureSize * 1.2,
                         closure.text});
    }
    return texts;
}

// The misclosures' places are taken before any label is placed, so that
// no name is written across them.
void ReserveClosures(const std::vector<ClosureText>& texts, LabelGrid& grid)
{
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

void WriteNorthArrow(MarkupWriter& svg)
{
    const double top = kNorthArrowTop + kPanelTextSize + 4.0;
    const double bottom = top + kNorthArrowLength;
    svg.Start("g");
    svg.Attribute("class", "north-arrow");
    WriteText(svg, kPanelMiddle, kNorthArrowTop + kPanelTextSize, kPanelTextSize + 2.0, "N",
              "middle");
    svg.Start("path");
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
    svg.Attribute("d", d);
    svg.Attribute("fill", "#000000");
    svg.End();
    svg.End();
    svg.Newline();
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

// The largest of 1, 2 and 5 × 10^k of at most `most`; 0 for a value that
// is not positive and finite.
double RoundDown125(double most)
{
    if (!(most > 0.0) || !std::isfinite(most)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {10.0, 5.0, 2.0, 1.0})
        if (step * decade <= most * (1.0 + 1e-12)) return step * decade;
    return decade;
}

// The points whose ellipses are drawn: determined, not fixed, with an
// ellipse; a large job's network points only.
bool DrawsEllipse(const AdjustedPoint& point, bool large)
{
    if (point.role != PointRole::Network && (large || point.role != PointRole::SideShot))
        return false;
    return std::isfinite(point.easting) && std::isfinite(point.northing) &&
           std::isfinite(point.ellipse.semiMajor) && point.ellipse.semiMajor > 0.0;
}

// An ellipse centred at x, y with semi-axes a (along `bearing`, gon
// clockwise from north) and b in picture units, as two arcs.
std::string EllipsePath(double x, double y, double a, double b, double bearing)
{
    const double radians = bearing * kRadPerGon;
    const double dx = a * std::sin(radians);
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
        point(a, b);
        d += ' ';
        AppendFixed(d, rotation, 2);
        d += " 1 0 ";
        point(px, py);
    };
    point(x + dx, y + dy);
    arc(x - dx, y - dy);
    arc(x + dx, y + dy);
    return d + 'Z';
}

void WriteEllipses(MarkupWriter& svg, const Plan& plan, const PlanModel& model)
{
    if (plan.ellipseFactor <= 0.0) return;
    svg.Start("g");
    svg.Attribute("class", "ellipses");
    svg.Attribute("data-factor", ShortestText(plan.ellipseFactor));
    svg.Attribute("fill", "none");
    svg.Attribute("stroke", kEllipseColour);
    svg.Attribute("stroke-width", kEllipseWidth);
    svg.Newline();
    const double units = plan.ellipseFactor * plan.mapping.scale;
    for (const AdjustedPoint& point : model.adjustment.points) {
        if (!DrawsEllipse(point, plan.large)) continue;
        const double x = plan.mapping.X(point.easting);
        const double y = plan.mapping.Y(point.northing);
        svg.Start("path");
        svg.Attribute("class", "ellipse");
        svg.Attribute("data-name", point.name);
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

// The legend's two rows of the ellipses: their enlargement, and a bar of
// a round length of ellipse (mm) at it. Returns the height taken.
double WriteEllipseLegend(MarkupWriter& svg, const Plan& plan, double y, double symbolX,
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
    const double unitsPerMm = plan.ellipseFactor * plan.mapping.scale / kEllipseMmPerMetre;
    const double mm = RoundDown125(kEllipseBarMaxLength / unitsPerMm);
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

// The lines of the title block: the job's metadata, the coordinate
// reference system, the print scale and the grid interval.
std::vector<std::string> TitleBlockLines(const PlanModel& model, const PlanMapping& mapping)
{
    std::vector<std::string> lines;
    const std::size_t shown = std::min(model.metadata.size(), kMetadataRows);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(Shortened(model.metadata[i].Text(), kTitleBlockChars));
    if (model.metadata.size() > shown)
        lines.push_back("and " + Counted(model.metadata.size() - shown, "more header line"));
    lines.push_back(Shortened("CRS: " + (!model.crs.empty()        ? model.crs
                                         : model.coordinatesAssumed ? std::string("local, assumed")
                                                                    : std::string("not given")),
                              kTitleBlockChars));
    const double denominator = PrintScaleDenominator(mapping.scale);
    if (model.unit == "m" && denominator > 0.0)
        lines.push_back("Scale 1:" + Grouped(denominator) + " on A4 landscape");
    const double interval = GridInterval(mapping.scale, kGridMinSpacing);
    if (interval > 0.0) lines.push_back("Grid interval " + LengthText(interval, model.unit));
    return lines;
}

// The panel below the scale bar: the legend, one row per code with its
// count as many as fit, the counts, and the title block at the bottom.
void WritePanel(MarkupWriter& svg, const Plan& plan, const PlanModel& model)
{
    const double textX = kPanelLeft + kLegendTextIndent;
    const double symbolX = kPanelLeft + kLegendTextIndent / 2.0 - 2.0;
    const double textDrop = kPanelTextSize * 0.35;

    std::vector<std::string> counts;
    counts.push_back(Counted(plan.drawnPoints, "point") + ", " +
                     Counted(plan.stations.size(), "station") + " drawn");
    if (plan.unlocated > 0) counts.push_back(Counted(plan.unlocated, "point") + " without coordinates");
    if (plan.hiddenStations > 0)
        counts.push_back(Counted(plan.hiddenStations, "station") + " under others, not drawn");
    if (plan.labelsLeftOut > 0)
        counts.push_back(Counted(plan.labelsLeftOut, "label") + " left out where crowded");
    if (plan.large) {
        counts.push_back("A large job: points without names");
        counts.push_back("or sight lines, one marker a cell");
    }
    const std::vector<std::string> block = TitleBlockLines(model, plan.mapping);
    const double blockTop =
        kPlotBottom - static_cast<double>(block.size()) * kTitleBlockRow - 2.0 * kTitleBlockPadding;
    const double countsTop = blockTop - static_cast<double>(counts.size()) * kFooterRow - 4.0;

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
    y += kLegendRow;
    y += WriteEllipseLegend(svg, plan, y, symbolX, textX, textDrop);
    y += kLegendRow * 0.5;

    const double last = countsTop - kLegendRow;
    const std::size_t room = static_cast<std::size_t>(std::max(0.0, (last - y) / kLegendRow + 1.0));
    const bool cut = plan.codes.size() > room;
    const std::size_t shown = cut ? (room > 0 ? room - 1 : 0) : plan.codes.size();
    for (std::size_t i = 0; i < shown; ++i) {
        WriteSymbol(svg, plan.codes[i].style, symbolX, y);
        svg.Attribute("stroke", "#ffffff");
        svg.Attribute("stroke-width", "0.8");
        svg.End();
        const std::string text = Shortened(CodeText(plan.codes[i].code), kLegendCodeChars) +
                                 " (" + std::to_string(plan.codes[i].count) + ")";
        WriteText(svg, textX, y + textDrop, kPanelTextSize, text);
        y += kLegendRow;
    }
    if (cut)
        WriteText(svg, textX, y + textDrop, kPanelTextSize,
                  "and " + Counted(plan.codes.size() - shown, "more code"));

    double footer = countsTop + kFooterRow;
    for (const std::string& line : counts) {
        WriteText(svg, kPanelLeft, footer, kSmallTextSize, line);
        footer += kFooterRow;
    }
    svg.End();
    svg.Newline();

    svg.Start("g");
    svg.Attribute("class", "title-block");
    svg.Newline();
    svg.Start("rect");
    svg.Attribute("x", kPanelLeft);
    svg.Attribute("y", blockTop);
    svg.Attribute("width", kPanelWidth);
    svg.Attribute("height", kPlotBottom - blockTop);
    svg.Attribute("fill", "#ffffff");
    svg.Attribute("stroke", "#404040");
    svg.End();
    svg.Newline();
    double baseline = blockTop + kTitleBlockPadding + kTitleBlockRow * 0.75;
    for (const std::string& line : block) {
        WriteText(svg, kPanelLeft + kTitleBlockPadding, baseline, kSmallTextSize, line);
        baseline += kTitleBlockRow;
    }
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

// The smallest of 1, 2 and 5 × 10^k of at least `least`; 0 for a value
// that is not positive and finite.
double RoundUp125(double least)
{
    if (!(least > 0.0) || !std::isfinite(least)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= least * (1.0 - 1e-12)) return step * decade;
    return 10.0 * decade;
}

}  // namespace

PlanMapping FitPlan(const PlanModel& model)
{
    PlanMapping mapping;
    PlanExtent extent = model.marks != nullptr ? model.markExtent : PlanExtent{};
    for (const PlanStation& station : model.stations)
        if (IsLocated(station.mark)) extent.Include(station.mark.easting, station.mark.northing);
    if (model.marks == nullptr)
        for (const PlanPoint& point : model.points)
            if (IsLocated(point.at)) extent.Include(point.at.easting, point.at.northing);
    if (!extent.any) return mapping;
    mapping.easting0 = extent.minEasting / 2.0 + extent.maxEasting / 2.0;
    mapping.northing0 = extent.minNorthing / 2.0 + extent.maxNorthing / 2.0;
    const double spreadE = std::max(extent.maxEasting - extent.minEasting, kMinimumSpread);
    const double spreadN = std::max(extent.maxNorthing - extent.minNorthing, kMinimumSpread);
    const double fitted = std::min((kPlotWidth - 2.0 * kFitMargin) / spreadE,
                                   (kPlotHeight - 2.0 * kFitMargin) / spreadN);
    const double denominator = RoundScaleDenominator(PrintScaleDenominator(fitted));
    mapping.scale = denominator > 0.0
                        ? kMillimetresPerMetre / (denominator * kPaperMillimetresPerUnit)
                        : fitted;
    return mapping;
}

double EllipseExaggeration(const PlanModel& model, double scale)
{
    if (!model.adjustment.done || !(scale > 0.0) || !std::isfinite(scale)) return 0.0;
    const bool large = model.marks != nullptr;
    double largest = 0.0;
    for (const AdjustedPoint& point : model.adjustment.points)
        if (DrawsEllipse(point, large)) largest = std::max(largest, point.ellipse.semiMajor);
    return largest > 0.0 ? RoundDown125(kEllipseLargestDrawn / (largest * scale)) : 0.0;
}

double PrintScaleDenominator(double scale)
{
    if (!(scale > 0.0) || !std::isfinite(scale)) return 0.0;
    const double denominator = kMillimetresPerMetre / (scale * kPaperMillimetresPerUnit);
    return std::isfinite(denominator) ? denominator : 0.0;
}

double RoundScaleDenominator(double denominator)
{
    if (!(denominator > 0.0) || !std::isfinite(denominator)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(denominator)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * decade >= denominator * (1.0 - 1e-12)) return step * decade;
    return 10.0 * decade;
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

double GridInterval(double scale, double minSpacing)
{
    if (!(scale > 0.0) || !std::isfinite(scale) || !(minSpacing > 0.0)) return 0.0;
    return RoundUp125(minSpacing / scale);
}

void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out)
{
    Plan plan;
    plan.mapping = FitPlan(model);
    plan.ellipseFactor = EllipseExaggeration(model, plan.mapping.scale);
    LabelGrid grid(kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, kLabelCell);
    ArrangeStations(model, plan, grid);
    if (model.marks != nullptr)
        ArrangeMarks(model, plan);
    else
        ArrangePoints(model, plan);

    if (embedding == PlanEmbedding::File) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    MarkupWriter svg(out, embedding == PlanEmbedding::File ? MarkupDialect::Xml
                                                           : MarkupDialect::Html);
    svg.Start("svg");
    svg.Attribute("xmlns", "http://www.w3.org/2000/svg");
    svg.Attribute("class", "plan");
    if (embedding == PlanEmbedding::File) {
        svg.Attribute("width", "297mm");
        svg.Attribute("height", "210mm");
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
    WriteRect(svg, kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, "#ffffff", "#404040");
    WriteTitle(svg, model);
    const bool nothing = plan.drawnPoints == 0 && plan.stations.empty();
    if (!nothing) WriteGrid(svg, plan.mapping, grid);
    const std::vector<ClosureText> closures = ClosureTexts(plan, model);
    ReserveClosures(closures, grid);
    PlaceLabels(plan, grid);
    if (nothing)
        WriteText(svg, kPlotLeft + kPlotWidth / 2.0, kPlotTop + kPlotHeight / 2.0, kTitleSize,
                  "No station or point has coordinates", "middle");
    if (!plan.large) WriteSights(svg, plan, plan.mapping, false);
    WriteSights(svg, plan, plan.mapping, true);
    WriteLegs(svg, plan, plan.mapping);
    if (plan.large) WriteCells(svg, plan);
    WritePoints(svg, plan, model);
    WriteEllipses(svg, plan, model);
    WriteStations(svg, plan);
    WriteClosures(svg, closures);
    WriteLabels(svg, plan.labels);
    WriteNorthArrow(svg);
    WriteScaleBar(svg, plan.mapping, model.unit);
    WritePanel(svg, plan, model);
    svg.End();
    svg.Newline();
}

}  // namespace r326
