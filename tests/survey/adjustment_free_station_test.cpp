// Free stations and direction-only pointings in the least-squares
// adjustment: generated jobs with known truth, a free station placed by
// resection on two to four known points (or on points the job located
// first), points intersected by directions alone from two and three
// stations, and points the network cannot determine named on their line
// while the rest is adjusted.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "survey/adjustment_input.h"
#include "survey/network_adjustment.h"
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

}  // namespace
}  // namespace r326
