/*
 * Writes a survey model as one HTML page with its style sheet and plan picture inline.
 * WriteHtmlReport sets up a single MarkupWriter over the caller's string and passes it, with the
 * read-only model, to one function per section, so the order of those calls is the order of the
 * page. A section must close what it opens: one End too many or too few shifts the nesting of
 * everything after it. Where a list holds only the first part of a large job, ShownInPart prints
 * how much of the whole is shown. Record rows find their adjustment flags by index into
 * model.points.
 */
#include "plan/html_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "plan/markup_writer.h"
#include "plan/plan_flags.h"
#include "plan/plan_furniture.h"
#include "plan/plan_view.h"
#include "plan/report_adjustment.h"
#include "plan/report_fit.h"
#include "plan/report_cells.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Decimals: angles to 0.1 mgon, residuals to 0.1 mm (lengths:
// kLengthDecimals).
constexpr int kAngleDecimals = 4;
constexpr int kResidualDecimals = 1;

// Goes into the page through Raw, unescaped, so it must not contain a closing style tag. The
// selectors depend on classes and ids written by the functions below, such as "flagged", "more",
// "assumed" and the id "records"; renaming one side alone silently drops the formatting. In print,
// the #records rule turns those pages to landscape, and the details-content rule lays out the
// content of closed details elements, so paper can show rows that the screen keeps folded.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #111;
       margin: 1.5em; font-size: 11pt; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0 0 0.3em; }
