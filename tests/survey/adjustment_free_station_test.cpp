// Free stations and direction-only pointings in the least-squares
// adjustment: generated jobs with known truth, a free station placed by
// resection on two to four known points (or on points the job located
// first), points intersected by directions alone from two and three
// stations, and points the network cannot determine named on their line
// while the rest is adjusted.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "survey/adjustment_input.h"
#include "survey/network_adjustment.h"
#include "survey/resection.h"
#include "tests/support/adjustment_jobs.h"

namespace r326 {
namespace {

// 0.1 mm: how close exact observations bring a point to its truth.
constexpr double kTruthTolerance = 1e-4;

// Known points round a site, free stations F and G, new points P1 to P3,
// and X and Y (pointed at by directions alone in some cases).
Job Site()
{
    Job job;
    job.truth["K1"] = {1000.0, 2000.0, 50.0};
    job.truth["K2"] = {1300.0, 2020.0, 51.0};
    job.truth["K3"] = {1150.0, 2300.0, 52.0};
    job.truth["K4"] = {960.0, 2240.0, 49.0};
    job.truth["F"] = {1140.0, 2110.0, 50.5};
    job.truth["G"] = {1230.0, 2200.0, 51.3};
    job.truth["P1"] = {1180.0, 2150.0, 50.8};
    job.truth["P2"] = {1100.0, 2190.0, 50.1};
    job.truth["P3"] = {1210.0, 2080.0, 50.6};
    job.truth["X"] = {1120.0, 2180.0, 50.2};
    job.truth["Y"] = {1250.0, 2260.0, 51.9};
    job.control = {"K1", "K2", "K3", "K4"};
    return job;
}

// The observations of `job`, those to the points in `directionsOnly`
// without their distance (slope distance 0).
ObservationSet Observed(const Job& job, const std::set<std::string>& directionsOnly)
{
    const Generated g = Observe(job, AdjustmentSettings(), nullptr, true);
    ObservationSet set;
    for (const Observation& o : g.set.Observations()) {
        const std::string station = g.set.Name(o.station), point = g.set.Name(o.point);
        const bool noDistance = directionsOnly.count(point) != 0;
        set.Add({o.line, station, point, o.horizAngle, o.zenithAngle, noDistance ? 0.0 : o.slopeDist,
                 o.instHeight, o.targetHeight});
    }
    return set;
}

double Miss(const Job& job, const AdjustedPoint& point)
{
    const Truth& t = job.truth.at(point.name);
    return std::hypot(point.easting - t.e, point.northing - t.n);
}

// ------------------------------------------------------------- resection

struct ResectionCase {
    const char* name;
    std::vector<std::string> known;  // of Site(), observed from F
    bool distances;
    bool placed;
};

TEST(Resection, PlacesTheStationOrSaysItCannot)
{
    const ResectionCase cases[] = {
        {"two with distances", {"K1", "K2"}, true, true},
        {"three by directions", {"K1", "K2", "K3"}, false, true},
        {"four by directions", {"K1", "K2", "K3", "K4"}, false, true},
        {"two by directions", {"K1", "K2"}, false, false},
        {"one with a distance", {"K1"}, true, false},
        {"the same point twice", {"K1", "K1"}, true, false},
    };
    const Job job = Site();
    const Truth& f = job.truth.at("F");
    const double orientation = 1.234;  // radians
    for (const ResectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ResectionPointing> pointings;
        for (const std::string& name : c.known) {
            const Truth& k = job.truth.at(name);
            const double bearing = std::atan2(k.e - f.e, k.n - f.n);
            pointings.push_back({k.e, k.n, std::fmod(bearing - orientation + 4.0 * kJobPi, 2.0 * kJobPi),
                                 c.distances ? std::hypot(k.e - f.e, k.n - f.n) : 0.0});
        }
        const std::optional<ResectedStation> station = Resect(pointings);
        ASSERT_EQ(station.has_value(), c.placed);
        if (!station) continue;
        EXPECT_NEAR(station->easting, f.e, 1e-6);
        EXPECT_NEAR(station->northing, f.n, 1e-6);
        EXPECT_NEAR(station->orientation, orientation, 1e-9);
    }
}

TEST(Resection, DirectionsOnTheDangerCircleFixNothing)
{
    // The station on the circle of radius 100 through the three known
    // points: every point of that circle sees them at the same angles.
    std::vector<ResectionPointing> pointings;
    const double station[2] = {0.0, -100.0};
    for (double angle : {0.3, 1.9, 2.8}) {
        const double e = 100.0 * std::sin(angle), n = 100.0 * std::cos(angle);
        pointings.push_back({e, n, std::atan2(e - station[0], n - station[1]), 0.0});
    }
    EXPECT_FALSE(Resect(pointings).has_value());
}

// ------------------------------------------------- free stations adjusted

struct FreeStationCase {
    const char* name;
    std::vector<Setup> setups;
    std::set<std::string> directionsOnly;
    std::vector<std::string> placed;  // the free stations adjusted
    std::size_t redundancy;           // of the horizontal network
    const char* warning;              // the start of its one warning, or "" for none
};

TEST(FreeStation, AdjustedLikeAnyStation)
{
    const FreeStationCase cases[] = {
        {"on two known points", {{"F", {"K1", "K2", "P1"}}}, {}, {"F"}, 1, ""},
        {"on three known points", {{"F", {"K1", "K2", "K3", "P1"}}}, {}, {"F"}, 3, ""},
        {"on four known points", {{"F", {"K1", "K2", "K3", "K4", "P1"}}}, {}, {"F"}, 5, ""},
        {"on three by directions", {{"F", {"K1", "K2", "K3", "P1"}}}, {"K1", "K2", "K3"}, {"F"}, 0, ""},
        {"on four by directions", {{"F", {"K1", "K2", "K3", "K4", "P1"}}}, {"K1", "K2", "K3", "K4"}, {"F"}, 1, ""},
        // G sees no known point: it stands on P1 to P3, which F located.
        {"on points located first", {{"F", {"K1", "K2", "K3", "P1", "P2", "P3"}}, {"G", {"P1", "P2", "P3", "Y"}}},
         {}, {"F", "G"}, 6, ""},
        // No height difference ties F, G and P1 to a known height: theirs
        // come from the zenith angles to K1 to K4 and are carried to P1.
        {"two by directions sharing a point",
         {{"F", {"K1", "K2", "K3", "K4", "P1"}}, {"G", {"K1", "K2", "K3", "K4", "P1"}}},
         {"K1", "K2", "K3", "K4"}, {"F", "G"}, 4,
         "points 'F' and 2 more are joined by height differences to no known height"},
    };
    for (const FreeStationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = Site();
        job.setups = c.setups;
        const ObservationSet set = Observed(job, c.directionsOnly);
        const AdjustmentResult result = AdjustNetwork(set, {}, ControlOf(job), AdjustmentSettings());
        ASSERT_TRUE(result.Solved()) << result.failure->message;
        EXPECT_TRUE(result.undetermined.empty());
        EXPECT_EQ(result.horizontal.redundancy, c.redundancy);
        ASSERT_EQ(result.warnings.size(), *c.warning == '\0' ? 0u : 1u);
        if (*c.warning != '\0') {
            EXPECT_EQ(result.warnings[0].find(c.warning), 0u) << result.warnings[0];
        }
        for (const std::string& name : c.placed) {
            const AdjustedPoint& station = result.points[set.Find(name)];
            EXPECT_EQ(station.role, PointRole::Network) << name;
            EXPECT_TRUE(station.station) << name;
            EXPECT_LT(Miss(job, station), kTruthTolerance) << name;
            EXPECT_GT(station.sdEasting, 0.0) << name;
            EXPECT_GT(station.sdNorthing, 0.0) << name;
            // By directions alone, the height from the zenith angles.
            EXPECT_TRUE(station.hasHeight) << name;
            EXPECT_NEAR(station.height, job.truth.at(name).h, kTruthTolerance) << name;
            EXPECT_GT(station.sdHeight, 0.0) << name;
        }
        for (const AdjustedSetup& setup : result.setups) {
            EXPECT_TRUE(setup.solved) << setup.station;
            EXPECT_GT(setup.sdOrientation, 0.0) << setup.station;
        }
        for (const char* point : {"P1", "P2", "P3", "Y"}) {
            const std::uint32_t index = set.Find(point);
            if (index == set.Names()) continue;
            EXPECT_LT(Miss(job, result.points[index]), kTruthTolerance) << point;
            EXPECT_NEAR(result.points[index].height, job.truth.at(point).h, kTruthTolerance) << point;
        }
    }
}

// ------------------------------------------- directions alone, and what
// ------------------------------------------- the network cannot determine

struct DirectionOnlyCase {
    const char* name;
    std::vector<Setup> setups;
    std::vector<std::string> determined;  // the direction-only points located
    std::vector<std::string> undetermined;  // named, in order
};

TEST(DirectionsOnly, IntersectedOrNamedWhileTheRestIsAdjusted)
{
    // K1 oriented on K2, K3 on K4; X and Y are pointed at by directions
    // alone, P1 with a distance.
    const DirectionOnlyCase cases[] = {
        {"from two stations", {{"K1", {"K2", "X", "P1"}}, {"K3", {"K4", "X"}}}, {"X"}, {}},
        {"from three stations",
         {{"K1", {"K2", "X", "P1"}}, {"K3", {"K4", "X"}}, {"K2", {"K1", "X"}}}, {"X"}, {}},
        {"one ray to Y", {{"K1", {"K2", "X", "P1"}}, {"K3", {"K4", "X", "Y"}}}, {"X"}, {"Y"}},
        {"one ray each", {{"K1", {"K2", "X", "P1"}}, {"K3", {"K4", "Y"}}}, {}, {"X", "Y"}},
        // F sees one known point only: it and Y (seen only from F) are named.
        {"a free station with one known point",
         {{"K1", {"K2", "X", "P1"}}, {"K3", {"K4", "X"}}, {"F", {"K1", "Y"}}}, {"X"}, {"F"}},
    };
    for (const DirectionOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = Site();
        job.setups = c.setups;
        const ObservationSet set = Observed(job, {"X", "Y"});
        const AdjustmentResult result = AdjustNetwork(set, {}, ControlOf(job), AdjustmentSettings());
        ASSERT_TRUE(result.Solved()) << result.failure->message;
        for (const std::string& name : c.determined) {
            const AdjustedPoint& point = result.points[set.Find(name)];
            EXPECT_EQ(point.role, PointRole::Network) << name;
            EXPECT_LT(Miss(job, point), kTruthTolerance) << name;
            EXPECT_GT(point.ellipse.semiMajor, 0.0) << name;
            // Its height from the zenith angles over the adjusted distances.
            EXPECT_TRUE(point.hasHeight) << name;
            EXPECT_NEAR(point.height, job.truth.at(name).h, kTruthTolerance) << name;
            EXPECT_GT(point.sdHeight, 0.0) << name;
        }
        ASSERT_EQ(result.undetermined.size(), c.undetermined.size());
        for (std::size_t i = 0; i < c.undetermined.size(); ++i) {
            const UndeterminedPoint& named = result.undetermined[i];
            EXPECT_EQ(named.name, c.undetermined[i]);
            EXPECT_EQ(result.points[set.Find(named.name)].role, PointRole::Unsolved);
            EXPECT_NE(named.message.find("'" + named.name + "'"), std::string::npos) << named.message;
            // Its line is that of a point block observing it, or of its setup's first.
            bool onItsLine = false;
            for (const Observation& o : set.Observations())
                onItsLine |= o.line == named.line &&
                             (set.Name(o.point) == named.name || set.Name(o.station) == named.name);
            EXPECT_TRUE(onItsLine) << named.line;
        }
        // The rest is adjusted: P1 where it is.
        EXPECT_LT(Miss(job, result.points[set.Find("P1")]), kTruthTolerance);
        EXPECT_GT(result.points[set.Find("P1")].sdEasting, 0.0);
    }
}

TEST(DirectionsOnly, APointTheNormalEquationsLeaveFreeIsTakenOut)
{
    // K1 set up twice (another instrument height: two setups), each time
    // pointing at X without a distance; the second direction 10 gon off,
    // so that the two rays, from one place, seem to cross there. X is
    // located but nothing fixes it along its rays: taken out, named on its
    // first line, and the rest adjusted again.
    Job job = Site();
    job.setups = {{"K1", {"K2", "X", "P1"}}, {"K1", {"K2", "X"}}, {"K3", {"K4", "P1"}}};
    const ObservationSet observed = Observed(job, {"X"});
    ObservationSet set;
    long xLine = 0;
    for (const Observation& o : observed.Observations()) {
        const std::string point = observed.Name(o.point);
        const bool second = point == "X" && xLine != 0;
        if (point == "X" && xLine == 0) xLine = o.line;
        set.Add({o.line, observed.Name(o.station), point, o.horizAngle + (second ? 10.0 : 0.0),
                 o.zenithAngle, o.slopeDist, o.instHeight, o.targetHeight});
    }
    const AdjustmentResult result = AdjustNetwork(set, {}, ControlOf(job), AdjustmentSettings());
    ASSERT_TRUE(result.Solved()) << result.failure->message;
    ASSERT_EQ(result.undetermined.size(), 1u);
    EXPECT_EQ(result.undetermined[0].name, "X");
    EXPECT_EQ(result.undetermined[0].line, xLine);
    EXPECT_EQ(result.undetermined[0].message,
              "point 'X' is not determined by the network: it is left without coordinates");
    EXPECT_EQ(result.points[set.Find("X")].role, PointRole::Unsolved);
    EXPECT_LT(Miss(job, result.points[set.Find("P1")]), kTruthTolerance);
    EXPECT_GT(result.points[set.Find("P1")].sdEasting, 0.0);
}

}  // namespace
}  // namespace r326
