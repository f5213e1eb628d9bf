// The whole run with --adjust, in-process: the records and the station
// report carry the adjusted coordinates and their SDs, in the same order
// and number as without it, on one thread and on two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reference_host/exit_status.h"
#include "reference_host/run.h"
#include "survey/station_report.h"
#include "text/formatted_number.h"

namespace r326 {

namespace {

const std::string kExamples = R326_EXAMPLES_DIR;
const std::string kFixtures = R326_FIXTURES_DIR;

std::string Scratch(const std::string& name)
{
    return testing::TempDir() + "adjusted_run_test_" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CSV without quoted fields (the examples have none), by column name.
struct Table {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

Table ReadCsv(const std::string& path)
{
    Table table;
    std::stringstream in(ReadFile(path));
    std::string line;
    std::getline(in, line);
    table.header = Split(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Split(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < table.header.size(); ++i)
            row[table.header[i]] = i < fields.size() ? fields[i] : "?";
        table.rows.push_back(row);
    }
    return table;
}

double Number(const std::map<std::string, std::string>& row, const std::string& column)
{
    return std::stod(row.at(column));
}

// Imports the link traverse on its control points to CSV (and its station
// report beside it); `adjust` adds --adjust.
Table ImportLinkTraverse(const std::string& name, bool adjust, unsigned threads,
                         Table* stationReport = nullptr)
{
    const std::string output = Scratch(name + ".csv");
    const std::string report = Scratch(name + ".stations.csv");
    Options options;
    options.files = {kExamples + "/link-traverse.txt"};
    options.controlFiles = {kExamples + "/link-traverse.control.csv"};
    options.format = OutputFormat::Csv;
    options.outputPath = output;
    options.stationReportPath = report;
    options.force = true;
    options.adjust = adjust;
    options.threads = threads;
    options.pluginPath = R326_MODULE_PATH;
    options.quiet = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitOk);
    testing::internal::GetCapturedStderr();
    if (stationReport != nullptr) *stationReport = ReadCsv(report);
    return ReadCsv(output);
}

// The columns the coordinates and SDs are in, after the record's fields.
const std::vector<std::string> kTail = {"Code",      "Easting",    "Northing", "Height",
                                        "SdEasting", "SdNorthing", "SdHeight"};

class AdjustedRun : public testing::TestWithParam<unsigned> {};

// A5 closes the traverse on a control point: the survey carries a 6 mm
// misclosure into its sights of A5, the adjustment holds it where the
// control file puts it, as every other control point.
TEST_P(AdjustedRun, ControlPointsKeepTheirCoordinatesAndEveryPointOneSet)
{
    const unsigned threads = GetParam();
    const Table survey = ImportLinkTraverse("survey" + std::to_string(threads), false, threads);
    const Table adjusted = ImportLinkTraverse("adjusted" + std::to_string(threads), true, threads);

    ASSERT_EQ(adjusted.header.size(), survey.header.size() + 3);
    EXPECT_EQ(std::vector<std::string>(adjusted.header.end() - 7, adjusted.header.end()), kTail);
    ASSERT_EQ(adjusted.rows.size(), survey.rows.size());
    ASSERT_EQ(adjusted.rows.size(), 29u);

    struct Control {
        const char* name;
        double easting, northing, height;
    };
    const Control kControl[] = {{"R1", 1850.0, 3120.0, 101.5},
                                {"A1", 2000.0, 3000.0, 100.0},
                                {"A5", 2530.215, 2941.38, 103.402},
                                {"R5", 2610.0, 3080.0, 104.1}};
    std::size_t controlRows = 0;
    double largestSurveyOffset = 0.0;
    for (std::size_t i = 0; i < adjusted.rows.size(); ++i) {
        const auto& row = adjusted.rows[i];
        EXPECT_EQ(row.at("PtName"), survey.rows[i].at("PtName"));
        EXPECT_EQ(row.at("SlopeDist"), survey.rows[i].at("SlopeDist"));
        for (const Control& control : kControl) {
            if (row.at("PtName") != control.name) continue;
            ++controlRows;
            EXPECT_EQ(Number(row, "Easting"), control.easting) << "row " << i;
            EXPECT_EQ(Number(row, "Northing"), control.northing) << "row " << i;
            EXPECT_EQ(Number(row, "Height"), control.height) << "row " << i;
            for (const char* sd : {"SdEasting", "SdNorthing", "SdHeight"})
                EXPECT_EQ(row.at(sd), "0") << "row " << i << " " << sd;
            largestSurveyOffset = std::max(
                largestSurveyOffset,
                std::hypot(Number(survey.rows[i], "Easting") - control.easting,
                           Number(survey.rows[i], "Northing") - control.northing));
        }
    }
    EXPECT_EQ(controlRows, 8u);  // each read in both faces
    // The survey's own coordinates of A5 miss it by the misclosure.
    EXPECT_GT(largestSurveyOffset, 0.005);

    // A point observed from two stations has one adjusted position.
    std::map<std::string, std::string> positions;
    for (const auto& row : adjusted.rows) {
        const std::string position = row.at("Easting") + " " + row.at("Northing") + " " +
                                     row.at("Height") + " " + row.at("SdEasting");
        const auto [it, added] = positions.emplace(row.at("PtName"), position);
        EXPECT_EQ(it->second, position) << row.at("PtName");
    }
}

// The traverse stations have SDs of a millimetre or two with these
// precisions (1 mgon, 3 mm + 2 ppm, 1.5 mgon over legs of 150 m).
TEST_P(AdjustedRun, TheStationReportGivesTheAdjustedStationsAndTheirSds)
{
    const unsigned threads = GetParam();
    Table report;
    const Table adjusted =
        ImportLinkTraverse("report" + std::to_string(threads), true, threads, &report);
    ASSERT_EQ(report.rows.size(), 5u);
    const std::string header = std::string(kStationReportHeader) + kStationReportPrecisionHeader;
    EXPECT_EQ(report.header, Split(header));

    struct Row {
        const char* station;
        bool fixed;
    };
    const Row kRows[] = {{"A1", true}, {"T2", false}, {"T3", false}, {"T4", false}, {"A5", true}};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const auto& row = report.rows[i];
        EXPECT_EQ(row.at("StaName"), kRows[i].station);
        for (const char* sd : {"SdEasting", "SdNorthing", "SdHeight"}) {
            if (kRows[i].fixed) {
                EXPECT_EQ(row.at(sd), "0.00000") << kRows[i].station;
            } else {
                EXPECT_GT(Number(row, sd), 0.0005) << kRows[i].station << " " << sd;
                EXPECT_LT(Number(row, sd), 0.003) << kRows[i].station << " " << sd;
            }
        }
        // Every setup's orientation is an unknown: a fraction of a mgon.
        EXPECT_GT(Number(row, "SdOrientationMgon"), 0.1) << kRows[i].station;
        EXPECT_LT(Number(row, "SdOrientationMgon"), 1.5) << kRows[i].station;
        // The station's coordinates in the report are those of its records,
        // written to 0.1 mm.
        for (const auto& record : adjusted.rows)
            if (record.at("PtName") == kRows[i].station) {
                for (const char* axis : {"Easting", "Height"})
                    EXPECT_EQ(Formatted("%.4f", Number(record, axis)), row.at(axis))
                        << kRows[i].station;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, AdjustedRun, testing::Values(1u, 2u, 3u),
                         [](const testing::TestParamInfo<unsigned>& param) {
                             return std::to_string(param.param) + "Thread" +
                                    (param.param == 1 ? "" : "s");
                         });

// A station without coordinates leaves its point out of the adjustment:
// its record keeps empty coordinates and SDs, in every text format.
TEST(AdjustedRunFormats, APointNotAdjustedHasNoSds)
{
    struct Format {
        OutputFormat format;
        const char* header;   // found in the first line
        std::string missing;  // the end of the line of P6
    };
    const Format kFormats[] = {
        {OutputFormat::Csv, ",Easting,Northing,Height,SdEasting,SdNorthing,SdHeight\n", ",PT,,,,,,\n"},
        {OutputFormat::Jsonl, "\"SdEasting\":", "\"Easting\":null,\"Northing\":null,\"Height\":null,"
                                                "\"SdEasting\":null,\"SdNorthing\":null,\"SdHeight\":null}\n"},
        // After VertDist: three blank coordinates (12 columns and a gap of
        // 2 each), three blank SDs (10 and 2 each), the gap before Code.
        {OutputFormat::Table, "      Height   SdEasting  SdNorthing    SdHeight  Code",
         "0" + std::string(3 * 14 + 3 * 12 + 2, ' ') + "PT\n"},
    };
    for (const Format& f : kFormats) {
        const std::string output = Scratch("unadjusted");
        Options options;
        options.files = {kFixtures + "/coordinates.txt"};
        options.stationFiles = {kFixtures + "/coordinates.stations.csv"};
        options.format = f.format;
        options.outputPath = output;
        options.force = true;
        options.adjust = true;
        options.pluginPath = R326_MODULE_PATH;
        options.quiet = true;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunImport(options), kExitOk);
        testing::internal::GetCapturedStderr();
        const std::string text = ReadFile(output);
        const std::string first = text.substr(0, text.find('\n') + 1);
        EXPECT_NE(first.find(f.header), std::string::npos) << first;
        const std::size_t p6 = text.find("P6");
        ASSERT_NE(p6, std::string::npos);
        const std::string line = text.substr(p6, text.find('\n', p6) + 1 - p6);
        ASSERT_GE(line.size(), f.missing.size());
        EXPECT_EQ(line.substr(line.size() - f.missing.size()), f.missing) << line;
        // P1 was adjusted (a side shot from A): its SDs are there.
        const std::size_t p1 = text.find("P1");
        const std::string p1Line = text.substr(p1, text.find('\n', p1) - p1);
        EXPECT_NE(p1Line.find("0.003"), std::string::npos) << p1Line;
        std::remove(output.c_str());
    }
}

}  // namespace

}  // namespace r326
