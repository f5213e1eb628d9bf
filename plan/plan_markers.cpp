/*
 * Turns the model's setups, points and marks into drawn stations, points, sight origins and codes
 * in a DrawnPlan, then writes these as SVG groups. plan.mapping must be set before any Arrange
 * function runs, since picture positions are computed there. An ordinary job goes through
 * ArrangePoints, which keeps one entry per point; a large one goes through ArrangeMarks, which
 * keeps only backsights as points and merges the rest into one path per code. The Write functions
 * read the finished plan, and the symbols defined by WriteDefinitions are referred to by id.
 */
#include "plan/plan_markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "plan/code_style.h"
#include "plan/plan_labels.h"
#include "plan/svg_elements.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The cells a large job's points are drawn into, in picture units.
constexpr double kMarkCell = 1.0;

// The bytes of a mark's name, up to its zero.
std::string MarkName(const PlanMark& mark)
{
    // The name may fill the whole array with no zero after it, so the length is bounded by the
    // array's size.
    return std::string(mark.name, strnlen(mark.name, sizeof mark.name));
}

// The first located setup of each station name (of those `wanted`
// accepts) into plan.origins: where the sights of its points start.
template <typename Wanted>
void FindSightOrigins(const PlanModel& model, DrawnPlan& plan, Wanted wanted)
{
    std::string name;
    VisitSetups(model, [&](std::string_view station, const PointCoordinates& mark) {
        name.assign(station);
        if (!IsLocated(mark) || plan.origins.count(name) > 0 || !wanted(name)) return;
        plan.origins.emplace(name, SightOrigin{name, mark});
    });
}

// The result points into plan.origins and is kept in DrawnPoint::from, so FindSightOrigins has to
// run before the points are made and the entry has to outlive them. It is null for a station that
// was never located or not wanted.
const SightOrigin* OriginOf(const DrawnPlan& plan, const std::string& name)
{
    const auto found = plan.origins.find(name);
    return found == plan.origins.end() ? nullptr : &found->second;
}

// The codes in byte order with their styles, and with the model's code
// list their descriptions; `index` maps each code to its place among them.
void ArrangeCodes(const std::vector<std::string>& codes, const PlanModel& model, DrawnPlan& plan,
                  std::vector<std::size_t>& index)
{
    // Sorts places rather than the codes themselves, so that the way back from the caller's order
    // is not lost. Codes T, B, K give the order 1, 2, 0.
    std::vector<std::size_t> order(codes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return codes[a] < codes[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(codes.size());
    for (const std::size_t i : order) sorted.push_back(codes[i]);
    std::vector<ListedStyle> listed;
    std::vector<const CodeEntry*> entries(sorted.size(), nullptr);
    // `listed` stays empty without a code list; with one it runs parallel to `sorted`, with an
    // entry even for a code the list does not know, so the two must be filled in step.
    if (model.codesListed) {
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            entries[i] = FindRecordCode(model.codeList, sorted[i]);
            listed.push_back(ListedStyleOf(entries[i]));
        }
    }
    const std::vector<CodeStyle> styles = AssignCodeStyles(sorted, listed);
    index.assign(codes.size(), 0);
    for (std::size_t place = 0; place < order.size(); ++place) {
        // Inverts the order: for T, B, K the index becomes 2, 0, 1, so T, the caller's code 0, is
        // found at plan.codes[2]. The counts start at 0 and are raised by the caller.
        index[order[place]] = place;
        plan.codes.push_back({sorted[place], styles[place], 0,
                              entries[place] != nullptr ? entries[place]->description : ""});
    }
}

// The names of the stations drawn: a sight to one of them is a traverse leg.
std::unordered_set<std::string> StationNames(const DrawnPlan& plan)
{
    std::unordered_set<std::string> names;
    for (const DrawnStation& station : plan.stations) names.insert(station.name);
    return names;
}

// A sight from one station to another of the traverse: a leg.
bool IsLeg(const DrawnPoint& point, const std::unordered_set<std::string>& stations)
{
    // A point without an origin is not a leg, nor is one that bears the name of the station it was
    // sighted from.
    return point.from != nullptr && point.name != point.from->name && stations.count(point.name) > 0;
}

// The paths of a large job's cells, one per code of `plan`: `cells` holds
// `rows` rows of `columns` cells, each the code (plus one) of the last
// mark drawn into it, 0 for an empty one.
void PathsOfCells(const std::vector<std::uint32_t>& cells, std::size_t columns, std::size_t rows,
                  DrawnPlan& plan)
{
    // Every code gets a path, if only an empty one, so that cellPaths can be indexed like
    // plan.codes.
    plan.cellPaths.assign(plan.codes.size(), std::string());
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            const std::uint32_t code = cells[row * columns + column];
            if (code == 0) continue;
            // The symbol stands at the cell's centre: with cells of 1 unit, column 10 of row 4 is
            // drawn 10.5 right of and 4.5 below the plot's corner. One symbol per filled cell
            // bounds the output by the plot's size, not by the number of marks.
            AppendSymbolPath(plan.cellPaths[code - 1], plan.codes[code - 1].style.symbol,
                             kPlotLeft + (static_cast<double>(column) + 0.5) * kMarkCell,
                             kPlotTop + (static_cast<double>(row) + 0.5) * kMarkCell);
        }
}

