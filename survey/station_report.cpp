/*
 * Turns one solved station into text in two forms: a CSV row with a fixed set of columns, and
 * indented sentences for people. The row is appended from left to right, so the order of the
 * appends and helper calls is the column order and has to match the header constants. Numbers that
 * are not known travel as non-finite values, which leave a field empty in the row and drop a
 * phrase or a line from the sentences. The writer puts the header out at construction, then one
 * row per call, and a final flush brings late write errors to light.
 */
#include "survey/station_report.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/angle_constants.h"
#include "text/csv.h"
#include "text/error_kind.h"
#include "text/formatted_number.h"

namespace r326 {

namespace {

// Decimals the summary shows: coordinates and misclosures in metres to the
// millimetre, orientations in gon to 0.01 mgon, residuals to a tenth of a
// millimetre.
constexpr const char* kMetres = "%.3f";
constexpr const char* kSignedMetres = "%+.3f";
constexpr const char* kGon = "%.5f";
constexpr const char* kMm = "%.1f";
constexpr const char* kSignedMgon = "%+.1f";
constexpr const char* kMgon = "%.1f";
// A face error is half of two 0.1 mgon readings: 0.05 mgon steps.
constexpr const char* kSignedFaceMgon = "%+.2f";

// Decimals the station report's columns are written to: metres to 0.1 mm
// (as the point lists), gon to 0.01 mgon, mgon to 0.01 mgon (a face
// difference is half of two 0.1 mgon readings), mm to 0.1 mm; the
// adjustment's SDs to 0.01 mm and 0.01 mgon.
constexpr const char* kColumnMetres = "%.4f";
constexpr const char* kColumnGon = "%.5f";
constexpr const char* kColumnMgon = "%.2f";
constexpr const char* kColumnMm = "%.1f";
constexpr const char* kColumnSdMetres = "%.5f";
// A grid scale factor to 0.01 ppm, and its difference from 1 in ppm.
constexpr const char* kScaleFactor = "%.8f";
// A scale factor of 1.0000041 differs from 1 by 0.0000041, which this turns into 4.1 ppm.
constexpr double kPpmPerUnit = 1e6;

// Appends `value` with `format`; nothing for a number not known. A value
// that rounds to zero is written without a sign ("0.0000", not "-0.0000").
void AppendNumber(std::string& out, const char* format, double value)
{
    // The caller has already written the separator, so appending nothing leaves an empty field and
    // the columns after it stay in place.
    if (!std::isfinite(value)) return;
    std::string text = Formatted(format, value);
    // The test is on the text, since whether a value rounds to zero depends on the format:
    // -0.00004 with "%.4f" gives "-0.0000" and loses its sign, while "-0.0001" has a digit other
    // than 0 after the sign and keeps it.
    if (!text.empty() && text[0] == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    out += text;
}

std::string Backsights(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " backsight" : " backsights");
}

// The foresight of the station whose linear misclosure is the largest;
// null without one.
const Misclosure* LargestMisclosure(const StationSolution& station)
{
    // The result points into station.misclosures, so it holds only while the station lives and
    // that list is unchanged. Of equal misclosures the first is kept, as the comparison is strict.
    const Misclosure* largest = nullptr;
    for (const Misclosure& m : station.misclosures)
        if (largest == nullptr || m.linear > largest->linear) largest = &m;
    return largest;
}

// The angular and the linear misclosure's limit, each with pass or fail;
// empty fields for a misclosure not measured.
void AppendLimitColumns(std::string& row, const StationSolution& station, const Misclosure* largest)
{
    // Both branches of each half write the same number of separators: ",limit,pass" when measured,
    // ",," when not. A new branch must do the same, or every later column shifts.
    row += ',';
    if (std::isfinite(station.angularMisclosure)) {
        AppendNumber(row, kColumnMgon, station.angularLimit * kMgonPerGon);
        row += station.AngularWithinLimit() ? ",pass" : ",fail";
    } else {
        row += ',';
    }
    row += ',';
    // The caller passes the same misclosure it used for the linear columns, so the limit and
    // verdict here belong to the misclosure shown there.
    if (largest != nullptr) {
        AppendNumber(row, kColumnMetres, largest->limit);
        row += largest->WithinLimit() ? ",pass" : ",fail";
    } else {
        row += ',';
    }
}

// The columns a surveyor signs by: c and i apart, the check sights and
// whether the orientation is checked, the largest misclosure's point and
// its dE, dN, dH, and the SD of the orientation in mgon.
void AppendSignOffColumns(std::string& row, const StationSolution& station,
                          const Misclosure* largest)
{
    // Both values keep their sign here; a value that is not finite still gets its separator.
    for (double faceError : {station.maxCollimationMgon, station.maxIndexMgon}) {
        row += ',';
        AppendNumber(row, kColumnMgon, faceError);
    }
    row += ',' + std::to_string(station.CheckSights()) + ',';
    // With no backsight there is nothing to judge, so the field stays empty instead of reading "no
    // check".
    if (!station.backsights.empty()) row += station.OrientationChecked() ? "checked" : "no check";
    row += ',';
    // The point name goes through the CSV helper because it is free text that may hold a comma or
    // a quote.
    if (largest != nullptr) AppendCsvField(row, largest->name);
    // Without a misclosure the three deltas become kUnknown, so the loop still writes its three
    // separators and leaves the fields empty.
    for (double delta : {largest != nullptr ? largest->deltaEasting : kUnknown,
                         largest != nullptr ? largest->deltaNorthing : kUnknown,
                         largest != nullptr ? largest->deltaHeight : kUnknown}) {
        row += ',';
        AppendNumber(row, kColumnMetres, delta);
    }
    row += ',';
    // Scaling a NaN gives a NaN, so a deviation that is not known can be multiplied first and
    // still ends as an empty field.
    AppendNumber(row, kColumnMgon, station.orientationSdOfMean * kMgonPerGon);
}

// The adjustment's SDs of the mark and of the orientation.
void AppendPrecisionColumns(std::string& row, const StationAdjustment& adjusted)
{
    // The three coordinate SDs appear only with a known mark; the orientation's SD does not depend
    // on the mark and is written whenever it is finite.
    const bool known = adjusted.mark.known;
    for (double sd : {adjusted.sdEasting, adjusted.sdNorthing, adjusted.sdHeight}) {
        row += ',';
        if (known) AppendNumber(row, kColumnSdMetres, sd);
    }
    row += ',';
    AppendNumber(row, kColumnMgon, adjusted.sdOrientation * kMgonPerGon);
}

}  // namespace

// The presence of `adjusted` decides both where the mark and orientation come from and whether the
// precision columns follow, so a caller must pair it, and `withGridScale`, with a header that has
// the same columns.
std::string StationReportRow(const StationSolution& station, const StationAdjustment* adjusted,
                             bool withGridScale)
{
    std::string row;
    AppendCsvField(row, station.name);
    const PointCoordinates& mark = adjusted != nullptr ? adjusted->mark : station.mark;
    // An adjustment wins even when its orientation is not known: the field is then empty and does
    // not fall back on the survey's own value. Without an adjustment, a station that is not
    // oriented also gets an empty field.
    const double orientation = adjusted != nullptr ? adjusted->orientation
                               : station.oriented  ? station.orientation
                                                   : kUnknown;
    for (double coordinate : {mark.easting, mark.northing, mark.height}) {
        row += ',';
        // The flag decides, not the numbers: a mark that is not known leaves its fields empty
        // whatever its coordinates hold.
        if (mark.known) AppendNumber(row, kColumnMetres, coordinate);
    }
    // The deviation is the survey's own even in an adjusted row; the adjustment's SD stands in the
    // precision columns at the end.
    for (double angle : {orientation, station.orientationSd}) {
        row += ',';
        AppendNumber(row, kColumnGon, angle);
    }
    row += ',' + std::to_string(station.backsights.size()) + ',';
    AppendNumber(row, kColumnMm, station.maxResidualMm);
    row += ',';
    row += StationSourceName(station.source);
    row += ',';
    AppendNumber(row, kColumnMgon, station.angularMisclosure * kMgonPerGon);
    const Misclosure* largest = LargestMisclosure(station);
    row += ',';
    if (largest != nullptr) {
        AppendNumber(row, kColumnMetres, largest->linear);
        row += ',';
        AppendNumber(row, kColumnMetres, largest->traverseLength);
        row += ',' + RatioText(largest->ratio);
    } else {
        // Together with the separator written before the test, these two make three empty fields:
        // linear misclosure, length and ratio.
        row += ",,";
    }
    row += ',';
    AppendNumber(row, kColumnMgon, station.maxFaceDifferenceMgon);
    row += ',' + std::to_string(station.checks.size());
    AppendLimitColumns(row, station, largest);
    row += ',' + std::to_string(station.orientingBacksights) + ',';
    AppendCsvField(row, station.reciprocalWith);
    row += ',';
    AppendNumber(row, kColumnMm, station.reciprocalDiscrepancy * kMmPerMetre);
    // A correction that is not finite leaves its field empty, which sets "not applied" apart from
    // an applied correction of 0.0000.
    for (double correction :
         {station.correctionEasting, station.correctionNorthing, station.correctionHeight}) {
        row += ',';
        AppendNumber(row, kColumnMetres, correction);
    }
    row += ',';
    AppendNumber(row, kColumnMgon, station.correctionOrientation * kMgonPerGon);
    AppendSignOffColumns(row, station, largest);
    // Precision columns come before the grid scale, the same order in which StationReportWriter
    // joins the header pieces.
    if (adjusted != nullptr) AppendPrecisionColumns(row, *adjusted);
    if (withGridScale) {
        row += ',';
        AppendNumber(row, kScaleFactor, station.gridScaleFactor);
    }
    // The line end has to stay the last character, a single one, because
    // StationReportWriter::Write inserts the host's columns just before it.
    row += '\n';
    return row;
}

// The header is written here, so construction itself can throw Failure. The file is borrowed and
// never closed by this class; the path serves only for error messages.
StationReportWriter::StationReportWriter(std::FILE* file, std::string path, bool withAdjustment,
                                         bool withGridScale, const std::string& moreHeader)
    : file_(file), path_(std::move(path)), withAdjustment_(withAdjustment),
      withGridScale_(withGridScale)
{
    Put(std::string(kStationReportHeader) + (withAdjustment ? kStationReportPrecisionHeader : "") +
        (withGridScale ? kStationReportGridScaleHeader : "") + moreHeader + '\n');
}

void StationReportWriter::Write(const StationSolution& station, const StationAdjustment* adjusted,
                                const std::string& moreColumns)
{
    // A row without its adjustment still has every column.
    static const StationAdjustment kNotAdjusted;
    // The substitute supplies the mark and orientation as well as the SDs, so such a row does not
    // show the survey's own position under the adjusted columns.
    if (withAdjustment_ && adjusted == nullptr) adjusted = &kNotAdjusted;
    // Without the precision columns in the header an adjustment passed in is ignored altogether,
    // so the row fits the header and shows the survey's values.
    std::string row = StationReportRow(station, withAdjustment_ ? adjusted : nullptr, withGridScale_);
    // The position size() - 1 is that of the line end: "A,1" plus line end with ",2" becomes
    // "A,1,2" plus line end. The text goes in as given, so it must bring its leading comma and any
    // quoting it needs.
    row.insert(row.size() - 1, moreColumns);
    Put(row);
}

// Success means only that the stream took the bytes, which may still sit in its buffer; Finish is
// what shows whether they could be passed on.
void StationReportWriter::Put(const std::string& text)
{
    // Cleared first so that an error left by an earlier call is not reported as the reason; if the
    // write fails without setting it, the message falls back on "write error".
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " +
                                        (errno != 0 ? std::strerror(errno) : "write error")};
}

