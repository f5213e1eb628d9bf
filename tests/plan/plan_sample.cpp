// plan_sample: writes the plan view and the report of a sample survey, for
// the rendering tests and for looking at.
//
//   plan_sample traverse DOWNLOAD PREFIX   the download imported, its three
//       stations at hand-set coordinates and orientations
//   plan_sample crowd COUNT PREFIX         six stations of COUNT generated
//       points each, many codes, crowded labels
//
// Writes PREFIX.svg, PREFIX.html and PREFIX.points.csv (name,easting,
// northing of every located point, shortest exact numbers).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"
#include "import/download_import.h"
#include "plan/plan_writer.h"
#include "standin/record_grid.h"
#include "text/error_kind.h"
#include "text/shortest_number.h"

namespace {

using namespace r326;

// A station of the sample: hand-set ground mark and orientation.
struct SampleStation {
    // A borrowed pointer: string literals in the traverse table, but in Crowd the buffers of its
    // `names` strings, which must outlive every use of the station.
    const char* name;
    double easting;
    double northing;
    double height;
    double orientation;  // gon
};

// The three stations of examples/traverse.txt, placed by hand.
constexpr SampleStation kTraverseStations[] = {
    {"ST01", 1000.0, 2000.0, 52.300, 0.0},
    {"ST02", 1085.0, 1965.0, 48.750, 37.25},
    {"ST03", 1150.0, 2030.0, 50.100, 312.5},
};

// The point from ST02 drawn as a backsight (as if it were a control mark),
// and the largest residual of that station's one backsight, mm.
constexpr const char* kSampleBacksightStation = "ST02";
constexpr const char* kSampleBacksightPoint = "1006";
constexpr double kSampleBacksightResidualMm = 3.2;

// Gon to radians.
constexpr double kRadiansPerGon = 3.14159265358979323846 / 200.0;

// Turns one polar observation into coordinates. Bearings count clockwise from north, so the sine
// gives the easting and the cosine the northing: from ST02 (1085, 1965, orientation 37.25), an
// angle of 62.75 gon makes a bearing of 100 gon, and 10 m lands at 1095, 1965.
PointCoordinates Locate(const SampleStation& station, const ImpPolData& record)
{
    const double bearing = GonSumWrap(record.HorizAngle, station.orientation) * kRadiansPerGon;
    PointCoordinates at;
    at.known = true;
    at.easting = station.easting + record.HorizDist * std::sin(bearing);
    at.northing = station.northing + record.HorizDist * std::cos(bearing);
    // Up from the ground mark to the instrument, along the measured height difference, then down
    // the target pole. In the crowded sample VertDist stays 0, so each point lies 1.5 - 1.3 = 0.2
    // above its station.
    at.height = station.height + record.InstHeight + record.VertDist - record.TargetHeight;
    return at;
}

std::string Number(double value)
{
    char text[kShortestNumberSize];
    // The writer returns the length, so the string is built from pointer and count and needs no
    // terminator.
    return std::string(text, WriteShortestNumber(text, value));
}

// strnlen stops at the array's end, so a field filled to its last byte without a terminator is
// still read within bounds.
std::string Field(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The code the point's own PPC line set: the field that changed from the
// record before (the sample's own reading; the host has the real one).
std::string CodeInEffect(const ImpPolData& record, const ImpPolData* previous, std::string& last)
{
    const std::string shortCode = Field(record.PtCode, sizeof record.PtCode);
    const std::string longCode = Field(record.PtCodeLong, sizeof record.PtCodeLong);
    // A block's first record has no previous one and always sets `last` afresh, so no code carries
    // over from the station before. A changed short code wins over a long code that changed with
    // it; the long one stands in only when the short one is empty.
    if (previous == nullptr || shortCode != Field(previous->PtCode, sizeof previous->PtCode))
        last = shortCode.empty() ? longCode : shortCode;
    else if (longCode != Field(previous->PtCodeLong, sizeof previous->PtCodeLong))
        last = longCode;
    // With neither field changed, the code from the earlier call still holds. The caller must
    // therefore pass the same `last` for consecutive records, in order.
    return last;
}

// `records`, `codes` and `points` run in parallel, one entry per record at the same index. Records
// of one station must be adjacent, since a change of StaName is what ends a block.
void Feed(PlanWriter& writer, const std::vector<ImpPolData>& records,
          const std::vector<std::string>& codes, const std::vector<PointCoordinates>& points,
          const std::vector<SampleStation>& stations)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        writer.Write({records[i], codes[i], points[i]});
        // The size test comes first so that records[i + 1] is never read past the end.
        const bool last = i + 1 == records.size() ||
                          std::strcmp(records[i + 1].StaName, records[i].StaName) != 0;
        if (!last) continue;
        for (const SampleStation& station : stations) {
            // A block whose name is not in `stations` still has its points written, but gets no
            // station mark and no survey.
            if (std::strcmp(station.name, records[i].StaName) != 0) continue;
            const PointCoordinates mark{true, station.easting, station.northing, station.height};
            writer.Station({station.name, records[i].StaCode, mark});
            PlanStationSurvey survey;
            survey.orientation = {true, station.orientation};
            survey.source = "given";
            // Compares the text, not the pointers. The crowded stations are named T1 to T6, so
            // this branch applies to the traverse alone.
            if (std::strcmp(station.name, kSampleBacksightStation) == 0) {
                survey.backsightCount = 1;
                survey.maxResidualMm = {true, kSampleBacksightResidualMm};
            }
            writer.SetStationSurvey(station.name, std::move(survey));
        }
    }
}