// The tooltip of a listed point: its name, code, coordinates and how many
// determinations they are the mean of.
std::string ListedTip(const PlanListedPoint& point, const std::string& unit)
{
    std::string tip = Latin1AsUtf8(point.name) + " " + CodeText(point.code) + ": E " +
                      ShortestText(point.at.easting) + " N " + ShortestText(point.at.northing);
    // A point without a height has a non-finite one here, and its tip then leaves H out.
    if (std::isfinite(point.at.height)) tip += " H " + ShortestText(point.at.height);
    tip += " " + unit;
    if (point.determinations > 1) tip += ", " + std::to_string(point.determinations) + " determinations";
    return tip;
}

}  // namespace

void ArrangeStations(const PlanModel& model, DrawnPlan& plan, LabelGrid& grid)
{
    // Holds station markers only, so a station's look depends on the other stations and not on
    // what else `grid` contains. It reaches one marker radius beyond the plot on each side,
    // leaving room for the whole marker of a station on the edge.
    LabelGrid taken(kPlotLeft - kStationRadius, kPlotTop - kStationRadius,
                    kPlotWidth + 2.0 * kStationRadius, kPlotHeight + 2.0 * kStationRadius,
                    kLabelCell);
    VisitSetups(model, [&](std::string_view name, const PointCoordinates& mark) {
        if (!IsLocated(mark)) return;
        const double x = plan.mapping.X(mark.easting);
        const double y = plan.mapping.Y(mark.northing);
        StationLook look = StationLook::Hidden;
        // Earlier setups have precedence: each takes the triangle if it fits, otherwise the dot. A
        // second setup on the same spot fits neither and is counted as hidden. Markers also go
        // into `grid`, which is what keeps labels off them later.
        if (taken.IsFree(MarkerBox(x, y, kStationRadius))) {
            look = StationLook::Triangle;
            taken.Take(MarkerBox(x, y, kStationRadius));
            grid.Take(MarkerBox(x, y, kStationRadius));
        } else if (taken.IsFree(MarkerBox(x, y, kStationDotRadius))) {
            look = StationLook::Dot;
            taken.Take(MarkerBox(x, y, kStationDotRadius));
            grid.Take(MarkerBox(x, y, kStationDotRadius));
        } else {
            // A hidden station is not stored, so it gets no marker and no label.
            ++plan.hiddenStations;
            return;
        }
        plan.stations.push_back({std::string(name), x, y, look});
    });
}

void ArrangePoints(const PlanModel& model, DrawnPlan& plan)
{
    // A list whose size differs from pointCount is not used; the observations then get the markers
    // themselves.
    const bool listed = model.pointsListed && model.pointList.size() == model.pointCount;
    // Used twice: first as a set of the codes in use, with 0 as a mere filler, then, once the
    // codes are arranged, as the map from a code to its place in plan.codes.
    std::map<std::string, std::size_t> distinct;
    if (listed) {
        for (const PlanListedPoint& point : model.pointList)
            if (IsLocated(point.at)) distinct.emplace(point.code, 0);
    } else {
        for (const PlanPoint& point : model.points)
            if (IsLocated(point.at)) distinct.emplace(point.code, 0);
    }
    std::vector<std::string> codes;
    for (const auto& entry : distinct) codes.push_back(entry.first);
    std::vector<std::size_t> index;
    ArrangeCodes(codes, model, plan, index);
    for (std::size_t i = 0; i < codes.size(); ++i) distinct[codes[i]] = index[i];
    FindSightOrigins(model, plan, [](const std::string&) { return true; });
    for (const PlanPoint& point : model.points) {
        // Counts observations without a position. Listed points without one are skipped further
        // down and not counted.
        if (!IsLocated(point.at)) {
            ++plan.unlocated;
            continue;
        }
        // With a point list the observation keeps only its sight, to where
        // it placed the point; the point's marker stands at its listed
        // coordinates.
        const std::size_t code = listed ? 0 : distinct[point.code];
        if (!listed) ++plan.codes[code].count;
        // The entry keeps a pointer to the observation, as the listed ones below do to theirs, so
        // the model has to outlive the plan.
        DrawnPoint drawn{plan.mapping.X(point.at.easting), plan.mapping.Y(point.at.northing),
                         code, point.name, point.code, &point,
                         OriginOf(plan, point.station), point.backsight};
        drawn.marked = !listed;
        plan.points.push_back(std::move(drawn));
    }
    // Taken before the listed points are appended, so it counts observations: 5 located ones
    // averaged into 3 listed points leave 8 entries in plan.points but 5 here, while the counts of
    // the codes add up to 3.
    plan.drawnPoints = plan.points.size();
    if (!listed) return;
    for (const PlanListedPoint& point : model.pointList) {
        if (!IsLocated(point.at)) continue;
        const std::size_t code = distinct[point.code];
        ++plan.codes[code].count;
        // A listed point has no origin, so no sight is drawn to it; the sights come from the
        // unmarked observations above.
        DrawnPoint drawn{plan.mapping.X(point.at.easting), plan.mapping.Y(point.at.northing),
                         code, point.name, point.code, nullptr, nullptr, false};
        drawn.listed = &point;
        plan.points.push_back(std::move(drawn));
    }
}