// To be called after the last Write, since a full disk may show only when the buffer is flushed.
// It leaves the file open for the host to close.
void StationReportWriter::Finish()
{
    errno = 0;
    // The stream's error flag stays set after a failed write, so a failure before this flush is
    // reported even when the flush itself succeeds.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " +
                                        (errno != 0 ? std::strerror(errno) : "write error")};
}

std::string ReciprocalSummary(const StationSolution& station)
{
    // An empty partner name is the mark of a height carried one way.
    if (station.reciprocalWith.empty()) return std::string();
    // The size alone is shown, without the sign the CSV column keeps: -0.0012 m reads "1 mm".
    return "height from the mean of the reciprocal height differences with " +
           station.reciprocalWith + " (forward and back differ by " +
           Formatted("%.0f", std::fabs(station.reciprocalDiscrepancy) * kMmPerMetre) + " mm)";
}

std::string FreeStationFitSummary(const StationSolution& station)
{
    if (station.source != StationSource::Free) return std::string();
    std::string line = "free-station fit on ";
    // The "of" form appears only when the fit left points out: 3 orienting of 4 gives "3 of 4
    // known points", 4 of 4 just "4 known points".
    if (station.orientingBacksights < station.backsights.size())
        line += std::to_string(station.orientingBacksights) + " of ";
    line += std::to_string(station.backsights.size()) +
            (station.backsights.size() == 1 ? " known point" : " known points");
    line += ": position ± " + Formatted(kMm, station.sdEasting * kMmPerMetre) + " mm E, ± " +
            Formatted(kMm, station.sdNorthing * kMmPerMetre) + " mm N, orientation ± " +
            Formatted(kColumnMgon, station.orientationSdOfMean * kMgonPerGon) + " mgon";
    // The scale is left out where it is not known, so no "nan" reaches the reader.
    if (std::isfinite(station.fitScalePpm))
        line += ", scale " + Formatted("%+.1f", station.fitScalePpm) + " ppm";
    if (!station.OrientationChecked()) line += " (no check)";
    return line;
}

