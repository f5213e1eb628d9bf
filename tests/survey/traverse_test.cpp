// A traverse generated from true coordinates, written as the instrument
// writes its download (angles to 0.1 mgon, distances to the millimetre),
// imported through the real import and solved from one control station
// and one backsight point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "survey/station_report.h"
#include "tests/case_name.h"
#include "tests/import_harness.h"
#include "tests/survey/survey_support.h"

namespace r326 {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStations = 6;
constexpr int kDetailPoints = 10;
// Computed coordinates agree with the truth within this, metres.
constexpr double kTolerance = 0.005;

struct TruePoint {
    double easting, northing, height;
};

// The faces a job is observed in.
enum class Faces {
    One,              // every observation in face 1
    BacksightsInTwo,  // backsights in face 2, the rest in face 1
    Both,             // every observation in face 1, then again in face 2
    Mixed,            // odd stations in face 2, even ones in face 1; S3's backsight in both
};

// What a generated job holds beside its traverse, and its planted faults.
struct Job {
    bool closed = false;  // a loop: the last station observes the first again
    bool link = false;    // a link: the last station is a control point and backsights a reference
    Faces faces = Faces::One;
    double outlierMgon = 0.0;     // S1 has three control backsights; the third is this far off
    bool repeatedPoint = false;   // S3 observes S2's first detail point again
    double repeatOffset = 0.0;    // metres added to that observation's distance
    double backsightDistanceError = 0.0;  // metres added to S2's backsight distance
    double collimationMgon = 0.0;  // face difference planted on S4's first detail point
    double foresightErrorMgon = 0.0;  // a link: S3's foresight to S4 read this far off
    double legDistanceError = 0.0;    // a link: metres added to S3's foresight distance
    double closingErrorMgon = 0.0;    // a link: S6's backsight on S5 read this far off
    unsigned seed = 326;              // of the random source: the shape and the noise
    double noiseMgon = 0.0;           // SD of the noise on every direction, mgon
    double noiseMm = 0.0;             // SD of the noise on every distance, mm
};

struct Traverse {
    std::string download;
    std::map<std::string, TruePoint> truth;  // every point and station mark
    std::vector<double> legs;                // horizontal lengths, station to station
    ControlTable control;                    // the first station and its backsight point
    std::vector<std::uint64_t> lines;        // the point block's line of each record
    std::map<std::string, std::uint64_t> faults;  // the line of each planted fault
};

double Round(double value, double unit) { return std::round(value / unit) * unit; }

// Lines of the download so far.
std::uint64_t LinesOf(const std::string& text)
{
    std::uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Six stations round a centre, each leg 50 to 200 m, observed as `job`
// says.
Traverse GenerateTraverse(const Job& job)
{
    std::mt19937 random(job.seed);
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    Traverse traverse;
    std::vector<std::string> stations;
    for (int s = 0; s < kStations; ++s) {
        const double direction = (400.0 / kStations) * s + uniform(-8, 8);
        const double radius = uniform(90, 150);
        const std::string name = "S" + std::to_string(s + 1);
        stations.push_back(name);
        traverse.truth[name] = {5000 + radius * std::sin(direction * kPi / 200),
                                8000 + radius * std::cos(direction * kPi / 200), 300 + uniform(-5, 5)};
    }
    auto control = [&traverse](const std::string& name) {
        const TruePoint& p = traverse.truth.at(name);
        traverse.control[name] = {p.easting, p.northing, p.height};
    };
    const TruePoint& first = traverse.truth["S1"];
    traverse.truth["BS"] = {first.easting + 120, first.northing + 35, first.height + 2};
    traverse.truth["BS2"] = {first.easting - 60, first.northing + 90, first.height - 1};
    traverse.truth["BS3"] = {first.easting + 20, first.northing - 110, first.height + 1};
    const TruePoint& last = traverse.truth["S6"];
    traverse.truth["CR"] = {last.easting - 80, last.northing - 70, last.height + 3};
    control("S1");
    control("BS");
    if (job.outlierMgon != 0.0) {
        control("BS2");
        control("BS3");
    }
    if (job.link) {
        control("S6");
        control("CR");
    }

    char line[128];
    // One observation, in face 1 or 2, with errors planted on its
    // direction (gon, in both faces), its collimation (gon, added to face 1
    // and taken off face 2: c = (Hz_I - (Hz_II - 200)) / 2) and its distance.
    auto write = [&](const TruePoint& station, double instHeight, double orientation,
                     const std::string& name, const TruePoint& point, double targetHeight, int face,
                     double angleError, double collimation, double distanceError) {
        const double dE = point.easting - station.easting;
        const double dN = point.northing - station.northing;
        const double horizDist = std::hypot(dE, dN);
        const double rise = point.height + targetHeight - (station.height + instHeight);
        const double bearing = std::atan2(dE, dN) * 200 / kPi;
        if (job.noiseMgon > 0.0)
            angleError += std::normal_distribution<double>(0.0, job.noiseMgon / 1000)(random);
        if (job.noiseMm > 0.0)
            distanceError += std::normal_distribution<double>(0.0, job.noiseMm / 1000)(random);
        double direction = bearing - orientation + angleError + (face == 2 ? 200 - collimation : collimation);
        double zenith = std::atan2(horizDist, rise) * 200 / kPi;
        if (face == 2) zenith = 400 - zenith;
        direction = std::fmod(Round(std::fmod(direction + 800, 400), 1e-4), 400);
        zenith = Round(zenith, 1e-4);
        const double slope = Round(std::hypot(horizDist, rise) + distanceError, 1e-3);
        traverse.lines.push_back(LinesOf(traverse.download) + 1);
        traverse.download += Crlf({"PPT:", "    " + name, "PPC:TRE"});
        std::snprintf(line, sizeof line, "PPH:%.3f", targetHeight);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTH:%.4f", direction);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTV:%.4f", zenith);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTD:%.3f", slope);
        traverse.download += Crlf({line});
    };
    // The observation in the faces the job calls for at station `s`.
    auto observe = [&](int s, const TruePoint& station, double instHeight, double orientation,
                       const std::string& name, const TruePoint& point, bool backsight,
                       double angleError = 0.0, double distanceError = 0.0, double collimation = 0.0) {
        const double targetHeight = Round(uniform(1.3, 2.0), 0.001);
        bool faceOne = true, faceTwo = false;
        switch (job.faces) {
        case Faces::One: break;
        case Faces::BacksightsInTwo: faceOne = !backsight; faceTwo = backsight; break;
        case Faces::Both: faceTwo = true; break;
        case Faces::Mixed:
            faceOne = s % 2 == 0 || (s == 2 && backsight);
            faceTwo = s % 2 == 1 || (s == 2 && backsight);
            break;
        }
        if (faceOne)
            write(station, instHeight, orientation, name, point, targetHeight, 1, angleError,
                  collimation, distanceError);
        if (faceTwo)
            write(station, instHeight, orientation, name, point, targetHeight, 2, angleError,
                  collimation, distanceError);
    };

    for (int s = 0; s < kStations; ++s) {
        const TruePoint station = traverse.truth[stations[s]];
        const double instHeight = Round(uniform(1.4, 1.7), 0.001);
        const double orientation = uniform(0, 400);  // where the circle's zero points
        std::snprintf(line, sizeof line, "INH:%.3f", instHeight);
        traverse.download += Crlf({"STA:", "    " + stations[s], "STC:ST", line});
        const std::string back = s == 0 ? "BS" : stations[s - 1];
        const double backError = s == 1 ? job.backsightDistanceError : 0.0;
        if (s == 1 && backError != 0.0) traverse.faults["backsight distance"] = LinesOf(traverse.download) + 1;
        const bool closing = s + 1 == kStations && job.link;
        traverse.faults["backsight of " + stations[s]] = LinesOf(traverse.download) + 1;
        observe(s, station, instHeight, orientation, back, traverse.truth[back], true,
                closing ? job.closingErrorMgon / 1000 : 0.0, backError);
        if (s == 0 && job.outlierMgon != 0.0) {
            observe(s, station, instHeight, orientation, "BS2", traverse.truth["BS2"], true);
            traverse.faults["outlier"] = LinesOf(traverse.download) + 1;
            observe(s, station, instHeight, orientation, "BS3", traverse.truth["BS3"], true,
                    job.outlierMgon / 1000);
        }
        if (s + 1 == kStations && job.link)
            observe(s, station, instHeight, orientation, "CR", traverse.truth["CR"], true);
        for (int p = 0; p < kDetailPoints; ++p) {
            const std::string name = stations[s] + "-" + std::to_string(p + 1);
            const double bearing = uniform(0, 400);
            const double distance = uniform(5, 80);
            traverse.truth[name] = {station.easting + distance * std::sin(bearing * kPi / 200),
                                    station.northing + distance * std::cos(bearing * kPi / 200),
                                    station.height + uniform(-3, 3)};
            const double collimation = s == 3 && p == 0 ? job.collimationMgon / 1000 : 0.0;
            observe(s, station, instHeight, orientation, name, traverse.truth[name], false, 0.0, 0.0,
                    collimation);
            // The pointing's second reading shows the difference.
            if (collimation != 0.0) traverse.faults["face difference"] = traverse.lines.back();
        }
        if (s == 2 && job.repeatedPoint) {
            if (job.repeatOffset != 0.0) traverse.faults["repeated point"] = LinesOf(traverse.download) + 1;
            observe(s, station, instHeight, orientation, "S2-1", traverse.truth["S2-1"], false, 0.0,
                    job.repeatOffset);
        }
        const bool lastStation = s + 1 == kStations;
        if (!lastStation || job.closed) {
            const std::string ahead = lastStation ? stations[0] : stations[s + 1];
            const TruePoint& next = traverse.truth[ahead];
            traverse.legs.push_back(std::hypot(next.easting - station.easting,
                                               next.northing - station.northing));
            if (s + 2 == kStations) traverse.faults["closing foresight"] = LinesOf(traverse.download) + 1;
            const bool planted = s == 2 && job.link;
            observe(s, station, instHeight, orientation, ahead, next, false,
                    planted ? job.foresightErrorMgon / 1000 : 0.0,
                    planted ? job.legDistanceError : 0.0);
        }
    }
    return traverse;
}

KeepingSink ImportAndSolve(const Traverse& traverse, const SurveySettings& settings = {})
{
    const ImportResult imported = ImportText(traverse.download);
    EXPECT_EQ(imported.records.size(), traverse.lines.size());
    KeepingSink sink;
    TraverseSolver solver({}, traverse.control, settings, sink);
    for (std::size_t i = 0; i < imported.records.size(); ++i)
        solver.Add(imported.records[i], traverse.lines[i]);
    solver.Finish();
    return sink;
}

// Every check the stations found, as "LINE: TEXT".
std::vector<std::string> ChecksOf(const KeepingSink& sink)
{
    std::vector<std::string> checks;
    for (const StationSolution& station : sink.stations)
        for (const SurveyCheck& check : station.checks)
            checks.push_back(std::to_string(check.line) + ": " + check.text);
    return checks;
}

// Every point and station mark within kTolerance of the truth.
void ExpectTruth(const Traverse& traverse, const KeepingSink& sink)
{
    for (std::size_t i = 0; i < sink.points.size(); ++i) {
        const PointCoordinates& point = sink.points[i];
        const TruePoint& truth = traverse.truth.at(sink.names[i]);
        ASSERT_TRUE(point.known) << sink.names[i];
        EXPECT_NEAR(point.easting, truth.easting, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.northing, truth.northing, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.height, truth.height, kTolerance) << sink.names[i];
    }
    for (const StationSolution& station : sink.stations) {
        const TruePoint& truth = traverse.truth.at(station.name);
        EXPECT_NEAR(station.mark.easting, truth.easting, kTolerance) << station.name;
        EXPECT_NEAR(station.mark.northing, truth.northing, kTolerance) << station.name;
        EXPECT_NEAR(station.mark.height, truth.height, kTolerance) << station.name;
    }
}

Traverse GenerateTraverse(bool closed)
{
    Job job;
    job.closed = closed;
    return GenerateTraverse(job);
}

struct FaceCase {
    const char* name;
    Faces faces;
    bool closed;
    bool link;
};

const FaceCase kFaceCases[] = {
    {"FaceOneLoop", Faces::One, true, false},
    {"FaceTwoBacksightsLoop", Faces::BacksightsInTwo, true, false},
    {"BothFacesLoop", Faces::Both, true, false},
    {"MixedFacesLoop", Faces::Mixed, true, false},
    {"FaceOneLink", Faces::One, false, true},
    {"FaceTwoBacksightsLink", Faces::BacksightsInTwo, false, true},
    {"BothFacesLink", Faces::Both, false, true},
    {"MixedFacesLink", Faces::Mixed, false, true},
};

class FacesTest : public testing::TestWithParam<FaceCase> {};

TEST_P(FacesTest, EveryFaceGivesTheTruthAndACleanJobRaisesNoCheck)
{
    const FaceCase& c = GetParam();
    Job job;
    job.faces = c.faces;
    job.closed = c.closed;
    job.link = c.link;
    job.repeatedPoint = true;
    const Traverse traverse = GenerateTraverse(job);
    const KeepingSink sink = ImportAndSolve(traverse);
    ASSERT_EQ(sink.stations.size(), static_cast<std::size_t>(kStations));
    ExpectTruth(traverse, sink);
    EXPECT_EQ(ChecksOf(sink), std::vector<std::string>());
    for (const StationSolution& station : sink.stations) {
        EXPECT_TRUE(station.Solved()) << station.name;
        EXPECT_TRUE(station.warnings.empty()) << station.name;
    }
    // The traverse closes within millimetres, whatever the faces.
    const StationSolution& closing = sink.stations[c.closed ? 5 : 4];
    ASSERT_EQ(closing.misclosures.size(), 1u) << closing.name;
    const Misclosure& m = closing.misclosures[0];
    EXPECT_EQ(m.name, c.closed ? "S1" : "S6");
    double length = 0;
    for (double leg : traverse.legs) length += leg;
    EXPECT_NEAR(m.traverseLength, length, 0.01);
    EXPECT_LT(m.linear, kTolerance);
    EXPECT_GT(m.ratio, 10000.0);
    if (c.link) {
        const StationSolution& end = sink.At("S6");
        EXPECT_EQ(end.source, StationSource::Control);
        EXPECT_EQ(end.angularMisclosureOn, "S5");
        EXPECT_LT(std::fabs(end.angularMisclosure), 0.002);  // within 2 mgon
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, FacesTest, testing::ValuesIn(kFaceCases), CaseName());

struct FaultCase {
    const char* name;
    Job job;
    const char* fault;  // the key of the planted fault's line
    const char* text;   // the check's text begins so
};

Job Planted(double outlierMgon, double repeatOffset, double backsightError, double collimationMgon,
            Faces faces)
{
    Job job;
    job.closed = true;
    job.faces = faces;
    job.outlierMgon = outlierMgon;
    job.repeatedPoint = repeatOffset != 0.0;
    job.repeatOffset = repeatOffset;
    job.backsightDistanceError = backsightError;
    job.collimationMgon = collimationMgon;
    return job;
}

const FaultCase kFaultCases[] = {
    {"OutlierBacksight", Planted(30, 0, 0, 0, Faces::One), "outlier",
     "backsight 'BS3' from station 'S1': orientation -29.9 mgon from the median of 3 backsights"},
    {"OutlierBacksightInBothFaces", Planted(30, 0, 0, 0, Faces::Both), "outlier",
     "backsight 'BS3' from station 'S1': orientation -29.9 mgon from the median of 3 backsights"},
    {"PointObservedAgainFromAnotherStation", Planted(0, 0.05, 0, 0, Faces::One), "repeated point",
     "point 'S2-1' determined again from station 'S3': 49 mm in position"},
    {"BacksightDistance", Planted(0, 0, 0.03, 0, Faces::One), "backsight distance",
     "backsight 'S1' from station 'S2': measured horizontal distance "},
    {"FaceDifference", Planted(0, 0, 0, 15, Faces::Both), "face difference",
     "point 'S4-1' read in both faces from station 'S4': c +15.0 mgon"},
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, TheCheckNamesThePlantedFaultOnItsLine)
{
    const FaultCase& c = GetParam();
    const Traverse traverse = GenerateTraverse(c.job);
    const std::vector<std::string> checks = ChecksOf(ImportAndSolve(traverse));
    ASSERT_EQ(checks.size(), 1u) << testing::PrintToString(checks);
    const std::string expected = std::to_string(traverse.faults.at(c.fault)) + ": " + c.text;
    EXPECT_EQ(checks[0].rfind(expected, 0), 0u) << checks[0] << "\nexpected " << expected;
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultTest, testing::ValuesIn(kFaultCases), CaseName());

// A link traverse S1-S6 with a blunder planted: each misclosure beyond its
// limit warns on the closing point block (S5's foresight to S6 for the
// linear one, S6's backsight on S5 for the angular one), the others stay
// silent.
struct LimitCase {
    const char* name;
    Job job;
    std::vector<std::pair<const char*, const char*>> checks;  // fault line key, text start
};
R326_PRINT_ROW_BY_NAME(LimitCase)

Job Link(double foresightErrorMgon, double legDistanceError, double closingErrorMgon)
{
    Job job;
    job.link = true;
    job.foresightErrorMgon = foresightErrorMgon;
    job.legDistanceError = legDistanceError;
    job.closingErrorMgon = closingErrorMgon;
    return job;
}

const LimitCase kLimitCases[] = {
    {"WithinBothLimits", Link(0, 0, 0), {}},
    {"ForesightBlunderBreaksBoth", Link(20, 0, 0),
     {{"closing foresight", "misclosure at 'S6' from station 'S5': 0.0"},
      {"backsight of S6",
       "angular misclosure at station 'S6' on 'S5': +20.2 mgon over 6 angles, beyond the limit of "
       "10.4 mgon (3 x 1.0 mgon x sqrt(2 x 6))"}}},
    {"LegTooLongBreaksTheLinearLimit", Link(0, 0.08, 0),
     // S4 measures the long leg back: a backsight distance check too.
     {{"backsight of S4", "backsight 'S3' from station 'S4': measured horizontal distance "},
      {"closing foresight", "misclosure at 'S6' from station 'S5': 0.080 m over 553.158 m "
                            "(1:6888), beyond the limit of 0.055 m (1:10000, at least 0.005 m)"}}},
    {"ClosingAngleBreaksTheAngularLimit", Link(0, 0, 12),
     {{"backsight of S6", "angular misclosure at station 'S6' on 'S5': -11.8 mgon over 6 angles"}}},
};

class LimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, AMisclosureBeyondItsLimitWarnsOnItsLine)
{
    const LimitCase& c = GetParam();
    const Traverse traverse = GenerateTraverse(c.job);
    const std::vector<std::string> checks = ChecksOf(ImportAndSolve(traverse));
    ASSERT_EQ(checks.size(), c.checks.size()) << testing::PrintToString(checks);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const std::string expected =
            std::to_string(traverse.faults.at(c.checks[i].first)) + ": " + c.checks[i].second;
        EXPECT_EQ(checks[i].rfind(expected, 0), 0u) << checks[i] << "\nexpected " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LimitTest, testing::ValuesIn(kLimitCases), CaseName());

TEST(GeneratedTraverse, LegsAreFiftyToTwoHundredMetres)
{
    for (double leg : GenerateTraverse(true).legs) {
        EXPECT_GE(leg, 50.0);
        EXPECT_LE(leg, 200.0);
    }
}

TEST(GeneratedTraverse, EveryPointLiesWithinFiveMillimetresOfTheTruth)
{
    const Traverse traverse = GenerateTraverse(false);
    const KeepingSink sink = ImportAndSolve(traverse);
    ASSERT_EQ(sink.points.size(), static_cast<std::size_t>(kStations * (kDetailPoints + 2) - 1));
    for (std::size_t i = 0; i < sink.points.size(); ++i) {
        const PointCoordinates& point = sink.points[i];
        const TruePoint& truth = traverse.truth.at(sink.names[i]);
        ASSERT_TRUE(point.known) << sink.names[i];
        EXPECT_NEAR(point.easting, truth.easting, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.northing, truth.northing, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.height, truth.height, kTolerance) << sink.names[i];
    }
    ASSERT_EQ(sink.stations.size(), static_cast<std::size_t>(kStations));
    EXPECT_EQ(sink.stations[0].source, StationSource::Control);
    for (std::size_t s = 1; s < sink.stations.size(); ++s) {
        const StationSolution& station = sink.stations[s];
        EXPECT_EQ(station.source, StationSource::Traverse) << station.name;
        ASSERT_EQ(station.backsights.size(), 1u) << station.name;
        EXPECT_EQ(station.backsights[0].name, sink.stations[s - 1].name);
        EXPECT_TRUE(station.misclosures.empty());
        const TruePoint& truth = traverse.truth.at(station.name);
        EXPECT_NEAR(station.mark.easting, truth.easting, kTolerance) << station.name;
        EXPECT_NEAR(station.mark.northing, truth.northing, kTolerance) << station.name;
    }
}

TEST(GeneratedTraverse, AClosedTraverseReportsItsMisclosure)
{
    const Traverse traverse = GenerateTraverse(true);
    const KeepingSink sink = ImportAndSolve(traverse);
    const StationSolution& last = sink.stations.back();
    ASSERT_EQ(last.misclosures.size(), 1u);
    const Misclosure& m = last.misclosures[0];
    EXPECT_EQ(m.name, "S1");
    double length = 0;
    for (double leg : traverse.legs) length += leg;
    EXPECT_NEAR(m.traverseLength, length, 0.01);
    // Only rounding is in the observations: a few millimetres at most.
    EXPECT_LT(m.linear, kTolerance);
    EXPECT_NEAR(m.linear, std::hypot(m.deltaEasting, m.deltaNorthing), 1e-12);
    EXPECT_LT(std::fabs(m.deltaHeight), kTolerance);
    EXPECT_NEAR(m.ratio, m.traverseLength / m.linear, 1e-6 * m.ratio);
    const std::vector<std::string> summary = StationSummary(last);
    // S6 looked back at S5, which placed it: its height is their mean.
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[1].rfind("  height from the mean of the reciprocal height differences with S5 (", 0), 0u)
        << summary[1];
    EXPECT_EQ(summary[2].rfind("  misclosure at S1: dE ", 0), 0u) << summary[2];
}

}  // namespace

}  // namespace r326