void ArrangeMarks(const PlanModel& model, DrawnPlan& plan)
{
    plan.large = true;
    std::vector<std::size_t> index;
    ArrangeCodes(model.markCodes, model, plan, index);
    const auto& backsightsByName = model.markBacksights;
    // Only backsights get a sight line.
    FindSightOrigins(model, plan, [&](const std::string& name) {
        return backsightsByName.find(name) != backsightsByName.end();
    });
    const std::size_t setups = SetupCount(model);
    // The setup of the marks last visited (they come in the order of their
    // setups), its station name and that name's backsights (nullptr for none).
    std::size_t setup = setups;
    std::string station;
    const std::vector<std::string>* backsights = nullptr;
    // Rounded up, so that a plot that is not a whole number of cells wide still has a cell for its
    // last strip.
    const std::size_t columns = static_cast<std::size_t>(std::ceil(kPlotWidth / kMarkCell));
    const std::size_t rows = static_cast<std::size_t>(std::ceil(kPlotHeight / kMarkCell));
    // The code (plus one) of the last mark in each cell; 0 for an empty one.
    std::vector<std::uint32_t> cells(columns * rows, 0);
    // The comparison is written so that a negative offset and NaN both end in cell 0 instead of
    // reaching the cast. An offset exactly on the far edge is drawn back: with 600 cells, 600.0
    // gives 599.
    const auto cellOf = [](double offset, std::size_t count) {
        const double cell = std::floor(offset / kMarkCell);
        if (!(cell > 0.0)) return std::size_t{0};
        return std::min(count - 1, static_cast<std::size_t>(cell));
    };
    model.marks->Visit([&](const PlanMark& mark) {
        if (!std::isfinite(mark.easting) || !std::isfinite(mark.northing)) return;
        const std::size_t code = mark.code < index.size() ? index[mark.code] : 0;
        // Without any code there is no place 0 to fall back on, so the mark is dropped before
        // plan.codes is indexed.
        if (plan.codes.empty()) return;
        ++plan.codes[code].count;
        ++plan.drawnPoints;
        const double x = plan.mapping.X(mark.easting);
        const double y = plan.mapping.Y(mark.northing);
        // The station's name and backsights are looked up once per run of marks with the same
        // setup, and not at all when the job has no backsights. A setup number out of range leaves
        // `backsights` null.
        if (!backsightsByName.empty() && mark.station != setup) {
            setup = mark.station;
            backsights = nullptr;
            if (setup < setups) {
                station = SetupName(model, setup);
                const auto found = backsightsByName.find(station);
                if (found != backsightsByName.end()) backsights = &found->second;
            }
        }
        if (backsights != nullptr) {
            const std::string name = MarkName(mark);
            if (std::find(backsights->begin(), backsights->end(), name) != backsights->end()) {
                // A backsight becomes a point of its own, since a cell could not carry its name or
                // its sight line. It is already counted above, and returning here keeps it from
                // being drawn a second time as a cell.
                plan.points.push_back({x, y, code, name, plan.codes[code].code, nullptr,
                                       OriginOf(plan, station), true});
                return;
            }
        }
        // A later mark replaces an earlier one in the same cell, so the last one visited decides
        // the symbol and colour. The code is stored plus one because 0 means empty.
        cells[cellOf(y - kPlotTop, rows) * columns + cellOf(x - kPlotLeft, columns)] =
            static_cast<std::uint32_t>(code + 1);
    });
    plan.unlocated = model.unlocatedCount;
    PathsOfCells(cells, columns, rows, plan);
}

