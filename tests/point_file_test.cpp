// Station and control-point files: their format, and each failure with its
// exit code.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "survey/control_points.h"
#include "survey/station_coordinates.h"
#include "tests/case_name.h"
#include "text/exit_codes.h"

namespace r326 {

namespace {

// Writes `text` to a file of that name in the test's scratch folder.
std::string ScratchFile(const std::string& name, const std::string& text)
{
    // TempDir ends with a separator, so the name is simply added.
    const std::string path = testing::TempDir() + name;
    // Binary keeps the "\r\n" of the cases as written on any platform. The stream is a temporary,
    // closed at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The Failure that `load` throws; exit code 0 when it throws none.
template <class Load>
Failure FailureOf(Load load)
{
    // Only a Failure is turned into a result. Another exception passes through and fails the test
    // by itself.
    try {
        load();
    } catch (const Failure& failure) {
        return failure;
    }
    return {kExitOk, ""};
}

// One row of the table below. The name also becomes the name of the scratch file, so it has to be
// unique and fit for a file name. `message` is compared only when `exitCode` is not 0.
struct FileCase {
    const char* name;
    bool control;         // a control-point file, else a station file
    std::string text;
    int exitCode;         // 0: read
    const char* message;  // the end of the message
};
R326_PRINT_ROW_BY_NAME(FileCase)

const FileCase kFileCases[] = {
    {"ControlFile", true, "name,easting,northing,height\r\nA,1,2,3\r\n\"B, north\",4,5,6\r\n", 0, ""},
    {"ControlFileWithBom", true, "\xEF\xBB\xBFname,easting,northing,height\nA,1,2,3\n", 0, ""},
    {"ControlFileTakesNoOrientation", true, "name,easting,northing,height,orientation\nA,1,2,3,4\n",
     kExitDataError, "line 1: the header must be name,easting,northing,height"},
    {"ControlPointTwice", true, "name,easting,northing,height\nA,1,2,3\nA,1,2,3\n", kExitDataError,
     "line 3: control point 'A' is given twice"},
    {"ControlPointNotANumber", true, "name,easting,northing,height\nA,1,north,3\n", kExitDataError,
     "line 2: the northing 'north' is not a number"},
    {"ControlPointInfinite", true, "name,easting,northing,height\nA,1,inf,3\n", kExitDataError,
     "line 2: the northing 'inf' is not a number"},
    {"ControlPointWithoutName", true, "name,easting,northing,height\n ,1,2,3\n", kExitDataError,
     "line 2: the control point name is empty"},
    {"ControlFileWithoutHeader", true, "\n\n", kExitDataError,
     "line 2: no header name,easting,northing,height"},
    {"StationFile", false, "name,easting,northing,height,orientation\nA,1,2,3,4\n", 0, ""},
    {"StationOrientationNotANumber", false, "name,easting,northing,height,orientation\nA,1,2,3,nan\n",
     kExitDataError, "line 2: the orientation 'nan' is not a number"},
    {"StationOrientationBeyondTheDoubles", false,
     "name,easting,northing,height,orientation\nA,1,2,3,1e999\n", kExitDataError,
     "line 2: the orientation '1e999' is not a number"},
    {"StationShortRow", false, "name,easting,northing,height\nA,1,2\n", kExitDataError,
     "line 2: 3 fields, the header has 4"},
};

class PointFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(PointFileTest, ReadsOrNamesTheLineAndReason)
{
    const FileCase& c = GetParam();
    // A file for each case, so that one case does not overwrite the text of another.
    const std::string path = ScratchFile(std::string(c.name) + ".csv", c.text);
    ControlTable control;
    StationTable stations;
    const Failure failure = FailureOf([&] {
        if (c.control)
            LoadControlFile(path, control);
        else
            LoadStationFile(path, stations);
    });
    // Rows that succeed are written with 0 and FailureOf returns kExitOk for them, so the two have
    // to be equal.
    EXPECT_EQ(failure.exitCode, c.exitCode) << failure.message;
    if (c.exitCode != 0) {
        const std::string expected = "'" + path + "' " + c.message;
        EXPECT_EQ(failure.message, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PointFileTest, testing::ValuesIn(kFileCases), CaseName());

TEST(PointFile, ControlPointsAreReadByName)
{
    ControlTable control;
    // The quoted name holds a comma. It must stay one field and become the key without its quotes,
    // or the row would have five fields under a header of four.
    LoadControlFile(ScratchFile("control.csv", "name,easting,northing,height\n\"B, north\",4,5.5,-6\n"),
                    control);
    ASSERT_EQ(control.count("B, north"), 1u);
    EXPECT_EQ(control.at("B, north").easting, 4.0);
    EXPECT_EQ(control.at("B, north").northing, 5.5);
    EXPECT_EQ(control.at("B, north").height, -6.0);
}

TEST(PointFile, StationOrientationsAreOnTheCircleAndMarkedGiven)
{
    StationTable stations;
    LoadStationFile(ScratchFile("orient.csv", "name,easting,northing,height,orientation\n"
                                              "A,1,2,3,1e20\nB,1,2,3,-100\n"),
                    stations);
    // The circle has 400 units: -100 becomes 300, and 1e20 is an exact multiple of 400 that a
    // double holds exactly, so the result is exactly 0.
    EXPECT_EQ(stations.at("A").orientation, 0.0);
    // The flag is needed because 0 is a valid orientation and cannot stand for "none given".
    EXPECT_TRUE(stations.at("A").hasOrientation);
    EXPECT_EQ(stations.at("B").orientation, 300.0);
    StationTable without;
    LoadStationFile(ScratchFile("no-orient.csv", "name,easting,northing,height\nA,1,2,3\n"), without);
    EXPECT_FALSE(without.at("A").hasOrientation);
}

TEST(PointFile, AMissingFileCannotBeOpened)
{
    ControlTable control;
    const Failure failure = FailureOf([&] { LoadControlFile("no-such-control.csv", control); });
    EXPECT_EQ(failure.exitCode, kExitNoInput);
    // Only the start is compared, since the system's reason follows the colon and its wording
    // differs between platforms.
    EXPECT_EQ(failure.message.rfind("cannot open 'no-such-control.csv': ", 0), 0u) << failure.message;
}

TEST(PointFile, ADirectoryCannotBeOpened)
{
    StationTable stations;
    // On Linux a directory can be opened for reading and fails only when it is read. It must still
    // be reported as an input that cannot be opened, not as a read error.
    const Failure failure = FailureOf([&] { LoadStationFile(testing::TempDir(), stations); });
    EXPECT_EQ(failure.exitCode, kExitNoInput);
    // The first letter is left out so that both "Is a directory" and "is a directory" match.
    EXPECT_NE(failure.message.find("s a directory"), std::string::npos) << failure.message;
    // The old call tells a file that cannot be read from a bad row.
    std::string error;
    bool cannotOpen = false;
    EXPECT_FALSE(ReadStationFile(testing::TempDir(), stations, error, cannotOpen));
    EXPECT_TRUE(cannotOpen);
}

#if defined(__linux__)
TEST(PointFile, AReadErrorIsNotABadRow)
{
    // /proc/self/mem opens, but reading it from offset 0 fails (EIO).
    StationTable stations;
    // The counterpart of the directory case: here the exit code is the one for I/O errors, and the
    // message says "cannot read", not "cannot open".
    const Failure failure = FailureOf([&] { LoadStationFile("/proc/self/mem", stations); });
    EXPECT_EQ(failure.exitCode, kExitIoError);
    EXPECT_EQ(failure.message.rfind("cannot read '/proc/self/mem': ", 0), 0u) << failure.message;
}
#endif

// `message` also decides the exit code the test expects, so a row that should fail must not leave
// it empty.
struct OptionCase {
    const char* name;
    const char* option;
    const char* message;  // "" when taken
};
R326_PRINT_ROW_BY_NAME(OptionCase)

const OptionCase kOptionCases[] = {
    {"Taken", "A=1,2,3,4", ""},
    {"InfiniteOrientation", "A=1,2,3,inf", "--station 'A=1,2,3,inf': the orientation 'inf' is not a number"},
    {"NanOrientation", "A=1,2,3,nan", "--station 'A=1,2,3,nan': the orientation 'nan' is not a number"},
    {"NanEasting", "A=nan,2,3", "--station 'A=nan,2,3': the easting 'nan' is not a number"},
    {"TooFew", "A=1,2", "--station takes NAME=E,N,H[,ORIENT], not 'A=1,2'"},
};

class StationOptionFailureTest : public testing::TestWithParam<OptionCase> {};

TEST_P(StationOptionFailureTest, IsAUsageError)
{
    const OptionCase& c = GetParam();
    StationTable stations;
    const Failure failure = FailureOf([&] { ParseStationOption(c.option, stations); });
    // A bad value on the command line is a usage error, while the same 'nan' in a station file is
    // a data error.
    EXPECT_EQ(failure.exitCode, *c.message == '\0' ? kExitOk : kExitUsage);
    // Holds for the accepted option as well, because FailureOf returns an empty message when
    // nothing was thrown.
    EXPECT_EQ(failure.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Options, StationOptionFailureTest, testing::ValuesIn(kOptionCases),
                         CaseName());

}  // namespace

}  // namespace r326