std::string CompassSummary(const StationSolution& station)
{
    // The easting correction alone tells whether the rule was applied; the other three are printed
    // without a test of their own, so they have to be set together with it.
    if (std::isfinite(station.correctionEasting))
        return "compass rule: moved dE " + Formatted(kSignedMetres, station.correctionEasting) +
               " m, dN " + Formatted(kSignedMetres, station.correctionNorthing) + " m, dH " +
               Formatted(kSignedMetres, station.correctionHeight) + " m, turned " +
               Formatted(kSignedMgon, station.correctionOrientation * kMgonPerGon) + " mgon";
    // The note continues the sentence, so it must read on from "compass rule", as in "not applied:
    // ...".
    if (!station.compassNote.empty()) return "compass rule " + station.compassNote;
    return std::string();
}

namespace {

// What a free station's fit is worth: " ± 0.52 mgon, position ± 0.8 mm E,
// ± 0.6 mm N from a free-station fit on 3 of 4 known points (scale +4.1 ppm)".
std::string FreeStationSummary(const StationSolution& station)
{
    // The text opens with a space because it is appended straight to the orientation's "gon".
    // FreeStationFitSummary words the same figures as a line of its own, so a change to one
    // usually belongs in both.
    std::string line = " ± " + Formatted(kColumnMgon, station.orientationSdOfMean * kMgonPerGon) +
                       " mgon, position ± " + Formatted(kMm, station.sdEasting * kMmPerMetre) +
                       " mm E, ± " + Formatted(kMm, station.sdNorthing * kMmPerMetre) +
                       " mm N from a free-station fit on ";
    if (station.orientingBacksights < station.backsights.size())
        line += std::to_string(station.orientingBacksights) + " of ";
    line += std::to_string(station.backsights.size()) +
            (station.backsights.size() == 1 ? " known point" : " known points");
    if (std::isfinite(station.fitScalePpm))
        line += " (scale " + Formatted("%+.1f", station.fitScalePpm) + " ppm)";
    if (!station.OrientationChecked()) line += " (no check)";
    return line;
}

// How the orientation was found: given, assumed, or from how many of the
// station's backsights, with its deviation.
std::string OrientationSummary(const StationSolution& station)
{
    // A closing station's backsight on the traverse orients nothing.
    std::size_t orienting = 0;
    // Of four backsights with one carried, three count as orienting; if the mean then took two of
    // them, the line reads "from 2 of 3 backsights".
    for (const Backsight& backsight : station.backsights) orienting += backsight.carried ? 0 : 1;
    std::string line = "orientation " + Formatted(kGon, station.orientation) + " gon";
    // The order of the cases matters: free and local stations are settled by their source before
    // the given flag or the backsights are looked at, and the mean is described only when none of
    // the earlier cases holds.
    if (station.source == StationSource::Free) return line + FreeStationSummary(station);
    if (station.source == StationSource::Local) {
        line += " assumed (the origin of a local grid)";
    } else if (station.orientationGiven) {
        line += " as given";
        if (!station.backsights.empty()) line += "; " + Backsights(station.backsights.size()) + " checked";
    } else if (station.backsights.empty()) {
        line += " assumed, no backsight";
    } else {
        // What the orientation is worth: the SD of the mean, not the
        // spread of one backsight.
        if (std::isfinite(station.orientationSdOfMean))
            line += " ± " + Formatted(kColumnMgon, station.orientationSdOfMean * kMgonPerGon) +
                    " mgon";
        line += " from " + (station.orientingBacksights < orienting
                                ? std::to_string(station.orientingBacksights) + " of " +
                                      Backsights(orienting)
                                : Backsights(orienting));
        if (!station.OrientationChecked()) line += " (no check)";
        // Check sights take no part in the orientation, so they are named apart from the count
        // above and only when there are some.
        if (const std::size_t checks = station.CheckSights(); checks > 0)
            line += ", " + std::to_string(checks) + (checks == 1 ? " check sight" : " check sights");
    }
    return line;
}

// The angular misclosure against its limit; empty where none was measured.
std::string AngularMisclosureSummary(const StationSolution& station)
{
    // An empty string tells StationSummary to add no line.
    if (!std::isfinite(station.angularMisclosure)) return std::string();
    return "angular misclosure on " + station.angularMisclosureOn + ": " +
           Formatted(kSignedMgon, station.angularMisclosure * kMgonPerGon) +
           " mgon (orientation carried by the traverse minus the fixed one), " +
           (station.AngularWithinLimit() ? "within" : "beyond") + " the limit of " +
           Formatted(kMgon, station.angularLimit * kMgonPerGon) + " mgon for " +
           std::to_string(station.angles) + " angles";
}

// One foresight's misclosure, its ratio and whether it is within its limit.
std::string MisclosureSummary(const Misclosure& m)
{
    std::string closing = "misclosure at " + m.name + ": dE " +
                          Formatted(kSignedMetres, m.deltaEasting) + " m, dN " +
                          Formatted(kSignedMetres, m.deltaNorthing) + " m, dH " +
                          Formatted(kSignedMetres, m.deltaHeight) + " m; linear " +
                          Formatted(kMetres, m.linear) + " m over " +
                          Formatted(kMetres, m.traverseLength) + " m, ";
    // A ratio that is not finite is worded as an exact closure here, so the reader sees no number
    // for it.
    closing += std::isfinite(m.ratio) ? RatioText(m.ratio) : "closed exactly";
    closing += std::string(m.WithinLimit() ? ", within" : ", beyond") + " the limit of " +
               Formatted(kMetres, m.limit) + " m";
    return closing;
}

}  // namespace

