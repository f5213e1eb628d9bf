// A traverse generated from true coordinates, written as the instrument
// writes its download (angles to 0.1 mgon, distances to the millimetre),
// imported through the real import and solved from one control station
// and one backsight point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "survey/station_report.h"
#include "tests/import_harness.h"
#include "tests/survey_support.h"

namespace r326 {

namespace {

// Angles here are in gon, 400 to the full circle, so pi / 200 turns gon into radians and 200 / pi
// turns radians back.
constexpr double kPi = 3.14159265358979323846;
constexpr int kStations = 6;
constexpr int kDetailPoints = 10;
// Computed coordinates agree with the truth within this, metres.
constexpr double kTolerance = 0.005;

struct TruePoint {
    double easting, northing, height;
};

// The solver is given only `download` and `control`; `truth` and `legs` are what its results are
// judged against. An open traverse has five legs, a closed one six.
struct Traverse {
    std::string download;
    std::map<std::string, TruePoint> truth;  // every point and station mark
    std::vector<double> legs;                // horizontal lengths, station to station
    ControlTable control;                    // the first station and its backsight point
};

// Nearest multiple of `unit`, halves away from zero: Round(1.6347, 0.001) gives 1.635.
double Round(double value, double unit) { return std::round(value / unit) * unit; }

// Six stations round a centre, each leg 50 to 200 m; with `closed` the last
// station observes the first again as its foresight.
Traverse GenerateTraverse(bool closed)
{
    // The fixed seed repeats the same traverse in every run with one standard library. All values
    // come from this single stream, so an added, removed or moved draw changes everything
    // generated after it.
    std::mt19937 random(326);
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    Traverse traverse;
    std::vector<std::string> stations;
    for (int s = 0; s < kStations; ++s) {
        // Neighbours stand 400 / 6 = 66.7 gon apart, give or take 16. With radii of 90 to 150 m,
        // the shortest leg is about 2 * 90 * sin(25.3 gon) = 70 m and the longest about 2 * 150 *
        // sin(41.3 gon) = 181 m.
        const double direction = (400.0 / kStations) * s + uniform(-8, 8);
        const double radius = uniform(90, 150);
        const std::string name = "S" + std::to_string(s + 1);
        stations.push_back(name);
        // Directions run clockwise from north, so the sine goes to the easting and the cosine to
        // the northing.
        traverse.truth[name] = {5000 + radius * std::sin(direction * kPi / 200),
                                8000 + radius * std::cos(direction * kPi / 200), 300 + uniform(-5, 5)};
    }
    // This reference outlives the insertions below because a std::map never moves its elements.
    const TruePoint& first = traverse.truth["S1"];
    traverse.truth["BS"] = {first.easting + 120, first.northing + 35, first.height + 2};
    traverse.control = {{"S1", {first.easting, first.northing, first.height}},
                        {"BS", {traverse.truth["BS"].easting, traverse.truth["BS"].northing,
                                traverse.truth["BS"].height}}};

    // One buffer serves the station header and all observation lines; each text must be appended
    // to the download before the next snprintf overwrites it.
    char line[128];
    // Appends one observation of `point` to the download, working backwards from true coordinates
    // to what the instrument would read. Rounding each reading is the only error introduced.
    auto observe = [&](const TruePoint& station, double instHeight, double orientation,
                       const std::string& name, const TruePoint& point) {
        const double targetHeight = Round(uniform(1.3, 2.0), 0.001);
        const double dE = point.easting - station.easting;
        const double dN = point.northing - station.northing;
        const double horizDist = std::hypot(dE, dN);
        // Height difference from the instrument's axis to the target, not from mark to mark, since
        // that is the line the zenith angle and slope distance are measured along.
        const double rise = point.height + targetHeight - (station.height + instHeight);
        double bearing = std::atan2(dE, dN) * 200 / kPi;
        // atan2 gives -200 to 200 gon and the orientation is 0 to 400, so adding 800 keeps the
        // first fmod's argument positive: bearing -50 with orientation 300 gives 450, hence 50.
        // The outer fmod brings a reading that rounds up to 400.0000 back to 0.
        const double horizAngle = std::fmod(Round(std::fmod(bearing - orientation + 800, 400), 1e-4), 400);
        // Zero is straight up and 100 gon horizontal; a target below the axis has a negative rise
        // and reads over 100.
        const double zenith = Round(std::atan2(horizDist, rise) * 200 / kPi, 1e-4);
        const double slope = Round(std::hypot(horizDist, rise), 1e-3);
        traverse.download += Crlf({"PPT:", "    " + name, "PPC:TRE"});
        std::snprintf(line, sizeof line, "PPH:%.3f", targetHeight);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTH:%.4f", horizAngle);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTV:%.4f", zenith);
        traverse.download += Crlf({line});
        std::snprintf(line, sizeof line, "RTD:%.3f", slope);
        traverse.download += Crlf({line});
    };