std::vector<SampleStation> TraverseStations()
{
    return std::vector<SampleStation>(std::begin(kTraverseStations), std::end(kTraverseStations));
}

// The header lines before the first station block ("JOB:NORTHFIELD"), as
// the job's metadata of the title block.
std::vector<PlanMetadataLine> HeaderLines(const char* path)
{
    std::ifstream stream(path, std::ios::binary);
    std::vector<PlanMetadataLine> lines;
    std::string line;
    while (std::getline(stream, line)) {
        // The stream is binary, so a CR LF line end may leave its CR here; without this it would
        // end up in the metadata value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("STA:", 0) == 0) break;
        // Splits at the first colon only: "TIME:10:30" gives "TIME" and "10:30". Lines without a
        // colon are skipped.
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) lines.push_back({line.substr(0, colon), line.substr(colon + 1)});
    }
    return lines;
}

// Returns false only if the download cannot be opened, before anything reaches the writer. Codes
// and points are completed for all records first, because Feed indexes them together.
bool ImportTraverse(const char* path, PlanWriter& writer, std::vector<PointCoordinates>& points)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    TRecordGrid grid;
    ImportDownload(0, grid, stream, false);
    const std::vector<ImpPolData>& records = grid.Rows();
    const std::vector<SampleStation> stations = TraverseStations();
    std::vector<std::string> codes;
    std::string last;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool first = i == 0 || std::strcmp(records[i].StaName, records[i - 1].StaName) != 0;
        codes.push_back(CodeInEffect(records[i], first ? nullptr : &records[i - 1], last));
        PointCoordinates at;
        for (const SampleStation& station : stations)
            if (std::strcmp(station.name, records[i].StaName) == 0) at = Locate(station, records[i]);
        // Pushed even when no station matched, with `at` left as constructed, to keep the points
        // in step with the records.
        points.push_back(at);
    }
    Feed(writer, records, codes, points, stations);
    writer.MarkBacksight(kSampleBacksightStation, kSampleBacksightPoint);
    writer.SetTitle(path);
    for (PlanMetadataLine& line : HeaderLines(path)) writer.AddMetadata(std::move(line));
    writer.SetCrs("EPSG:25832");
    writer.AddDiagnostic(std::string(path) + ": note: 4 lines outside any block");
    return true;
}

// A small deterministic generator (Park–Miller) for the crowded sample.
struct Generator {
    // Must not be 0: the product would then stay 0 forever.
    std::uint32_t state = 326;
    double Next()  // 0 to 1
    {
        // The product can pass 32 bits, hence the 64-bit step. The first call gives 326 * 48271 =
        // 15736346, below the modulus, so Next returns about 0.0073.
        state = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * 48271u) % 2147483647u);
        return static_cast<double>(state) / 2147483647.0;
    }
};

// Stations of the crowded sample: a traverse of six legs.
constexpr int kCrowdStations = 6;
constexpr double kCrowdLeg = 120.0;
constexpr double kCrowdReach = 90.0;  // farthest detail point from its station
constexpr const char* kCrowdCodes[] = {"KERB", "TRE", "GULLY", "EP", "LP", "WALL", "FENCE", "MH",
                                       "BOL", "HEDGE", "TOPBANK", "", "CL"};

