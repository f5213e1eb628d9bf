// Station and control-point files: their format, and each failure with its
// exit code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "survey/control_points.h"
#include "survey/station_coordinates.h"
#include "tests/case_name.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Writes `text` to a file of that name in the test's scratch folder.
std::string ScratchFile(const std::string& name, const std::string& text)
{
    // TempDir() ends in a path separator, so the name is appended directly. A second call with the
    // same name overwrites the first file, so each test uses a name of its own.
    const std::string path = testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a loader opens it. Binary mode keeps \r\n and the byte order mark as the case
    // spells them on every platform.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The Failure that `load` throws; none when it throws none.
template <class Load>
std::optional<Failure> FailureOf(Load load)
{
    // Only a Failure is turned into a value; an exception of another type passes through and fails
    // the calling test.
    try {
        load();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// One small file and the outcome of loading it. `kind` decides which checks run: without one the
// load must succeed and `message` isn't looked at; with one, both the kind and the message must
// match.
struct FileCase {
    const char* name;
    bool control;         // a control-point file, else a station file
    std::string text;
    std::optional<ErrorKind> kind;  // none: read
    const char* message;  // the end of the message
};
R326_PRINT_ROW_BY_NAME(FileCase)

const FileCase kFileCases[] = {
    {"ControlFile", true, "name,easting,northing,height\r\nA,1,2,3\r\n\"B, north\",4,5,6\r\n", std::nullopt, ""},
    {"ControlFileWithBom", true, "\xEF\xBB\xBFname,easting,northing,height\nA,1,2,3\n", std::nullopt, ""},
    {"ControlHeaderLacksAColumn", true, "Name,Easting,Height\nA,1,3\n", ErrorKind::Data,
     "line 1: the header 'Name,Easting,Height' has no column northing; expected "
     "name,easting,northing,height (in any order and case)"},
    {"ControlHeaderNamesAColumnTwice", true, "name,easting,northing,height,EASTING\nA,1,2,3,4\n",
     ErrorKind::Data,
     "line 1: the header 'name,easting,northing,height,EASTING' names the column easting twice; "
     "expected name,easting,northing,height (in any order and case)"},
    {"ControlHeaderWithoutNames", true, "1000,2000,3000,4000\n", ErrorKind::Data,
     "line 1: the header '1000,2000,3000,4000' has no column name; expected "
     "name,easting,northing,height (in any order and case)"},
    {"ControlPointTwice", true, "name,easting,northing,height\nA,1,2,3\nA,1,2,3\n", ErrorKind::Data,
     "line 3: control point 'A' is given twice"},
    {"ControlPointNotANumber", true, "name,easting,northing,height\nA,1,north,3\n", ErrorKind::Data,
     "line 2: the northing 'north' is not a number"},
    {"ControlPointInfinite", true, "name,easting,northing,height\nA,1,inf,3\n", ErrorKind::Data,
     "line 2: the northing 'inf' is not a number"},
    {"ControlPointWithoutName", true, "name,easting,northing,height\n ,1,2,3\n", ErrorKind::Data,
     "line 2: the control point name is empty"},
    {"ControlFileWithoutHeader", true, "\n\n", ErrorKind::Data,
     "line 2: no header name,easting,northing,height (in any order and case)"},
    {"StationFile", false, "name,easting,northing,height,orientation\nA,1,2,3,4\n", std::nullopt, ""},
    {"StationOrientationNotANumber", false, "name,easting,northing,height,orientation\nA,1,2,3,nan\n",
     ErrorKind::Data, "line 2: the orientation 'nan' is not a number"},
    {"StationOrientationBeyondTheDoubles", false,
     "name,easting,northing,height,orientation\nA,1,2,3,1e999\n", ErrorKind::Data,
     "line 2: the orientation '1e999' is not a number"},
    {"StationShortRow", false, "name,easting,northing,height\nA,1,2\n", ErrorKind::Data,
     "line 2: 3 fields, the header has 4"},
};

class PointFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(PointFileTest, ReadsOrNamesTheLineAndReason)
{
    // The file is named after its case, so the cases don't overwrite each other's input.
    const FileCase& c = GetParam();
    const std::string path = ScratchFile(std::string(c.name) + ".csv", c.text);
    ControlTable control;
    StationTable stations;
    const std::optional<Failure> failure = FailureOf([&] {
        if (c.control)
            LoadControlFile(path, control);
        else
            LoadStationFile(path, stations);
    });
    // Both sides must agree on whether there is a failure before `*c.kind` is read below; an
    // unexpected failure prints its message here.
    ASSERT_EQ(failure.has_value(), c.kind.has_value()) << (failure ? failure->message : "");
    // A case that reads without failure ends here: the table's contents are left to the tests
    // further down.
    if (failure) {
        EXPECT_EQ(failure->kind, *c.kind);
        EXPECT_EQ(failure->message, "'" + path + "' " + c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PointFileTest, testing::ValuesIn(kFileCases), CaseName());

TEST(PointFile, ControlPointsAreReadByName)
{
    ControlTable control;
    // The quotes let the name hold a comma; they are no part of the key, which is looked up below
    // as B, north.
    LoadControlFile(ScratchFile("control.csv", "name,easting,northing,height\n\"B, north\",4,5.5,-6\n"),
                    control);
    // Asserted first, since at() throws for a name that isn't in the table.
    ASSERT_EQ(control.count("B, north"), 1u);
    EXPECT_EQ(control.at("B, north").easting, 4.0);
    EXPECT_EQ(control.at("B, north").northing, 5.5);
    EXPECT_EQ(control.at("B, north").height, -6.0);
}

TEST(ControlFiles, APointInTwoFilesConflictsOnlyWhereItsCoordinatesDiffer)
{
    const std::string first = ScratchFile("first.csv", "name,easting,northing,height\nA,1,2,3\nB,4,5,6\n");
    const std::string second =
        ScratchFile("second.csv", "name,easting,northing,height\n\nA,1,2,3\nB,4,5.01,6\nC,7,8,9\n");
    ControlTable control;
    ControlRows rows;
    std::vector<ControlConflict> conflicts;
    LoadControlFiles({first, second}, control, rows, conflicts);
    // Only B conflicts; A, given twice at the same coordinates, is accepted silently.
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].file, second);
    EXPECT_EQ(conflicts[0].line, 4u);
    EXPECT_EQ(conflicts[0].text, "control point 'B' is 4.000,5.010,6.000 here but 4.000,5.000,6.000 in '" +
                                     first + "' line 3; the first is used");
    // The conflict leaves the first file's northing of 5.0 in the table, not 5.01, and doesn't
    // stop the load: C, a row after it, is still taken.
    EXPECT_EQ(control.at("B").northing, 5.0);
    EXPECT_EQ(control.at("C").easting, 7.0);
    // The rows table remembers which file a point was taken from.
    EXPECT_EQ(rows.at("C").file, second);

    // Twice in one file is still a bad row.
    const std::string twice = ScratchFile("twice.csv", "name,easting,northing,height\nA,1,2,3\nA,1,2,3\n");
    // Fresh tables, so that A isn't already known from the files above and the failure can only
    // come from its repetition within one file. Equal coordinates don't excuse it there.
    ControlTable again;
    ControlRows againRows;
    const std::optional<Failure> failure =
        FailureOf([&] { LoadControlFiles({twice}, again, againRows, conflicts); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "'" + twice + "' line 3: control point 'A' is given twice");
}

TEST(ControlFiles, AStationAtOtherCoordinatesThanItsControlPointWins)
{
    const ControlTable control = {{"A", {1, 2, 3}}, {"B", {4, 5, 6}}};
    // The file and line of each control point, from which a conflict takes its place.
    const ControlRows rows = {{"A", {"c.csv", 2}}, {"B", {"c.csv", 3}}};
    // A agrees with its control point, B is 0.5 higher than its own, and X has no control point to
    // disagree with, so only B is reported.
    const StationTable stations = {{"A", {1, 2, 3, 0, false}}, {"B", {4, 5, 6.5, 0, false}},
                                   {"X", {0, 0, 0, 0, false}}};
    const std::vector<ControlConflict> conflicts = StationControlConflicts(stations, control, rows);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].file, "c.csv");
    EXPECT_EQ(conflicts[0].line, 3u);
    EXPECT_EQ(conflicts[0].text, "control point 'B' is 4.000,5.000,6.000 but station 'B' is given as "
                                 "4.000,5.000,6.500; the station's coordinates are used");
}

TEST(PointFile, StationOrientationsAreOnTheCircleAndMarkedGiven)
{
    StationTable stations;
    LoadStationFile(ScratchFile("orient.csv", "name,easting,northing,height,orientation\n"
                                              "A,1,2,3,1e20\nB,1,2,3,-100\nC,1,2,3,\nD,1,2,3, \n"),
                    stations);
    // 1e20 is a whole multiple of 400 gon and exact as a double, so it folds to exactly 0; B's
    // -100 becomes -100 + 400 = 300.
    EXPECT_EQ(stations.at("A").orientation, 0.0);
    // The flag alone tells A's given orientation of 0 from one that is absent.
    EXPECT_TRUE(stations.at("A").hasOrientation);
    EXPECT_EQ(stations.at("B").orientation, 300.0);
    // An empty orientation field is no orientation.
    EXPECT_FALSE(stations.at("C").hasOrientation);
    // D's field holds a blank rather than nothing, and counts as empty too.
    EXPECT_FALSE(stations.at("D").hasOrientation);
    StationTable without;
    // The orientation column may be absent altogether; the station is read all the same.
    LoadStationFile(ScratchFile("no-orient.csv", "name,easting,northing,height\nA,1,2,3\n"), without);
    EXPECT_FALSE(without.at("A").hasOrientation);
}

// A station file in one of its accepted header forms, and what station A must hold after reading
// it. Where `hasOrientation` is false the orientation is expected to be 0.
struct HeaderCase {
    const char* name;
    std::string text;  // a station file: header and one row, of station A
    double easting, northing, height, orientation;
    bool hasOrientation;
};
R326_PRINT_ROW_BY_NAME(HeaderCase)

// The station report's header and a row of it: a station placed from control.
const std::string kReportHeader =
    "StaName,Easting,Northing,Height,Orientation,OrientationSD,Backsights,MaxResidualMm,Source,"
    "AngularMisclosureMgon,LinearMisclosure,TraverseLength,MisclosureRatio,MaxFaceDifferenceMgon,"
    "Checks,AngularLimitMgon,AngularClosure,LinearLimit,LinearClosure,OrientingBacksights,"
    "ReciprocalWith,ReciprocalDiscrepancyMm,CorrectionEasting,CorrectionNorthing,"
    "CorrectionHeight,CorrectionOrientationMgon\n";

// These rows copy kReportHeader while they are initialised, so it must stay defined above them in
// this same file.
const HeaderCase kHeaderCases[] = {
    {"LowerCaseInOrder", "name,easting,northing,height\nA,1,2,3\n", 1, 2, 3, 0, false},
    {"CapitalisedWithBlanks", " Name , Easting,Northing ,Height,Orientation\nA,1,2,3,4\n", 1, 2, 3, 4, true},
    {"UpperCaseOtherOrder", "HEIGHT,NORTHING,NAME,ORIENTATION,EASTING\n3,2,A,4,1\n", 1, 2, 3, 4, true},
    {"OtherColumnsReadPast", "code,name,northing,easting,height,remark\nBM,A,2,1,3,x\n", 1, 2, 3, 0, false},
    {"StationReport", kReportHeader +
         "B,,,,,,0,,none,,,,,,0,,,,,0,,,,,,\n"
         "A,5000,8000,50,37.500079477639986,,1,0,control,,,,,,0,,,,,1,,,,,,\n",
     5000, 8000, 50, 37.500079477639986, true},
    {"StationReportOfAFreeStation", kReportHeader +
         "A,5140.5123,8081.3362,50.2140,123.45643,,4,40.0,free,,,,,,1,,,,,3,,,,,,\n",
     5140.5123, 8081.3362, 50.214, 123.45643, true},
};

class PointFileHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(PointFileHeaderTest, FindsEachColumnByName)
{
    const HeaderCase& c = GetParam();
    StationTable stations;
    LoadStationFile(ScratchFile(std::string(c.name) + ".csv", c.text), stations);
    // A report row without coordinates is a station it could not place.
    ASSERT_EQ(stations.size(), 1u);
    const StationCoordinates& a = stations.at("A");
    // The values are compared exactly: the text must parse to the very double the compiler makes
    // of the literal, as for 37.500079477639986. Trailing zeros don't matter: 50.2140 equals
    // 50.214.
    EXPECT_EQ(a.easting, c.easting);
    EXPECT_EQ(a.northing, c.northing);
    EXPECT_EQ(a.height, c.height);
    EXPECT_EQ(a.orientation, c.orientation);
    EXPECT_EQ(a.hasOrientation, c.hasOrientation);
}

INSTANTIATE_TEST_SUITE_P(Headers, PointFileHeaderTest, testing::ValuesIn(kHeaderCases), CaseName());

TEST(PointFile, AMissingFileCannotBeOpened)
{
    ControlTable control;
    const std::optional<Failure> failure = FailureOf([&] { LoadControlFile("no-such-control.csv", control); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ErrorKind::NoInput);
    // rfind with position 0 tests that the message starts with this text. The reason after it
    // comes from the system and varies, so it isn't compared.
    EXPECT_EQ(failure->message.rfind("cannot open 'no-such-control.csv': ", 0), 0u) << failure->message;
}

TEST(PointFile, ADirectoryCannotBeOpened)
{
    StationTable stations;
    const std::optional<Failure> failure = FailureOf([&] { LoadStationFile(testing::TempDir(), stations); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ErrorKind::NoInput);
    // The first letter is left out so that both "Is a directory" and "is a directory" match.
    EXPECT_NE(failure->message.find("s a directory"), std::string::npos) << failure->message;
    // The old call tells a file that cannot be read from a bad row.
    const Expected<void> read = ReadStationFile(testing::TempDir(), stations);
    // ReadStationFile returns its failure instead of throwing it, so the result is checked before
    // Error() is read.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error().kind, ErrorKind::NoInput);
}

#if defined(__linux__)
TEST(PointFile, AReadErrorIsNotABadRow)
{
    // /proc/self/mem opens, but reading it from offset 0 fails (EIO).
    StationTable stations;
    const std::optional<Failure> failure = FailureOf([&] { LoadStationFile("/proc/self/mem", stations); });
    ASSERT_TRUE(failure);
    // Opening succeeded, so the kind is Io, not the NoInput of a file that can't be opened, nor
    // the Data of a malformed row.
    EXPECT_EQ(failure->kind, ErrorKind::Io);
    EXPECT_EQ(failure->message.rfind("cannot read '/proc/self/mem': ", 0), 0u) << failure->message;
}
#endif

// A record's names as UTF-8, their bytes taken as Latin-1: up to the first
// zero of the field, or all sixteen bytes without one.
TEST(RecordNames, AreTheFieldsLatin1BytesAsUtf8)
{
    struct Case {
        const char* field;  // the field's bytes, zero-terminated within 16 or not at all
        std::size_t length;
        std::string utf8;
    };
    // Bytes below 0x80 stay as they are, and each one from there up becomes two: 0xE9 gives C3 A9,
    // 0xFF gives C3 BF and 0x80 gives C2 80. The name of 16 characters fills its field and leaves
    // no room for a zero.
    const Case cases[] = {
        {"ST1", 3, "ST1"},
        {"P1218781XYZABCD", 15, "P1218781XYZABCD"},
        {"0123456789ABCDEF", 16, "0123456789ABCDEF"},
        {"\xE9T1", 3, "\xC3\xA9T1"},
        {"P\xFF\x80", 3, "P\xC3\xBF\xC2\x80"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // Zeroed first, so that a name shorter than the field is ended by the zero after its last
        // copied byte.
        ImpPolData record{};
        // Copied by length, without the literal's terminating zero, which for the 16-byte name
        // would land past the field.
        std::memcpy(record.StaName, c.field, c.length);
        std::memcpy(record.PtName, c.field, c.length);
        EXPECT_EQ(StationName(record), c.utf8) << c.field;
        EXPECT_EQ(PointName(record), c.utf8) << c.field;
    }
}

}  // namespace

}  // namespace r326