p.source { color: #404040; margin: 0 0 0.3em; }
h2 { font-size: 1.15em; margin: 1.4em 0 0.5em; border-bottom: 1px solid #999; }
p.assumed { color: #a00000; font-weight: bold; }
.plan svg { display: block; width: 100%; height: auto; max-width: 1100px;
            border: 1px solid #ccc; }
table { border-collapse: collapse; font-size: 9.5pt; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
thead th { background: #e8e8e8; }
tbody tr:nth-child(even) { background: #f6f6f6; }
td.n { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
td.unknown { color: #888; }
tr.flagged td { background: #ffe3f0; }
tr.flagged td:last-child { color: #b0005f; font-weight: bold; }
tr.beyond td { background: #ffe3f0; }
p.more { font-style: italic; }
ul.diagnostics { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace;
                 font-size: 9.5pt; padding-left: 1.2em; }
details { margin: 0.4em 0; }
summary { cursor: pointer; font-weight: bold; }
@page { size: A4; margin: 12mm; }
@page records { size: A4 landscape; margin: 10mm; }
@media print {
  #records { page: records; }
  details::details-content { content-visibility: visible; display: block; }
  summary { list-style: none; font-size: 8pt; }
  body { margin: 0; font-size: 9pt; }
  .plan { break-after: page; }
  .plan svg { max-width: none; border: none; }
  table { font-size: 7pt; }
  th, td { padding: 1px 3px; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  h2 { break-after: avoid; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
)";


// The line under a list the page shows only in part: "`what` 1 to
// `shown` of `all``rest`", when `all` is more than `shown`.
void ShownInPart(MarkupWriter& html, const char* what, std::size_t shown, std::size_t all,
                 const char* rest)
{
    // Equal counts mean the list is complete, so nothing is written. The wording "1 to `shown`"
    // holds only while a list keeps the first items of its set, in order and without gaps.
    if (all <= shown) return;
    html.Start("p");
    html.Attribute("class", "more");
    html.Text(std::string(what) + " 1 to " + Grouped(shown) + " of " + Grouped(all) + rest);
    html.End();
    html.Newline();
}

// The total comes from SetupCount, while the rows come from model.stations cut at kStationsListed.
// When the total is above the number of rows written, the closing line says so.
void WriteStations(MarkupWriter& html, const PlanModel& model)
{
    html.Element("h2", "Stations");
    html.Newline();
    if (SetupCount(model) == 0) {
        html.Element("p", "The download holds no station.");
        html.Newline();
        return;
    }
    html.Start("table");
    html.Attribute("id", "stations");
    html.Newline();
    HeaderRow(html, {"Station", "Code", "Easting", "Northing", "Height", "Orientation (gon)",
                     "SD (gon)", "Backsights", "Max residual (mm)", "Source"});
    html.Start("tbody");
    html.Newline();
    const std::size_t listed = std::min(model.stations.size(), kStationsListed);
    for (std::size_t i = 0; i < listed; ++i) {
        const PlanStation& station = model.stations[i];
        html.Start("tr");
        // Names are converted before they reach the writer. The writer passes valid UTF-8
        // unchanged, so the two Latin-1 bytes C3 A9, left as they are, would come out as one wrong
        // character instead of two.
        html.Attribute("data-name", Latin1AsUtf8(station.name));
        TextCell(html, Latin1AsUtf8(station.name));
        TextCell(html, Latin1AsUtf8(station.code));
        // One flag covers all three coordinates. NumberCell is called for a station without a
        // position too, with the flag false, so that the later columns stay under their headings.
        const bool located = station.mark.known;
        NumberCell(html, located, station.mark.easting, kLengthDecimals);
        NumberCell(html, located, station.mark.northing, kLengthDecimals);
        NumberCell(html, located, station.mark.height, kLengthDecimals);
        const PlanStationSurvey& survey = station.survey;
        NumberCell(html, survey.orientation.known, survey.orientation.value, kAngleDecimals);
        NumberCell(html, survey.orientationSd.known, survey.orientationSd.value, kAngleDecimals);
        // The number and the names come from different fields. Three backsights A, B and C give
        // "3: A, B, C"; without names the cell holds the number alone.
        std::string backsights = std::to_string(survey.backsightCount);
        for (std::size_t b = 0; b < station.backsights.size(); ++b)
            backsights += (b == 0 ? ": " : ", ") + Latin1AsUtf8(station.backsights[b]);
        TextCell(html, backsights);
        NumberCell(html, survey.maxResidualMm.known, survey.maxResidualMm.value, kResidualDecimals);
        TextCell(html, survey.source);
        html.End();
        html.Newline();
    }
    // End takes no name and closes the innermost open element: first the tbody, then the table.
    html.End();
    html.End();
    html.Newline();
    ShownInPart(html, "Stations", listed, SetupCount(model),
                "; the station report lists every station.");
}

// The survey's misclosures, station by station, and its checks that warned.
void WriteClosures(MarkupWriter& html, const PlanModel& model)
{
    html.Element("h2", "Misclosures and checks");
    html.Newline();
    html.Start("ul");
    html.Attribute("id", "closures");
    html.Attribute("class", "diagnostics");
    html.Newline();
    for (const PlanClosure& closure : model.closures) {
        // Only the place is converted from Latin-1. The closure's text, like the check lines
        // below, goes to the writer as it is.
        html.Element("li", Latin1AsUtf8(closure.at) + ": " + closure.text);
        html.Newline();
    }
    for (const std::string& line : model.checks) {
        html.Element("li", line);
        html.Newline();
    }
    // The sentence speaks for both kinds of line, so it is written only when neither loop has
    // added an item. It also keeps the list from being empty.
    if (model.closures.empty() && model.checks.empty()) {
        html.Element("li", "No misclosure measured; no check warned.");
        html.Newline();
    }
    html.End();
    html.Newline();
    // Only the checks have a separate total. With 20 lines kept of 35 this adds "Checks 1 to 20 of
    // 35 that warned."
    ShownInPart(html, "Checks", model.checks.size(), model.checkCount, " that warned.");
}


void WriteDiagnostics(MarkupWriter& html, const PlanModel& model)
{
    html.Element("h2", "Diagnostics");
    html.Newline();
    if (model.diagnostics.empty()) {
        // The paragraph carries the same id as the list below, so "diagnostics" can be found on
        // the page whether or not there are findings.
        html.Start("p");
        html.Attribute("id", "diagnostics");
        html.Text("No findings.");
        html.End();
        html.Newline();
        return;
    }
    html.Start("ul");
    html.Attribute("id", "diagnostics");
    html.Attribute("class", "diagnostics");
    html.Newline();
    for (const std::string& line : model.diagnostics) {
        html.Element("li", line);
        html.Newline();
    }
    html.End();
    html.Newline();
}

// `flagged` the point's observation the adjustment flagged, null when it
// is not flagged; `flagColumn` whether the table has the column for it.
void RecordRow(MarkupWriter& html, const PlanPoint& point, std::size_t number,
               const FlaggedPoint* flagged, bool flagColumn)
{
    const PlanObservation& o = point.observation;
    html.Start("tr");
    // Both attributes must be written before the first cell, which closes the row's start tag.
    // Rows that are not flagged carry neither, and the style sheet colours the row by the class.
    if (flagged != nullptr) {
        html.Attribute("class", "flagged");
        html.Attribute("data-line", std::to_string(flagged->line));
    }
    NumberCell(html, true, static_cast<double>(number), 0);
    TextCell(html, Latin1AsUtf8(point.station));
    TextCell(html, Latin1AsUtf8(point.name));
    TextCell(html, Latin1AsUtf8(point.code));
    TextCell(html, point.backsight ? "yes" : "");
    // The order must match the columns InstHeight to VertDist in RecordTable, as nothing but
    // position ties a value to its heading. The angles are written with the length decimals too.
    const double values[] = {o.instHeight, o.targetHeight, o.slopeDist,  o.zenithAngle,
                             o.horizDist,  o.horizAngle,   o.vertDist};
    for (const double value : values) NumberCell(html, true, value, kLengthDecimals);
    NumberCell(html, point.at.known, point.at.easting, kLengthDecimals);
    NumberCell(html, point.at.known, point.at.northing, kLengthDecimals);
    NumberCell(html, point.at.known, point.at.height, kLengthDecimals);
    // When the table has the column, a row that is not flagged still gets an empty cell, so every
    // row has as many cells as the heading. The style sheet's last-child rule relies on the flag
    // text being the last cell.
    if (flagColumn)
        TextCell(html, flagged != nullptr ? flagged->text : std::string());
    html.End();
    html.Newline();
}

// One table of records [first, last); with a column "Flagged" when the
// adjustment flagged any of the job's observations.
void RecordTable(MarkupWriter& html, const PlanModel& model, std::size_t first, std::size_t last,
                 const std::map<std::size_t, FlaggedPoint>& flaggedLines)
{
    html.Start("table");
    html.Attribute("class", "records");
    html.Newline();
    std::vector<const char*> columns = {
        "#",          "Station",   "Point",      "Code",       "Backsight",
        "InstHeight", "TargetHeight", "SlopeDist", "ZenithAngle", "HorizDist",
        "HorizAngle", "VertDist",  "Easting",    "Northing",   "Height"};
    // Decided from the adjustment of the whole job, not from the rows in [first, last). All pages
    // of one report therefore have the same columns, even a page without a flagged row.
    const bool flagColumn = !model.adjustment.flags.empty();
    if (flagColumn) columns.push_back("Flagged");
    HeaderRow(html, columns);
    html.Start("tbody");
    html.Newline();
    for (std::size_t i = first; i < last; ++i) {
        const auto flagged = flaggedLines.find(i);
        // The map is keyed by the zero-based index, while the printed number starts at 1. Numbers
        // run on across pages: the second page of 250 starts with index 250, printed as 251.
        RecordRow(html, model.points[i], i + 1,
                  flagged == flaggedLines.end() ? nullptr : &flagged->second, flagColumn);
    }
    html.End();
    html.End();
    html.Newline();
}

// Decimals of a point's spread, mm.
constexpr int kSpreadDecimals = 1;

// The coordinate list: one row per point of the job, before the records.
void WriteCoordinates(MarkupWriter& html, const PlanModel& model)
{
    // WriteJob tests the same flag, so its summary line gives a separate count of points exactly
    // when this section is on the page.
    if (!model.pointsListed) return;
    html.Element("h2", "Coordinates");
    html.Newline();
    html.Start("table");
    html.Attribute("id", "coordinates");
    html.Attribute("class", "records");
    html.Newline();
    HeaderRow(html, {"Point", "Code", "Easting", "Northing", "Height", "Determinations", "SpreadMm"});
    html.Start("tbody");
    html.Newline();
    for (const PlanListedPoint& point : model.pointList) {
        html.Start("tr");
        TextCell(html, Latin1AsUtf8(point.name));
        TextCell(html, Latin1AsUtf8(point.code));
        NumberCell(html, point.at.known, point.at.easting, kLengthDecimals);
        NumberCell(html, point.at.known, point.at.northing, kLengthDecimals);
        NumberCell(html, point.at.known, point.at.height, kLengthDecimals);
        NumberCell(html, true, static_cast<double>(point.determinations), 0);
        // A spread that is not finite is passed as unknown; otherwise AppendFixed's rule for such
        // values would suggest a spread of zero.
        NumberCell(html, std::isfinite(point.spreadMm), point.spreadMm, kSpreadDecimals);
        html.End();
        html.Newline();
    }
    html.End();
    html.End();
    html.Newline();
    ShownInPart(html, "Points", model.pointList.size(), model.pointCount,
                "; the full list is in the point list output.");
}

void WriteRecords(MarkupWriter& html, const PlanModel& model)
{
    const std::size_t count = model.points.size();
    // When model.marks is set, the job's total is recordCount and model.points may hold only the
    // first records. Otherwise the points held are the whole job.
    const std::size_t all = model.marks != nullptr ? model.recordCount : count;
    html.Element("h2", "Records");
    html.Newline();
    html.Start("div");
    html.Attribute("id", "records");
    html.Newline();
    std::map<std::size_t, FlaggedPoint> flaggedLines;  // by index into model.points
    // emplace keeps the first entry for an index, so of several flags on one point the row shows
    // the first that FlaggedPoints returns. The rows get pointers into this map, which must not
    // change while the tables are written.
    for (const FlaggedPoint& flagged : FlaggedPoints(model))
        flaggedLines.emplace(flagged.point, flagged);
    if (count == 0) {
        html.Element("p", "No records.");
    } else if (count <= kRecordsShownOpen) {
        RecordTable(html, model, 0, count, flaggedLines);
    } else {
        // Each page covers [first, last), and the last one may be shorter: 600 records give 1 to
        // 250, 251 to 500 and 501 to 600. With 101 records, just over the limit for an open table,
        // there is a single folded page.
        for (std::size_t first = 0; first < count; first += kRecordsPerPage) {
            const std::size_t last = std::min(count, first + kRecordsPerPage);
            html.Start("details");
            html.Element("summary", "Records " + Grouped(first + 1) + " to " + Grouped(last) +
                                        " of " + Grouped(count));
            html.Newline();
            RecordTable(html, model, first, last, flaggedLines);
            html.End();
            html.Newline();
        }
    }
    // The summaries above count the records held in the model; this line sets that count against
    // the whole job. It stays inside the div, so it prints with the records.
    ShownInPart(html, "Records", count, all, "; the full list is in the record output.");
    html.End();
    html.Newline();
}

// The page's head: its character set, its title and its style sheet.
void WriteHead(MarkupWriter& html, const std::string& title)
{
    html.Start("head");
    // The character set comes first in the head because browsers look for it only near the start
    // of the page, and the title after it may hold characters outside ASCII.
    html.Start("meta");
    html.Attribute("charset", "utf-8");
    html.End();
    html.Start("meta");
    html.Attribute("name", "viewport");
    html.Attribute("content", "width=device-width, initial-scale=1");
    html.End();
    html.Newline();
    html.Element("title", title);
    html.Newline();
    html.Start("style");
    html.Raw(kStyle);
    html.End();
    html.End();
    html.Newline();
}

// The downloads of a job of several, each with the numbers of its records
// in the list of records.
void WriteDownloads(MarkupWriter& html, const PlanModel& model)
{
    if (model.downloads.empty()) return;
    html.Start("ul");
    html.Attribute("class", "downloads");
    html.Newline();
    for (const PlanDownload& download : model.downloads) {
        // The range is inclusive, hence the 1 taken off: 50 records from number 101 on end at 150.
        // These numbers are meant to match the "#" column of the record tables.
        const std::size_t last = download.firstRecord + download.records - 1;
        html.Element("li", "Download " + download.name + ": records " +
                               Grouped(download.firstRecord) + " to " + Grouped(last) + " (" +
                               Grouped(download.records) + ")");
        html.Newline();
    }
    html.End();
    html.Newline();
}

// The job as the download's header lines name it, its counts of stations
// and points, and whether its coordinates are assumed.
void WriteJob(MarkupWriter& html, const PlanModel& model)
{
    if (!model.metadata.empty()) {
        html.Start("ul");
        html.Attribute("class", "job");
        html.Newline();
        for (const PlanMetadataLine& line : model.metadata) {
            html.Element("li", line.Text());
            html.Newline();
        }
        html.End();
        html.Newline();
    }
    // Counting over model.points would miss records that a large job does not hold there. With
    // marks set, both numbers therefore come from the model's totals: 5000 records with 40
    // unlocated give 4960 with coordinates.
    std::size_t located = 0;
    std::size_t points = model.points.size();
    if (model.marks != nullptr) {
        points = model.recordCount;
        located = model.recordCount - model.unlocatedCount;
    } else {
        for (const PlanPoint& point : model.points)
            if (point.at.known) ++located;
    }
    // With a point list, a point measured several times is one point and several observations, so
    // the two are counted apart. Without one, the records themselves are called points.
    if (model.pointsListed)
        html.Element("p", Grouped(SetupCount(model)) + " stations, " + Grouped(model.pointCount) +
                              " points, " + Grouped(points) + " observations, " + Grouped(located) +
                              " with coordinates.");
    else
        html.Element("p", Grouped(SetupCount(model)) + " stations, " + Grouped(points) +
                              " points, " + Grouped(located) + " with coordinates.");
    html.Newline();
    WriteDownloads(html, model);
    if (model.coordinatesAssumed) {
        html.Start("p");
        html.Attribute("class", "assumed");
        html.Text("Coordinates assumed: first station at 0,0, orientation 0.");
        html.End();
        html.Newline();
    }
}

// The plan view, inside the page.
void WritePlan(MarkupWriter& html, const PlanModel& model)
{
    html.Start("section");
    html.Attribute("class", "plan");
    html.Newline();
    html.Element("h2", "Plan");
    html.Newline();
    // The picture is built in a string of its own and added through Raw, since Text would escape
    // its tags. The writer does not see the elements inside, so the SVG must close all of its own.
    std::string svg;
    WritePlanSvg(model, PlanEmbedding::Html, svg);
    html.Raw(svg);
    html.End();
    html.Newline();
}

}  // namespace

void WriteHtmlReport(const PlanModel& model, std::string& out)
{
    const std::string job = JobName(model);
    const std::string& name = job.empty() ? model.title : job;
    const std::string title = name.empty() ? std::string("Survey report") : "Survey report: " + name;
    // Written directly, as the writer knows only elements. It must stand before everything else,
    // or browsers fall back to their quirks mode; since `out` is only appended to, it should be
    // empty when the page is to be a file of its own.
    out += "<!DOCTYPE html>\n";
    MarkupWriter html(out, MarkupDialect::Html);
    html.Start("html");
    html.Attribute("lang", "en");
    html.Newline();
    WriteHead(html, title);
    html.Start("body");
    html.Newline();
    html.Element("h1", title);
    html.Newline();
    // Without a job name the heading already shows model.title, so the line is written only when
    // the two are separate and both present.
    if (!job.empty() && !model.title.empty()) {
        html.Start("p");
        html.Attribute("class", "source");
        html.Text(model.title);
        html.End();
        html.Newline();
    }
    WriteJob(html, model);
    WritePlan(html, model);
    WriteStations(html, model);
    WriteClosures(html, model);
    WriteAdjustment(html, model);
    WriteFit(html, model);
    WriteDiagnostics(html, model);
    WriteCoordinates(html, model);
    WriteRecords(html, model);
    html.End();
    html.Newline();
    html.End();
    html.Newline();
}

}  // namespace r326
