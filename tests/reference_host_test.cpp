// The reference host's own pieces: line-end repair, CSV, station
// coordinates and the location of points.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "csv.h"
#include "line_endings.h"
#include "shortest_number.h"
#include "station_coordinates.h"

namespace r326 {

namespace {

// A row pairs a file's bytes with what the two functions must make of them: bare is whether an LF
// stands without a CR before it, crlf is the repaired text. A lone CR counts as ordinary text in
// both.
struct LineEndCase {
    const char* name;
    std::string file;
    bool bare;
    std::string crlf;
};
R326_PRINT_ROW_BY_NAME(LineEndCase)

const LineEndCase kLineEndCases[] = {
    {"CrLfStays", "a\r\nb\r\n", false, "a\r\nb\r\n"},
    {"LfGetsCr", "a\nb\n", true, "a\r\nb\r\n"},
    {"FinalLineGetsCrLf", "a\nb", true, "a\r\nb\r\n"},
    {"Mixed", "a\r\nb\nc", true, "a\r\nb\r\nc\r\n"},
    {"EmptyLines", "\n\n", true, "\r\n\r\n"},
    {"LoneCrIsNoLineEnd", "a\rb\r\n", false, "a\rb\r\n"},
    {"Empty", "", false, ""},
};

class LineEndsTest : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndsTest, BareLineFeedsBecomeCrLf)
{
    const LineEndCase& c = GetParam();
    // The survey reads a stream while the repair takes the whole text, so both get the same bytes
    // in their own way.
    std::istringstream stream(c.file);
    EXPECT_EQ(SurveyLineEnds(stream).bareLineFeeds, c.bare);
    EXPECT_EQ(WithCrLfLineEnds(c.file), c.crlf);
}

INSTANTIATE_TEST_SUITE_P(Files, LineEndsTest, testing::ValuesIn(kLineEndCases), CaseName());

TEST(LineEnds, SurveyCountsLineFeedsAcrossChunks)
{
    // CR LF lines whose CR and LF fall on both sides of a 64 KiB chunk edge.
    std::string file;
    while (file.size() < 200000) file += std::string(37, 'x') + "\r\n";
    std::istringstream crlf(file);
    const LineSurvey survey = SurveyLineEnds(crlf);
    EXPECT_FALSE(survey.bareLineFeeds);
    // A line is 37 letters plus CR LF, 39 bytes, so the division is exact: the loop stops at 5129
    // lines, which is 200031 bytes.
    EXPECT_EQ(survey.lineFeeds, file.size() / 39);
    // The one bare LF is the last byte of a long file, so a survey that judged by the first chunk
    // alone would miss it.
    file += "tail\n";
    std::istringstream bare(file);
    EXPECT_TRUE(SurveyLineEnds(bare).bareLineFeeds);
}

TEST(Csv, FieldsAreQuotedOnlyWhenNeeded)
{
    // Each pair is a field and its written form. A comma, a quote, a line break or a leading blank
    // calls for quotes, and inner quotes are doubled; letters outside ASCII do not.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"TRE", "TRE"},       {"", ""},
        {"A,B", "\"A,B\""},   {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" P1", "\" P1\""},   {"line\nbreak", "\"line\nbreak\""},
        {"Süd", "Süd"},
    };
    for (const auto& [field, written] : rows) {
        std::string out;
        AppendCsvField(out, field);
        EXPECT_EQ(out, written);
        std::vector<std::string> fields;
        std::string error;
        // SplitCsvLine takes a single line, so the field with a line break is checked in writing
        // only. The rest must come back as exactly one field, and the empty text gives one empty
        // field, not none.
        if (field.find('\n') == std::string::npos) {
            ASSERT_TRUE(SplitCsvLine(out, fields, error)) << error;
            EXPECT_EQ(fields, std::vector<std::string>{field});
        }
    }
}

TEST(Csv, SplitsALineIntoFields)
{
    std::vector<std::string> fields;
    std::string error;
    // The comma inside the quotes does not split, and the two commas in a row enclose an empty
    // field, which makes four.
    ASSERT_TRUE(SplitCsvLine("\"B, north\",1,,2", fields, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"B, north", "1", "", "2"}));
    EXPECT_FALSE(SplitCsvLine("\"open", fields, error));
    EXPECT_EQ(error, "a quoted field is not closed");
    // A quote inside an unquoted field and text after a closing quote are both refused, not taken
    // literally.
    EXPECT_FALSE(SplitCsvLine("a\"b", fields, error));
    EXPECT_FALSE(SplitCsvLine("\"a\"b", fields, error));
}