void Crowd(int count, PlanWriter& writer, std::vector<PointCoordinates>& points)
{
    Generator random;
    std::vector<SampleStation> stations;
    std::vector<std::string> names;
    // The stations keep c_str() pointers into these strings. Without the reserve, a growing vector
    // would move the strings and leave those pointers dangling.
    names.reserve(kCrowdStations);
    double e = 0.0, n = 0.0, bearing = 80.0;
    for (int s = 0; s < kCrowdStations; ++s) {
        names.push_back("T" + std::to_string(s + 1));
        // The first station draws no number. Adding, dropping or reordering draws changes
        // everything generated after that point.
        const double orientation = s == 0 ? 0.0 : 400.0 * random.Next();
        stations.push_back({names.back().c_str(), e, n, 20.0 + s, orientation});
        // Each leg turns by at most 30 gon either way. The first draw, 0.0073, turns 80 to about
        // 50.44 gon.
        bearing = GonSumWrap(bearing, 60.0 * (random.Next() - 0.5));
        e += kCrowdLeg * std::sin(bearing * kRadiansPerGon);
        n += kCrowdLeg * std::cos(bearing * kRadiansPerGon);
    }
    std::vector<ImpPolData> records;
    std::vector<std::string> codes;
    const std::size_t codeCount = sizeof kCrowdCodes / sizeof kCrowdCodes[0];
    for (int s = 0; s < kCrowdStations; ++s) {
        for (int p = 0; p < count; ++p) {
            ImpPolData record{};
            std::snprintf(record.StaName, sizeof record.StaName, "%s", stations[static_cast<std::size_t>(s)].name);
            std::snprintf(record.StaCode, sizeof record.StaCode, "TP");
            // Station T2 numbers its points from 2000, so names stay distinct between stations up
            // to a count of 1000.
            std::snprintf(record.PtName, sizeof record.PtName, "%d", 1000 * (s + 1) + p);
            record.InstHeight = 1.5;
            record.TargetHeight = 1.3;
            record.HorizAngle = 400.0 * random.Next();
            // The square root spreads points evenly over the disc's area; a plain draw would crowd
            // them at the station. A draw of 0.25 gives 45 m, and a quarter of the disc lies
            // within that.
            record.HorizDist = kCrowdReach * std::sqrt(random.Next());
            record.ZenithAngle = 100.0;
            // A zenith angle of 100 gon is a level sight, so slope and horizontal distance agree.
            record.SlopeDist = record.HorizDist;
            records.push_back(record);
            // Truncation gives an index from 0 to 12 for the 13 codes; the remainder keeps it in
            // range even for a draw of exactly 1.
            codes.emplace_back(kCrowdCodes[static_cast<std::size_t>(random.Next() * codeCount) % codeCount]);
            points.push_back(Locate(stations[static_cast<std::size_t>(s)], record));
        }
    }
    Feed(writer, records, codes, points, stations);
    writer.SetTitle("generated traverse, " + std::to_string(records.size()) + " points");
    writer.SetCoordinatesAssumed(true);
}

}  // namespace

// Exit codes follow sysexits: 64 usage, 66 no input, 73 cannot create, 74 output error; a Failure
// from Finish gives 1.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: plan_sample traverse DOWNLOAD PREFIX | crowd COUNT PREFIX\n");
        return 64;
    }
    const std::string mode = argv[1];
    const std::string prefix = argv[3];
    std::FILE* svg = std::fopen((prefix + ".svg").c_str(), "wb");
    std::FILE* html = std::fopen((prefix + ".html").c_str(), "wb");
    if (svg == nullptr || html == nullptr) {
        std::fprintf(stderr, "plan_sample: cannot create '%s.*'\n", prefix.c_str());
        return 73;
    }
    PlanWriter writer({svg, prefix + ".svg"}, {html, prefix + ".html"});
    std::vector<PointCoordinates> points;
    if (mode == "traverse") {
        if (!ImportTraverse(argv[2], writer, points)) {
            std::fprintf(stderr, "plan_sample: cannot open '%s'\n", argv[2]);
            return 66;
        }
    } else if (mode == "crowd") {
        // Text that is not a number counts as 0; Feed then has no records and writes no stations
        // either.
        Crowd(std::atoi(argv[2]), writer, points);
    } else {
        std::fprintf(stderr, "plan_sample: unknown sample '%s'\n", mode.c_str());
        return 64;
    }
    try {
        // Finish has to run while both files are open; they are closed only afterwards.
        writer.Finish();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "plan_sample: %s\n", failure.message.c_str());
        return 1;
    }
    std::fclose(svg);
    std::fclose(html);
    std::ofstream csv(prefix + ".points.csv", std::ios::binary);
    csv << "name,easting,northing\n";
    for (const PlanPoint& point : writer.Model().points)
        if (point.at.known) csv << point.name << ',' << Number(point.at.easting) << ',' << Number(point.at.northing) << '\n';
    return csv ? 0 : 74;
}