    // Each station writes its header, its backsight, its detail points and then its foresight. The
    // foresight gives the next station its coordinates before that station is set up, and the next
    // station sights back here for its orientation.
    for (int s = 0; s < kStations; ++s) {
        const TruePoint station = traverse.truth[stations[s]];
        const double instHeight = Round(uniform(1.4, 1.7), 0.001);
        const double orientation = uniform(0, 400);  // where the circle's zero points
        std::snprintf(line, sizeof line, "INH:%.3f", instHeight);
        traverse.download += Crlf({"STA:", "    " + stations[s], "STC:ST", line});
        const std::string back = s == 0 ? "BS" : stations[s - 1];
        observe(station, instHeight, orientation, back, traverse.truth[back]);
        for (int p = 0; p < kDetailPoints; ++p) {
            const std::string name = stations[s] + "-" + std::to_string(p + 1);
            const double bearing = uniform(0, 400);
            const double distance = uniform(5, 80);
            // The true position has to be stored before observe() is called, as the readings are
            // computed from it.
            traverse.truth[name] = {station.easting + distance * std::sin(bearing * kPi / 200),
                                    station.northing + distance * std::cos(bearing * kPi / 200),
                                    station.height + uniform(-3, 3)};
            observe(station, instHeight, orientation, name, traverse.truth[name]);
        }
        const bool last = s + 1 == kStations;
        // In an open traverse the last station has no foresight; in a closed one it sights S1,
        // whose coordinates are already known from control, and that produces the misclosure.
        if (!last || closed) {
            const std::string ahead = last ? stations[0] : stations[s + 1];
            const TruePoint& next = traverse.truth[ahead];
            traverse.legs.push_back(std::hypot(next.easting - station.easting,
                                               next.northing - station.northing));
            observe(station, instHeight, orientation, ahead, next);
        }
    }
    return traverse;
}

// Takes the download text through import and solver, record by record in file order. The sink is
// returned only after Finish().
KeepingSink ImportAndSolve(const Traverse& traverse)
{
    const ImportResult imported = ImportText(traverse.download);
    KeepingSink sink;
    TraverseSolver solver({}, traverse.control, SurveySettings(), sink);
    for (const ImpPolData& record : imported.records) solver.Add(record);
    solver.Finish();
    return sink;
}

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
    // Every sighting gives a point, so marks seen from two stations count twice: 6 stations * (10
    // details + backsight + foresight) - 1 for the last station's absent foresight = 71.
    ASSERT_EQ(sink.points.size(), static_cast<std::size_t>(kStations * (kDetailPoints + 2) - 1));
    for (std::size_t i = 0; i < sink.points.size(); ++i) {
        const PointCoordinates& point = sink.points[i];
        // `names` and `points` run in parallel. at() throws on a name the generator never made, so
        // a garbled name fails the test.
        const TruePoint& truth = traverse.truth.at(sink.names[i]);
        ASSERT_TRUE(point.known) << sink.names[i];
        EXPECT_NEAR(point.easting, truth.easting, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.northing, truth.northing, kTolerance) << sink.names[i];
        EXPECT_NEAR(point.height, truth.height, kTolerance) << sink.names[i];
    }
    ASSERT_EQ(sink.stations.size(), static_cast<std::size_t>(kStations));
    EXPECT_EQ(sink.stations[0].source, StationSource::Control);
    // Each later station must hang on the one before it alone, so errors from rounding add up
    // along the traverse and the last station is the hardest to keep within the tolerance.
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
    // The solver sums lengths from rounded readings while `legs` holds exact ones, hence a
    // centimetre of room over six legs.
    EXPECT_NEAR(m.traverseLength, length, 0.01);
    // Only rounding is in the observations: a few millimetres at most.
    EXPECT_LT(m.linear, kTolerance);
    EXPECT_NEAR(m.linear, std::hypot(m.deltaEasting, m.deltaNorthing), 1e-12);
    EXPECT_LT(std::fabs(m.deltaHeight), kTolerance);
    // The tolerance is relative because the ratio is large: 800 m over 2 mm is 400000, which
    // allows a difference of 0.4.
    EXPECT_NEAR(m.ratio, m.traverseLength / m.linear, 1e-6 * m.ratio);
    const std::vector<std::string> summary = StationSummary(last);
    ASSERT_EQ(summary.size(), 2u);
    // rfind with position 0 matches only at the start, so this checks the line's prefix and leaves
    // the figures after it open.
    EXPECT_EQ(summary[1].rfind("  misclosure at S1: dE ", 0), 0u) << summary[1];
}

}  // namespace

}  // namespace r326