// The text std::to_chars gives `value`.
std::string ToChars(double value)
{
    // std::to_chars writes no terminating zero, so the string has to be bounded by the end pointer
    // it returns.
    char text[kShortestNumberSize];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Shortest(double value)
{
    char text[kShortestNumberSize];
    return std::string(text, WriteShortestNumber(text, value));
}

TEST(ShortestNumber, WritesWhatToCharsWrites)
{
    // These rows take in both zeros, the smallest subnormal and the switch to exponents: to_chars
    // picks the shorter form and prefers fixed on a tie, so 0.001 stays as it is while 0.0001
    // becomes 1e-04.
    const double rows[] = {0.0,     -0.0,   1.0,      -1.5,    25.0,    100.0,  1500.0,
                           0.05,    0.001,  0.0001,   0.00015, 1e14,    1e15,   123456789012345.0,
                           1.3,     1.55,   102.3456, 99.6917333733128,  -4.020306624191591e-15,
                           1e300,   5e-324, 2007.0710678118655, 0.1,   0.7,    4095.9999};
    for (double value : rows) EXPECT_EQ(Shortest(value), ToChars(value)) << ToChars(value);

    // Short decimals of every size a download holds, and doubles of any bits.
    std::uint64_t state = 326;
    // A linear congruential generator on 64 bits, where unsigned overflow is the intended modulo.
    // The constant start lets a failing value turn up again on the next run.
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state;
    };
    for (int i = 0; i < 300000; ++i) {
        // A whole number from -1000000000 to 999999999 is divided by a power of ten from 0 to 9,
        // as in 1234567 / 1000 = 1234.567. The cast to a signed type comes before the subtraction,
        // which would otherwise wrap for the negative half.
        const double decimal = static_cast<double>(static_cast<std::int64_t>(next() % 2000000000) -
                                                   1000000000) /
                               std::pow(10.0, static_cast<double>(next() % 10));
        // ASSERT ends the test at the first mismatch; EXPECT could print hundreds of thousands.
        ASSERT_EQ(Shortest(decimal), ToChars(decimal));
        std::uint64_t bits = next();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        // Random bits can also form an infinity or a NaN, and those are passed over.
        if (std::isfinite(any)) {
            ASSERT_EQ(Shortest(any), ToChars(any));
        }
    }
}

// The coordinates count only when valid is true; refused options leave them at their defaults.
struct StationOptionCase {
    const char* name;
    std::string option;
    bool valid;
    StationCoordinates coordinates;
};
R326_PRINT_ROW_BY_NAME(StationOptionCase)

const StationOptionCase kStationOptionCases[] = {
    {"ThreeValues", "ST1=1000.5,2000,100", true, {1000.5, 2000, 100, 0}},
    {"WithOrientationOnTheCircle", "ST1=1,2,3,-12.5", true, {1, 2, 3, 387.5, true}},
    {"BlanksAroundValues", "ST1= 1 , 2 ,3", true, {1, 2, 3, 0}},
    {"PlusSign", "ST1=+1,2,3", true, {1, 2, 3, 0}},
    {"TwoValues", "ST1=1,2", false, {}},
    {"FiveValues", "ST1=1,2,3,4,5", false, {}},
    {"NotANumber", "ST1=1,2,x", false, {}},
    {"TrailingText", "ST1=1,2,3m", false, {}},
    {"Infinite", "ST1=1,2,1e999", false, {}},
    {"NoName", "=1,2,3", false, {}},
    {"NoEquals", "ST1", false, {}},
};

class StationOptionTest : public testing::TestWithParam<StationOptionCase> {};

TEST_P(StationOptionTest, NameEqualsCoordinates)
{
    const StationOptionCase& c = GetParam();
    StationTable table;
    std::string error;
    ASSERT_EQ(AddStationOption(c.option, table, error), c.valid) << error;
    // A refused option must say why, but the wording is left open here.
    if (!c.valid) {
        EXPECT_FALSE(error.empty());
        return;
    }
    // The values are compared exactly, since each row's numbers are exact in binary. An
    // orientation of -12.5 is brought onto the 400 gon circle as 387.5.
    const StationCoordinates& got = table.at("ST1");
    EXPECT_EQ(got.easting, c.coordinates.easting);
    EXPECT_EQ(got.northing, c.coordinates.northing);
    EXPECT_EQ(got.height, c.coordinates.height);
    EXPECT_EQ(got.orientation, c.coordinates.orientation);
    // Without a fourth value the orientation is 0 as well, so only this flag tells a given zero
    // from an absent one.
    EXPECT_EQ(got.hasOrientation, c.coordinates.hasOrientation);
}

INSTANTIATE_TEST_SUITE_P(Options, StationOptionTest, testing::ValuesIn(kStationOptionCases), CaseName());