namespace r326 {

namespace {

// The RMS distance of the traverse stations S2 to S5 from the truth, m.
double StationError(const Traverse& traverse, const KeepingSink& sink)
{
    double sum = 0.0;
    const char* const names[] = {"S2", "S3", "S4", "S5"};
    for (const char* name : names) {
        const StationSolution& station = sink.At(name);
        const TruePoint& truth = traverse.truth.at(name);
        sum += std::pow(std::hypot(station.mark.easting - truth.easting,
                                   station.mark.northing - truth.northing), 2);
    }
    return std::sqrt(sum / std::size(names));
}

// Twenty link traverses S1-S6 with noise on every direction (1 mgon) and
// distance (3 mm): the compass rule brings the traverse stations closer to
// the truth than the one pass in most of them, and their side shots with
// them.
TEST(CompassRule, NoisyLinkTraversesComeCloserToTheTruth)
{
    SurveySettings compass;
    compass.rule = TraverseRule::Compass;
    int closer = 0;
    for (unsigned run = 0; run < 20; ++run) {
        Job job;
        job.link = true;
        job.seed = 1000 + run;
        job.noiseMgon = 1.0;
        job.noiseMm = 3.0;
        const Traverse traverse = GenerateTraverse(job);
        const KeepingSink onePass = ImportAndSolve(traverse);
        const KeepingSink adjusted = ImportAndSolve(traverse, compass);
        ASSERT_EQ(adjusted.points.size(), onePass.points.size());
        EXPECT_TRUE(std::isfinite(adjusted.At("S3").correctionEasting)) << run;
        const double before = StationError(traverse, onePass);
        const double after = StationError(traverse, adjusted);
        if (after < before) ++closer;
        // A side shot of S4 moves with its station.
        const PointCoordinates shot = adjusted.PointAt("S4-1");
        const PointCoordinates was = onePass.PointAt("S4-1");
        const StationSolution& s4 = adjusted.At("S4");
        EXPECT_NEAR(shot.height - was.height, s4.correctionHeight, 1e-9) << run;
    }
    EXPECT_GE(closer, 15);
}

}  // namespace

}  // namespace r326