void WriteDefinitions(MarkupWriter& svg)
{
    svg.Start("defs");
    svg.Newline();
    // Each symbol is drawn around 0, 0, so that whoever refers to it can place its centre by x and
    // y alone. The string is new each time because AppendSymbolPath adds to what is there.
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
    // The corners all lie 9 from the origin (7.79 and 4.5 give 9 again), so the triangle is
    // equilateral and its centre falls on the station's mark.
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

// Writes one of the two kinds per call. Legs are left out of both, even when they are backsights,
// because WriteLegs draws them; a sight thus appears in just one of the three groups.
void WriteSights(MarkupWriter& svg, const DrawnPlan& plan, bool backsights)
{
    const PlanMapping& mapping = plan.mapping;
    const std::unordered_set<std::string> stations = StationNames(plan);
    svg.Start("g");
    svg.Attribute("class", backsights ? "backsights" : "sights");
    svg.Attribute("stroke", backsights ? kBacksightColour : kSightColour);
    svg.Attribute("stroke-width", backsights ? "1.8" : "0.6");
    if (backsights) svg.Attribute("stroke-dasharray", "6 3");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        if (point.backsight != backsights || point.from == nullptr || IsLeg(point, stations)) continue;
        // The origin is kept in survey coordinates and mapped here, while the point's x and y are
        // already picture units.
        WriteLine(svg, mapping.X(point.from->mark.easting), mapping.Y(point.from->mark.northing),
                  point.x, point.y);
    }
    svg.End();
    svg.Newline();
}

void WriteLegs(MarkupWriter& svg, const DrawnPlan& plan)
{
    const PlanMapping& mapping = plan.mapping;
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

// Needs a plan from ArrangeMarks, which fills cellPaths with one path per code; ArrangePoints
// leaves it alone, and indexing it by code would then run past its end.
void WriteCells(MarkupWriter& svg, const DrawnPlan& plan)
{
    svg.Start("g");
    svg.Attribute("class", "point-cells");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "0.8");
    svg.Newline();
    for (std::size_t i = 0; i < plan.codes.size(); ++i) {
        // Empty when all of a code's marks were backsights or were drawn over by later marks in
        // their cells.
        if (plan.cellPaths[i].empty()) continue;
        svg.Start("path");
        svg.Attribute("data-code", Latin1AsUtf8(plan.codes[i].code));
        svg.Attribute("fill", StyleColour(plan.codes[i].style));
        svg.Attribute("d", plan.cellPaths[i]);
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

void WritePoints(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model)
{
    svg.Start("g");
    svg.Attribute("class", "points");
    svg.Attribute("stroke", "#ffffff");
    svg.Attribute("stroke-width", "0.8");
    svg.Newline();
    for (const DrawnPoint& point : plan.points) {
        // With a point list the observations are unmarked: they carry sights only, and their code
        // is a filler that must not be used for a symbol.
        if (!point.marked) continue;
        // WriteSymbol leaves its element open. The attributes have to follow at once, before the
        // title is started as a child, and the End at the bottom of the loop closes it.
        WriteSymbol(svg, plan.codes[point.code].style, point.x, point.y);
        svg.Attribute("class", "point");
        svg.Attribute("data-name", Latin1AsUtf8(point.name));
        svg.Attribute("data-code", Latin1AsUtf8(point.codeBytes));
        if (point.listed != nullptr) {
            svg.Start("title");
            svg.Text(ListedTip(*point.listed, model.unit));
            svg.End();
        } else if (point.point != nullptr) {
            // An observation's tip also names the station it was measured from. The backsights of
            // a large job have neither a listed point nor an observation behind them and get no
            // tip.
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

void WriteStations(MarkupWriter& svg, const DrawnPlan& plan)
{
    svg.Start("g");
    svg.Attribute("class", "stations");
    svg.Newline();
    for (const DrawnStation& station : plan.stations) {
        svg.Start("use");
        // The ids are those set in WriteDefinitions, and both symbols are centred on 0, 0, so x
        // and y put the mark itself on the station.
        svg.Attribute("href", station.look == StationLook::Triangle ? "#st" : "#st-dot");
        svg.Attribute("x", station.x);
        svg.Attribute("y", station.y);
        svg.Attribute("class", "station");
        svg.Attribute("data-name", Latin1AsUtf8(station.name));
        svg.Start("title");
        svg.Text("Station " + Latin1AsUtf8(station.name));
        svg.End();
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

}  // namespace r326