TEST(StationOption, AStationIsGivenOnce)
{
    StationTable table;
    std::string error;
    ASSERT_TRUE(AddStationOption("A=1,2,3", table, error));
    // The second option is well formed and has other coordinates, so the repeated name alone is
    // what gets it refused.
    EXPECT_FALSE(AddStationOption("A=4,5,6", table, error));
    EXPECT_EQ(error, "station 'A' is given twice");
}

// Angles are in gon, clockwise from north, and the orientation is added to them: 350 + 100 = 450
// is 50 on the circle, so 10 m gives 7.071 both ways. Height is station + vertDist + instHeight -
// targetHeight, as in 50 + 2.5 + 1.6 - 2.1 = 52. Curvature adds the squared distance over twice an
// earth radius of about 6377 km, 0.0784 m at 1000 m.
struct LocateCase {
    const char* name;
    double horizAngle, horizDist, vertDist, instHeight, targetHeight;
    StationCoordinates station;
    bool curvature;
    double easting, northing, height;  // worked out by hand
};
R326_PRINT_ROW_BY_NAME(LocateCase)

const LocateCase kLocateCases[] = {
    {"DueNorth", 0, 25, 0, 1.5, 1.5, {1000, 2000, 100, 0}, false, 1000, 2025, 100},
    {"DueEast", 100, 25, 0, 1.5, 1.5, {1000, 2000, 100, 0}, false, 1025, 2000, 100},
    {"DueSouthThroughTheOrientation", 150, 10, 0, 0, 0, {0, 0, 0, 50}, false, 0, -10, 0},
    {"OrientationWrapsPast400", 350, 10, 0, 0, 0, {0, 0, 0, 100}, false, 7.0710678118654755,
     7.0710678118654755, 0},
    {"HeightDifference", 0, 10, 2.5, 1.6, 2.1, {0, 0, 50, 0}, false, 0, 10, 52},
    {"CurvatureOverAKilometre", 100, 1000, 0, 0, 0, {0, 0, 0, 0}, true, 1000, 0,
     0.07840677434530343},
    {"NegativeDistanceLooksBack", 0, -10, 0, 0, 0, {0, 0, 0, 0}, false, 0, -10, 0},
};

class LocatePointTest : public testing::TestWithParam<LocateCase> {};

TEST_P(LocatePointTest, PolarObservationFromTheStation)
{
    const LocateCase& c = GetParam();
    // The braces zero the fields that are not set below.
    ImpPolData record{};
    record.HorizAngle = c.horizAngle;
    record.HorizDist = c.horizDist;
    record.VertDist = c.vertDist;
    record.InstHeight = c.instHeight;
    record.TargetHeight = c.targetHeight;
    const PointCoordinates point = LocatePoint(record, c.station, c.curvature);
    EXPECT_TRUE(point.known);
    // Sines and cosines of right angles are not exact in floating point, so due east leaves a tiny
    // northing and equality would be too strict.
    EXPECT_NEAR(point.easting, c.easting, 1e-9);
    EXPECT_NEAR(point.northing, c.northing, 1e-9);
    EXPECT_NEAR(point.height, c.height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Points, LocatePointTest, testing::ValuesIn(kLocateCases), CaseName());

TEST(LocatePoints, StationsWithoutCoordinatesAreNamedOnce)
{
    std::vector<ImpPolData> records(4, ImpPolData{});
    const char* names[] = {"A", "X", "X", "Y"};
    for (std::size_t i = 0; i < records.size(); ++i)
        std::snprintf(records[i].StaName, sizeof records[i].StaName, "%s", names[i]);
    // A has default coordinates, so being known rests on the name being in the table, not on its
    // values.
    const StationTable stations = {{"A", {}}};
    std::vector<std::string> unlocated;
    const std::vector<PointCoordinates> points = LocatePoints(records, stations, false, unlocated);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(points[0].known);
    EXPECT_FALSE(points[1].known);
    // X has two records but is listed once, and the names keep the order in which the records
    // first bring them up.
    EXPECT_EQ(unlocated, (std::vector<std::string>{"X", "Y"}));
}

TEST(LocatePoints, Latin1StationNamesMatchUtf8Names)
{
    std::vector<ImpPolData> records(1, ImpPolData{});
    // The literal is split because a hex escape takes in every hex digit after it, and the d would
    // become part of it.
    std::snprintf(records[0].StaName, sizeof records[0].StaName, "S\xFC" "d");  // Latin-1 ü
    // This key holds the letter as two UTF-8 bytes and the record as one, so comparing raw bytes
    // would not find the station.
    const StationTable stations = {{"Süd", {}}};
    std::vector<std::string> unlocated;
    EXPECT_TRUE(LocatePoints(records, stations, false, unlocated)[0].known);
}

}  // namespace

}  // namespace r326