// The first line holds the name, source and orientation; each later line is indented by two spaces
// and added only when its helper or value has something to say.
std::vector<std::string> StationSummary(const StationSolution& station)
{
    std::vector<std::string> lines;
    std::string line = station.name;
    if (station.source != StationSource::None)
        line += std::string(" (") + StationSourceName(station.source) + ")";
    if (!station.Solved()) {
        // A station not solved ends here with one line, so none of the code below has to deal with
        // a missing orientation.
        line += ": not solved, " + std::to_string(station.points) +
                (station.points == 1 ? " point" : " points") + " without coordinates";
        lines.push_back(line);
        return lines;
    }
    line += ": " + OrientationSummary(station);
    if (std::isfinite(station.maxResidualMm))
        line += ", residuals up to " + Formatted(kMm, station.maxResidualMm) + " mm";
    // The largest face difference decides for both c and i, which are then printed without a test
    // of their own.
    if (std::isfinite(station.maxFaceDifferenceMgon))
        line += ", largest face errors c " + Formatted(kSignedFaceMgon, station.maxCollimationMgon) +
                ", i " + Formatted(kSignedFaceMgon, station.maxIndexMgon) + " mgon";
    lines.push_back(line);
    if (const std::string reciprocal = ReciprocalSummary(station); !reciprocal.empty())
        lines.push_back("  " + reciprocal);
    if (const std::string angular = AngularMisclosureSummary(station); !angular.empty())
        lines.push_back("  " + angular);
    if (const std::string compass = CompassSummary(station); !compass.empty())
        lines.push_back("  " + compass);
    for (const Misclosure& m : station.misclosures) lines.push_back("  " + MisclosureSummary(m));
    // A factor of 0.9996 is shown as "0.99960000 (-400.0 ppm)": 0.9996 - 1 is -0.0004, times 1e6.
    if (std::isfinite(station.gridScaleFactor))
        lines.push_back("  distances reduced to the grid by " +
                        Formatted(kScaleFactor, station.gridScaleFactor) + " (" +
                        Formatted("%+.1f", (station.gridScaleFactor - 1.0) * kPpmPerUnit) + " ppm)");
    return lines;
}

}  // namespace r326
