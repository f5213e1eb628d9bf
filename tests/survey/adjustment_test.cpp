// The least-squares adjustment of a job: the chi-square quantiles of its
// global test, noise-free and noisy generated jobs against their truth, a
// planted blunder, and an independent dense solution.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"
#include "survey/adjustment_input.h"
#include "survey/approximate_coordinates.h"
#include "survey/chi_square.h"
#include "survey/error_ellipse.h"
#include "survey/network_adjustment.h"
#include "survey/normal_equations.h"
#include "survey/traverse_solver.h"
#include "tests/support/adjustment_jobs.h"

namespace r326 {
namespace {

constexpr double kPi = 3.141592653589793;
// A full circle is 400 gon, so a right angle is 100 gon and 50 gon is north-east as a bearing.
// Observations and results hold angles in gon, while the functions of cmath take radians, hence
// this factor wherever the two meet.
constexpr double kRadPerGon = kPi / 200.0;
// 0.01 mm: how close a noise-free adjustment comes to the truth.
constexpr double kNoiseFreeTolerance = 1e-5;

// ---------------------------------------------------------------- chi-square

struct QuantileCase {
    double probability;
    double degrees;
    double quantile;  // computed to 17 digits with arbitrary precision
};

// The check runs both ways: the quantile against the table, then the probability of that quantile
// back against the one asked for. An error shared by the two functions would pass the second check
// but not the first.
TEST(ChiSquare, QuantilesMatchKnownValues)
{
    // The table takes in both tails, one degree of freedom and many (up to 2000), and a fractional
    // count of 0.5, where the lower quantile is only about 5e-7.
    const QuantileCase cases[] = {
        {0.025, 1, 0.00098206911717525602}, {0.975, 1, 5.0238861873148874},
        {0.95, 1, 3.8414588206941245},      {0.025, 2, 0.050635615968579754},
        {0.975, 3, 9.3484036044961458},     {0.025, 3, 0.21579528262389788},
        {0.025, 5, 0.83121161348666244},    {0.975, 5, 12.832501994030026},
        {0.975, 10, 20.483177350807394},    {0.025, 10, 3.2469727802368411},
        {0.95, 30, 43.772971825742184},     {0.025, 100, 74.221927474923726},
        {0.975, 100, 129.56119718583659},   {0.975, 2000, 2125.8423024497755},
        {0.025, 0.5, 5.2732025912599936e-7},
    };
    for (const QuantileCase& c : cases) {
        const double q = ChiSquareQuantile(c.probability, c.degrees);
        // The tolerance is relative because the quantiles run from about 5e-7 to above 2000: a
        // fixed one would be meaningless at one end or out of reach at the other. Probabilities
        // lie between 0 and 1, so the way back uses a fixed one.
        EXPECT_NEAR(q, c.quantile, 1e-11 * c.quantile) << c.probability << " " << c.degrees;
        EXPECT_NEAR(ChiSquareProbability(q, c.degrees), c.probability, 1e-13);
    }
}

// The ends 0 and 1 are outside the range of probabilities, as zero is for the degrees of freedom.
// The answer is NaN, which a caller has to test with isnan since it compares unequal to
// everything.
TEST(ChiSquare, OutsideTheRangeIsNotANumber)
{
    EXPECT_TRUE(std::isnan(ChiSquareQuantile(0.0, 3)));
    EXPECT_TRUE(std::isnan(ChiSquareQuantile(1.0, 3)));
    EXPECT_TRUE(std::isnan(ChiSquareQuantile(0.5, 0)));
    EXPECT_EQ(RegularizedGammaP(2.0, 0.0), 0.0);
    // P(1, x) = 1 - exp(-x).
    EXPECT_NEAR(RegularizedGammaP(1.0, 3.0), 1.0 - std::exp(-3.0), 1e-15);
}

// EllipseOf takes the variance of the easting, that of the northing and their covariance, in this
// order, and gives semi-axes as SDs, not variances. The bearing counts from north towards east.
TEST(ErrorEllipse, AxesAndBearing)
{
    // Variance 4 along bearing 50 gon (north-east), 1 across it.
    const double c = std::cos(50 * kRadPerGon), s = std::sin(50 * kRadPerGon);
    // A bearing t has the easting part sin t and the northing part cos t. At 50 gon both squares
    // are 0.5, so the variances are both 4 * 0.5 + 0.5 = 2.5 and the covariance is 3 * 0.5 = 1.5.
    // With equal variances the bearing rests on the covariance alone; the axes are the roots of
    // 2.5 + 1.5 and 2.5 - 1.5.
    const ErrorEllipse e = EllipseOf(4 * s * s + c * c, 4 * c * c + s * s, (4 - 1) * s * c);
    EXPECT_NEAR(e.semiMajor, 2.0, 1e-12);
    EXPECT_NEAR(e.semiMinor, 1.0, 1e-12);
    EXPECT_NEAR(e.bearing, 50.0, 1e-10);
    EXPECT_NEAR(EllipseOf(1.0, 4.0, 0.0).bearing, 0.0, 1e-12);    // long axis north
    EXPECT_NEAR(EllipseOf(4.0, 1.0, 0.0).bearing, 100.0, 1e-12);  // long axis east
}

// ---------------------------------------------------------------- generated jobs

// A link traverse: A (oriented on control B) through T1..Tn to C (closing
// on control D), side shots S1.. from every station.
Job LinkTraverse(int legs)
{
    Job job;
    job.truth["B"] = {900.0, 2100.0, 101.0};
    job.truth["A"] = {1000.0, 2000.0, 100.0};
    std::vector<std::string> line = {"A"};
    for (int i = 1; i <= legs; ++i) {
        const std::string name = "T" + std::to_string(i);
        // The stations zigzag about northing 2000 and climb steadily, so the line is neither
        // straight nor level: T1 is at about 1180.0, 2038.5, 100.7.
        job.truth[name] = {1000.0 + 180.0 * i, 2000.0 + 40.0 * std::sin(i * 1.3), 100.0 + 0.7 * i};
        line.push_back(name);
    }
    job.truth["C"] = {1000.0 + 180.0 * (legs + 1), 2010.0, 99.0};
    // C has to be in the map before this line, since operator[] would otherwise insert it with
    // zeros. With three legs C has easting 1720 and D 1840.
    job.truth["D"] = {job.truth["C"].e + 120.0, 2150.0, 98.0};
    line.push_back("C");
    job.control = {"A", "B", "C", "D"};
    for (std::size_t i = 0; i < line.size(); ++i) {
        Setup setup{line[i], {}};
        // Each station sees the one before it and the one after; at the two ends the outer control
        // point takes the place of the missing neighbour. Every traverse leg is therefore measured
        // from both of its ends.
        setup.targets.push_back(i == 0 ? "B" : line[i - 1]);
        if (i + 1 < line.size()) setup.targets.push_back(line[i + 1]);
        else setup.targets.push_back("D");
        // The number is the station's place in the line, so S0 belongs to A and S2 to T2. A side
        // shot is seen from this one station only and nothing checks it, which is what gives it
        // the SideShot role in RolesOfThePoints.
        const std::string side = "S" + std::to_string(i);
        job.truth[side] = {job.truth[line[i]].e + 30.0, job.truth[line[i]].n - 45.0,
                           job.truth[line[i]].h - 1.0};
        setup.targets.push_back(side);
        job.setups.push_back(setup);
    }
    return job;
}

// A closed loop from control A (oriented on B) round T1..Tn and back to A.
Job Loop(int stations)
{
    Job job;
    job.truth["A"] = {500.0, 500.0, 50.0};
    job.truth["B"] = {500.0, 700.0, 52.0};
    job.control = {"A", "B"};
    std::vector<std::string> ring = {"A"};
    for (int i = 1; i <= stations; ++i) {
        // The ring is a circle of radius 150 about (650, 500), and A is its point at angle 0.
        // Dividing by stations + 1 leaves A its own share: five stations stand 60 degrees apart
        // and none falls on A.
        const double angle = 2.0 * kPi * i / (stations + 1);
        const std::string name = "T" + std::to_string(i);
        job.truth[name] = {500.0 + 150.0 * (1 - std::cos(angle)), 500.0 + 150.0 * std::sin(angle),
                           50.0 + 2.0 * std::sin(angle)};
        ring.push_back(name);
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        Setup setup{ring[i], {}};
        if (i == 0) setup.targets.push_back("B");
        // The ring size is added before 1 is taken off because i is unsigned: at A, with six
        // stations, (0 + 6 - 1) % 6 = 5 gives the last station, where 0 - 1 would wrap round.
        setup.targets.push_back(ring[(i + ring.size() - 1) % ring.size()]);
        setup.targets.push_back(ring[(i + 1) % ring.size()]);
        job.setups.push_back(setup);
    }
    return job;
}

// Four stations round a field of points, each point seen from every station.
Job Network()
{
    Job job;
    job.truth["K1"] = {0.0, 0.0, 10.0};
    job.truth["K2"] = {300.0, 20.0, 11.0};
    job.control = {"K1", "K2"};
    job.truth["N1"] = {290.0, 310.0, 12.0};
    job.truth["N2"] = {-10.0, 280.0, 9.5};
    // The six points lie in columns 40 m apart and three rows 25 m apart, at differing heights: P4
    // is at 210, 125, 11.2.
    for (int i = 0; i < 6; ++i)
        job.truth["P" + std::to_string(i)] = {50.0 + 40.0 * i, 100.0 + 25.0 * (i % 3), 10.0 + 0.3 * i};
    const std::vector<std::string> stations = {"K1", "K2", "N1", "N2"};
    for (const std::string& station : stations) {
        Setup setup{station, {}};
        // Every setup has nine pointings, three to the other stations and six to the field points.
        // Over four setups that is 36 directions and 36 distances for 20 horizontal unknowns, a
        // strongly overdetermined network where a single bad value stands out.
        for (const std::string& other : stations)
            if (other != station) setup.targets.push_back(other);
        for (int i = 0; i < 6; ++i) setup.targets.push_back("P" + std::to_string(i));
        job.setups.push_back(setup);
    }
    return job;
}

// The two measures differ in scope: largest also takes in height errors and the fixed points,
// while sumSquares holds horizontal errors of points that are not fixed.
struct Errors {
    double largest = 0.0;     // m
    double sumSquares = 0.0;  // m^2, over every non-control point
    std::size_t points = 0;
};

Errors AdjustedErrors(const Job& job, const ObservationSet& set, const AdjustmentResult& result)
{
    Errors errors;
    for (const auto& [name, truth] : job.truth) {
        const std::uint32_t index = set.Find(name);
        // A name that was never observed gives the number of names, one past the last valid index,
        // and must be skipped before result.points is read.
        if (index == set.Names()) continue;
        const AdjustedPoint& point = result.points[index];
        const double error = std::hypot(point.easting - truth.e, point.northing - truth.n);
        errors.largest = std::max({errors.largest, error, std::fabs(point.height - truth.h)});
        if (point.role == PointRole::Fixed) continue;
        errors.sumSquares += error * error;
        ++errors.points;
    }
    return errors;
}

// The one-pass survey's coordinates of every point, by name (the last
// computed).
std::map<std::string, PointCoordinates> OnePass(const Job& job, const Generated& generated)
{
    struct Keep : SurveySink {
        std::map<std::string, PointCoordinates> points;
        void Point(const ImpPolData& record, const PointCoordinates& point) override
        {
            // A point seen from several stations is overwritten by each later record. One without
            // known coordinates gets no entry, so a reader has to look names up with find.
            if (point.known) points[record.PtName] = point;
        }
        void Station(const StationSolution&) override {}
    } sink;
    TraverseSolver solver({}, ControlOf(job), SurveySettings(), sink);
    // The records go in one by one in the order they were observed, and the map is read only after
    // Finish.
    for (const ImpPolData& record : generated.records) solver.Add(record);
    solver.Finish();
    return sink.points;
}

struct JobCase {
    const char* name;
    Job job;
};

std::vector<JobCase> Jobs()
{
    // All three have more observations than unknowns. The link with six legs has 16 pointings
    // between stations and control, so 32 directions and distances, against 12 coordinates and 8
    // orientations: a redundancy of 12.
    return {{"link", LinkTraverse(6)}, {"loop", Loop(5)}, {"network", Network()}};
}

TEST(NetworkAdjustment, NoiseFreeJobsGiveTheTruth)
{
    const AdjustmentSettings settings;
    for (const JobCase& c : Jobs()) {
        for (bool faceTwo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (faceTwo ? " with face 2" : ""));
            const Generated g = Observe(c.job, settings, nullptr, faceTwo);
            const AdjustmentResult result = AdjustNetwork(g.set, {}, ControlOf(c.job), settings);
            ASSERT_TRUE(result.Solved()) << result.failure->message;
            EXPECT_LT(AdjustedErrors(c.job, g.set, result).largest, kNoiseFreeTolerance);
            // Without redundancy a sigma0 near zero would say nothing, as any values fit. With it,
            // exact observations must leave residuals close to zero both in position and in
            // height, and none may be flagged.
            EXPECT_GT(result.horizontal.redundancy, 0u);
            EXPECT_LT(result.horizontal.sigma0, 1e-3);
            EXPECT_LT(result.vertical.sigma0, 1e-3);
            EXPECT_TRUE(result.flagged.empty());
        }
    }
}

TEST(NetworkAdjustment, RolesOfThePoints)
{
    // Three legs make five setups, A, T1 to T3 and C, each with two pointings that count in the
    // network. That gives 10 * 2 = 20 observations against 3 * 2 + 5 = 11 unknowns, the counts
    // expected below.
    const Job job = LinkTraverse(3);
    const Generated g = Observe(job, AdjustmentSettings(), nullptr, false);
    const AdjustmentResult result = AdjustNetwork(g.set, {}, ControlOf(job), AdjustmentSettings());
    ASSERT_TRUE(result.Solved());
    EXPECT_EQ(result.points[g.set.Find("A")].role, PointRole::Fixed);
    EXPECT_EQ(result.points[g.set.Find("T2")].role, PointRole::Network);
    EXPECT_EQ(result.points[g.set.Find("S1")].role, PointRole::SideShot);
    EXPECT_FALSE(result.datum.local);
    EXPECT_EQ(result.datum.control, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(result.datum.stations.empty());
    // Unknowns: T1..T3 (2 each), 5 orientations; directions and distances
    // between stations and to B, D, not to the side shots.
    EXPECT_EQ(result.horizontal.unknowns, 11u);
    EXPECT_EQ(result.horizontal.observations, 20u);
    // A side shot's SD holds its station's and its own.
    const AdjustedPoint& side = result.points[g.set.Find("S2")];
    const AdjustedPoint& station = result.points[g.set.Find("T2")];
    EXPECT_GT(side.ellipse.semiMajor, station.ellipse.semiMajor);
    EXPECT_GT(side.sdHeight, station.sdHeight);
    // Side shots still have residual entries, marked as not used. The first letter is enough to
    // find them, as no other name in this job begins with S.
    for (const ObservationResidual& r : result.residuals)
        if (g.set.Name(g.set.Observations()[r.observation].point)[0] == 'S') {
            EXPECT_FALSE(r.used);
        }
}

TEST(NetworkAdjustment, WithoutControlTheLocalGrid)
{
    // The job is a copy that can be changed: its truth is used to make the observations first and
    // is then turned into the local grid for the comparison. The other order would observe a
    // different job.
    Job job = Loop(4);
    const Generated g = Observe(job, AdjustmentSettings(), nullptr, false);
    const AdjustmentResult result = AdjustNetwork(g.set, {}, {}, AdjustmentSettings());
    ASSERT_TRUE(result.Solved()) << result.failure->message;
    // The truth in the local grid: the first station at the origin, the
    // first setup's true orientation (37 gon) taken off every bearing.
    const Truth origin = job.truth["A"];
    // Taking the angle a off a bearing b turns r sin b, r cos b into r sin(b - a), r cos(b - a),
    // which is the rotation below. B lies 200 m north of A, so it goes to about -109.8, 167.2, a
    // bearing of -37 gon.
    const double a = 37.0 * kRadPerGon;
    for (auto& [name, t] : job.truth) {
        const double e = t.e - origin.e, n = t.n - origin.n;
        t = {e * std::cos(a) - n * std::sin(a), e * std::sin(a) + n * std::cos(a), t.h - origin.h};
    }
    EXPECT_LT(AdjustedErrors(job, g.set, result).largest, kNoiseFreeTolerance);
    // Holding the first station and the orientation of its setup takes away the shift and the turn
    // that the observations cannot determine; the distances give the scale.
    EXPECT_EQ(result.points[g.set.Find("A")].role, PointRole::Fixed);
    EXPECT_TRUE(result.setups[0].fixedOrientation);
    EXPECT_TRUE(result.datum.local);
}

TEST(NetworkAdjustment, NoisyJobsPassTheTestAndBeatTheOnePass)
{
    const AdjustmentSettings settings;
    constexpr int kRuns = 60;
    int passed = 0, inside = 0, ellipses = 0;
    double adjustedSquares = 0.0, onePassSquares = 0.0;
    for (int run = 0; run < kRuns; ++run) {
        // Every run has its own fixed seed, so the counts and rates below are the same each time
        // the test runs on a platform.
        Gaussian noise(1000 + static_cast<std::uint64_t>(run));
        const Job job = run % 2 == 0 ? LinkTraverse(8) : Network();
        // Even runs are link traverses in face 1. The odd runs are networks, and every second one
        // of them (run 1, 5, 9 and so on) has face 2 readings as well.
        const Generated g = Observe(job, settings, &noise, run % 4 == 1);
        const AdjustmentResult result = AdjustNetwork(g.set, {}, ControlOf(job), settings);
        ASSERT_TRUE(result.Solved()) << result.failure->message;
        if (result.horizontal.passed) ++passed;
        // The one-pass comparison uses the link traverses alone. Both sums leave out control:
        // AdjustedErrors skips the fixed points, and the loop below skips A to D by name.
        if (run % 2 == 0) {
            adjustedSquares += AdjustedErrors(job, g.set, result).sumSquares;
            const auto onePass = OnePass(job, g);
            for (const auto& [name, truth] : job.truth) {
                const auto found = onePass.find(name);
                if (found == onePass.end() || name == "A" || name == "B" || name == "C" || name == "D")
                    continue;
                onePassSquares += std::pow(std::hypot(found->second.easting - truth.e,
                                                      found->second.northing - truth.n), 2);
            }
        }
        // The 95 % ellipse holds the true position of a point that often.
        for (const auto& [name, truth] : job.truth) {
            const AdjustedPoint& p = result.points[g.set.Find(name)];
            if (p.role == PointRole::Fixed) continue;
            const ErrorEllipse& e = p.ellipse;
            const double de = p.easting - truth.e, dn = p.northing - truth.n;
            const double t = e.bearing * kRadPerGon;
            // The error is turned into the axes of the ellipse. At bearing 0 the long axis points
            // north, so along is the northing error and across the easting error. The semi-axes
            // are one SD each and are scaled to 95 % before the usual ellipse inequality is
            // tested.
            const double along = de * std::sin(t) + dn * std::cos(t);
            const double across = de * std::cos(t) - dn * std::sin(t);
            const double a = e.semiMajor * kEllipseScale95, b = e.semiMinor * kEllipseScale95;
            if (along * along / (a * a) + across * across / (b * b) <= 1.0) ++inside;
            ++ellipses;
        }
    }
    // The test is two-sided at 5 %: about 57 of 60 pass.
    EXPECT_GE(passed, 52);
    EXPECT_LT(adjustedSquares, onePassSquares);
    // A link run gives 18 points (8 stations and 10 side shots) and a network run 8, so 780
    // ellipses in all. If they were independent the rate would have an SD of about 0.008; points
    // of one run share errors, so it spreads more, and the limits leave 0.03 on either side.
    const double rate = static_cast<double>(inside) / ellipses;
    EXPECT_GT(rate, 0.92) << inside << " of " << ellipses;
    EXPECT_LT(rate, 0.98) << inside << " of " << ellipses;
}

TEST(NetworkAdjustment, ALinkTraverseClosesOnItsControl)
{
    const AdjustmentSettings settings;
    Gaussian noise(77);
    const Job job = LinkTraverse(6);
    const Generated g = Observe(job, settings, &noise, false);
    const AdjustmentResult result = AdjustNetwork(g.set, {}, ControlOf(job), settings);
    ASSERT_TRUE(result.Solved());
    // The last traverse station's adjusted foresight to C lands on C.
    const std::vector<Observation>& obs = g.set.Observations();
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (g.set.Name(obs[i].station) != "T6" || g.set.Name(obs[i].point) != "C") continue;
        const AdjustedPoint& t6 = result.points[obs[i].station];
        // Each observation has three residual entries in a row: direction, distance and height
        // difference, at 3 * i, 3 * i + 1 and 3 * i + 2. Adjusted direction and orientation are
        // both in gon and add up to the bearing.
        const double direction = result.residuals[3 * i].adjusted;
        const double distance = result.residuals[3 * i + 1].adjusted;
        const double bearing = (direction + result.setups[obs[i].setup].orientation) * kRadPerGon;
        EXPECT_NEAR(t6.easting + distance * std::sin(bearing), job.truth.at("C").e, 1e-7);
        EXPECT_NEAR(t6.northing + distance * std::cos(bearing), job.truth.at("C").n, 1e-7);
        // The adjusted height difference runs from point to point, with instrument and target
        // heights already taken into account, so it is added to the station height directly.
        const double height = t6.height + result.residuals[3 * i + 2].adjusted;
        EXPECT_NEAR(height, job.truth.at("C").h, 1e-7);
    }
}

struct BlunderCase {
    const char* name;
    ObservationKind kind;
    double size;  // gon or m
};

TEST(NetworkAdjustment, APlantedBlunderIsFlaggedOnItsLineAlone)
{
    const AdjustmentSettings settings;
    const BlunderCase cases[] = {
        {"direction", ObservationKind::Direction, 0.02},
        {"distance", ObservationKind::Distance, 0.05},
        {"height", ObservationKind::HeightDifference, 0.08},
    };
    for (const BlunderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gaussian noise(5);
        const Job job = Network();
        Generated g = Observe(job, settings, &noise, false);
        // Observation 15: N1 to P2 (the third setup's fourth pointing).
        constexpr std::size_t kPlanted = 15;
        ObservationSet planted;
        const std::vector<Observation>& obs = g.set.Observations();
        for (std::size_t i = 0; i < obs.size(); ++i) {
            // The blunder goes into one quantity only. Slope distance and zenith angle are split
            // into a horizontal and a vertical part, one part is changed, and both are put
            // together again. Adding 0.05 m to the slope distance itself would, on an inclined
            // sight, disturb the height difference too.
            Observation o = obs[i];
            if (i == kPlanted) {
                if (c.kind == ObservationKind::Direction) o.horizAngle += c.size;
                const double z = o.zenithAngle * kRadPerGon;
                double horizontal = o.slopeDist * std::sin(z), vertical = o.slopeDist * std::cos(z);
                if (c.kind == ObservationKind::Distance) horizontal += c.size;
                if (c.kind == ObservationKind::HeightDifference) vertical += c.size;
                o.slopeDist = std::hypot(horizontal, vertical);
                o.zenithAngle = std::atan2(horizontal, vertical) / kRadPerGon;
            }
            // The set is rebuilt in the same order, so an index means the same observation in
            // planted, in g.set and in g.lines.
            planted.Add({o.line, g.set.Name(o.station), g.set.Name(o.point), o.horizAngle,
                         o.zenithAngle, o.slopeDist, o.instHeight, o.targetHeight});
        }
        const AdjustmentResult result = AdjustNetwork(planted, {}, ControlOf(job), settings);
        ASSERT_TRUE(result.Solved());
        // A blunder also raises the residuals of its neighbours; exactly one flag shows that these
        // are not reported along with it.
        ASSERT_EQ(result.flagged.size(), 1u);
        const ObservationResidual& flagged = result.residuals[result.flagged[0].residual];
        EXPECT_EQ(flagged.observation, kPlanted);
        EXPECT_EQ(flagged.kind, c.kind);
        EXPECT_EQ(planted.Observations()[flagged.observation].line, g.lines[kPlanted]);
        EXPECT_TRUE(result.flagged[0].without.passed);
        // Heights are adjusted and tested apart from positions, so the statistics to compare are
        // those of the network the blunder went into. It must fail with the blunder, and pass with
        // a smaller sigma0 once the flagged observation is left out.
        const NetworkStatistics& with =
            c.kind == ObservationKind::HeightDifference ? result.vertical : result.horizontal;
        EXPECT_FALSE(with.passed);
        EXPECT_LT(result.flagged[0].without.sigma0, with.sigma0);
    }
}

TEST(NetworkAdjustment, ObservationsThatCannotBeToldApartAreNamed)
{
    // T3 of a link traverse is oriented by its backsight to T2 alone (its
    // side shot adds nothing): a blunder on either of its directions is
    // the same misclosure, their standardized residuals correlate at -1.
    const AdjustmentSettings settings;
    Gaussian noise(11);
    const Job job = LinkTraverse(6);
    const Generated g = Observe(job, settings, &noise, false);
    ObservationSet planted;
    std::size_t backsight = 0, foresight = 0;
    for (std::size_t i = 0; i < g.set.Observations().size(); ++i) {
        Observation o = g.set.Observations()[i];
        const std::string station = g.set.Name(o.station), point = g.set.Name(o.point);
        if (station == "T3" && point == "T2") backsight = i;
        if (station == "T3" && point == "T4") {
            foresight = i;
            // A foresight 0.03 gon too large is absorbed by an orientation 0.03 gon smaller, and
            // then the backsight looks 0.03 gon too small. The observations fit both explanations
            // equally well.
            o.horizAngle += 0.03;
        }
        planted.Add({o.line, station, point, o.horizAngle, o.zenithAngle, o.slopeDist,
                     o.instHeight, o.targetHeight});
    }
    const AdjustmentResult result = AdjustNetwork(planted, {}, ControlOf(job), settings);
    ASSERT_TRUE(result.Solved());
    ASSERT_GE(result.flagged.size(), 1u);
    const FlaggedObservation& flagged = result.flagged[0];
    const std::size_t one = result.residuals[flagged.residual].observation;
    // Either direction may come first, since their standardized residuals have the same size and
    // rounding decides. The other one must then be listed as inseparable from it.
    EXPECT_TRUE(one == backsight || one == foresight) << one;
    ASSERT_EQ(flagged.inseparable.size(), 1u);
    const InseparableObservation& other = flagged.inseparable[0];
    EXPECT_EQ(result.residuals[other.residual].observation, one == backsight ? foresight : backsight);
    EXPECT_EQ(result.residuals[other.residual].kind, ObservationKind::Direction);
    EXPECT_NEAR(other.correlation, -1.0, 1e-6);
    EXPECT_NEAR(std::fabs(other.w), std::fabs(flagged.w), 1e-6);
}

// ---------------------------------------------------------------- dense check

TEST(NetworkAdjustment, AgreesWithADenseSolution)
{
    // A noisy job, solved here on dense normal equations built row by row
    // from the adjusted values (one more step changes nothing), with the
    // same unknowns: the points and orientations, heights apart.
    const AdjustmentSettings settings;
    Gaussian noise(9);
    const Job job = Network();
    // Face 2 is off here, so the equations below can use zenith angles and directions as they are,
    // without folding them back to face 1.
    const Generated g = Observe(job, settings, &noise, false);
    const ControlTable control = ControlOf(job);
    const AdjustmentResult result = AdjustNetwork(g.set, {}, control, settings);
    ASSERT_TRUE(result.Solved());

    std::map<std::string, int> column;
    int n = 0;
    // Every point that is not control gets two neighbouring columns, easting then northing, in the
    // name order of the map: N1 has 0 and 1, N2 has 2 and 3, P5 has 14 and 15. The four
    // orientations follow from 16, one for each setup, which makes 20 unknowns.
    for (const auto& [name, truth] : job.truth)
        if (!control.count(name)) { column[name] = n; n += 2; }
    const int firstOrientation = n;
    n += static_cast<int>(job.setups.size());
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd right = Eigen::VectorXd::Zero(n);
    auto coordinate = [&](const std::string& name, int axis) {
        const AdjustedPoint& p = result.points[g.set.Find(name)];
        return axis == 0 ? p.easting : p.northing;
    };
    const std::vector<Observation>& obs = g.set.Observations();
    for (std::size_t i = 0; i < obs.size(); ++i) {
        const std::string s = g.set.Name(obs[i].station), p = g.set.Name(obs[i].point);
        const double de = coordinate(p, 0) - coordinate(s, 0);
        const double dn = coordinate(p, 1) - coordinate(s, 1);
        const double d = std::hypot(de, dn);
        const double z = obs[i].zenithAngle * kRadPerGon;
        for (int kind = 0; kind < 2; ++kind) {
            Eigen::VectorXd a = Eigen::VectorXd::Zero(n);
            double l, sd;
            double ce, cn;
            if (kind == 0) {
                const double o = result.setups[obs[i].setup].orientation * kRadPerGon;
                // The remainder brings the misclosure into half a circle either way. Without it a
                // reading of 399 gon against a computed -1 gon would count as 400 gon off instead
                // of 0.
                l = std::remainder(obs[i].horizAngle * kRadPerGon - (std::atan2(de, dn) - o), 2 * kPi);
                // A centring error turns the direction by its size over the horizontal distance,
                // in radians, and it occurs at both ends of the line, hence twice its square in
                // the variance.
                const double centring = settings.sdCenteringMm / 1000 / (obs[i].slopeDist * std::sin(z));
                sd = std::sqrt(std::pow(settings.sdDirectionMgon / 1000 * kRadPerGon, 2) +
                               2 * centring * centring);
                // These are the derivatives of atan2(de, dn) by the target's easting and northing.
                // For a target 100 m due north they are 0.01 and 0 rad per metre: 1 mm to the east
                // turns the direction by about 0.64 mgon, 1 mm to the north not at all. The
                // orientation enters with -1 because a direction is the bearing less the
                // orientation.
                ce = dn / (d * d);
                cn = -de / (d * d);
                a[firstOrientation + static_cast<int>(obs[i].setup)] = -1.0;
            } else {
                const double horizontal = obs[i].slopeDist * std::sin(z);
                l = horizontal - d;
                sd = std::hypot(settings.sdDistanceMm / 1000 + settings.sdDistancePpm * 1e-6 * horizontal,
                                std::sqrt(2.0) * settings.sdCenteringMm / 1000);
                ce = de / d;
                cn = dn / d;
            }
            // Moving the station has the opposite effect of moving the target, so the signs
            // change. A control point has no column and adds nothing, which is how it is held
            // fixed.
            if (column.count(p)) { a[column[p]] += ce; a[column[p] + 1] += cn; }
            if (column.count(s)) { a[column[s]] -= ce; a[column[s] + 1] -= cn; }
            normal += a * a.transpose() / (sd * sd);
            right += a * l / (sd * sd);
        }
    }
    // With weights of 1 / sd^2 the inverse holds a-priori variances and covariances directly, so
    // the roots of its diagonal are SDs in metres for coordinates and in radians for orientations.
    const Eigen::MatrixXd inverse = normal.inverse();
    const Eigen::VectorXd step = inverse * right;
    // A step close to zero shows that the adjusted coordinates already solve these equations. The
    // orientations at the end of the vector are left out, as they are in radians and not metres.
    EXPECT_LT(step.head(firstOrientation).cwiseAbs().maxCoeff(), 1e-6);
    for (const auto& [name, c] : column) {
        SCOPED_TRACE(name);
        const AdjustedPoint& p = result.points[g.set.Find(name)];
        EXPECT_NEAR(p.sdEasting, std::sqrt(inverse(c, c)), 1e-9);
        EXPECT_NEAR(p.sdNorthing, std::sqrt(inverse(c + 1, c + 1)), 1e-9);
        const ErrorEllipse e = EllipseOf(inverse(c, c), inverse(c + 1, c + 1), inverse(c, c + 1));
        EXPECT_NEAR(p.ellipse.semiMajor, e.semiMajor, 1e-9);
        // The bearing is in gon and has a wider tolerance than the axes: the rounder an ellipse
        // is, the further a tiny change of its variances turns it.
        EXPECT_NEAR(p.ellipse.bearing, e.bearing, 1e-4);
    }
    for (std::size_t k = 0; k < job.setups.size(); ++k) {
        const int c = firstOrientation + static_cast<int>(k);
        EXPECT_NEAR(result.setups[k].sdOrientation, std::sqrt(inverse(c, c)) / kRadPerGon, 1e-10);
    }
    // Redundancy numbers: r = 1 - p a Q a^T, summing to the redundancy.
    double total = 0.0;
    // Heights belong to the other network and are left out. The sum is observations less unknowns,
    // here 72 - 20 = 52.
    for (const ObservationResidual& r : result.residuals)
        if (r.used && r.kind != ObservationKind::HeightDifference) total += r.redundancy;
    EXPECT_NEAR(total, static_cast<double>(result.horizontal.redundancy), 1e-6);
}

TEST(NetworkAdjustment, DirectionsAloneIntersectAndAPointTheyCannotFixIsNamed)
{
    // X is pointed at from K1, K2 and N1 and Y from N2 only, all without
    // a distance (slope distance 0).
    Job job = Network();
    job.truth["X"] = {150.0, 200.0, 10.0};
    job.truth["Y"] = {100.0, 350.0, 10.0};
    // The type is qualified because inside a test body plain Setup would find the member function
    // of that name in testing::Test.
    for (r326::Setup& setup : job.setups) {
        if (setup.station != "N2") setup.targets.push_back("X");
        if (setup.station == "N2") setup.targets.push_back("Y");
    }
    const Generated g = Observe(job, AdjustmentSettings(), nullptr, true);
    ObservationSet set;
    for (const Observation& o : g.set.Observations()) {
        const std::string point = g.set.Name(o.point);
        const bool directionOnly = point == "X" || point == "Y";
        set.Add({o.line, g.set.Name(o.station), point, o.horizAngle, o.zenithAngle,
                 directionOnly ? 0.0 : o.slopeDist, o.instHeight, o.targetHeight});
    }
    const AdjustmentResult result = AdjustNetwork(set, {}, ControlOf(job), AdjustmentSettings());
    ASSERT_TRUE(result.Solved()) << result.failure->message;
    const AdjustedPoint& x = result.points[set.Find("X")];
    EXPECT_EQ(x.role, PointRole::Network);
    EXPECT_NEAR(x.easting, 150.0, kNoiseFreeTolerance);
    EXPECT_NEAR(x.northing, 200.0, kNoiseFreeTolerance);
    // Its height from the zenith angles over the adjusted distances.
    EXPECT_TRUE(x.hasHeight);
    EXPECT_NEAR(x.height, 10.0, kNoiseFreeTolerance);
    EXPECT_GT(x.ellipse.semiMajor, 0.0);
    EXPECT_EQ(result.points[set.Find("Y")].role, PointRole::Unsolved);
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(result.undetermined.size(), 1u);
    EXPECT_EQ(result.undetermined[0].name, "Y");
    // N2 is the last setup and Y its last target, so the single pointing at Y is the last
    // observation of the set.
    EXPECT_EQ(result.undetermined[0].line, set.Observations().back().line);
    EXPECT_NE(result.undetermined[0].message.find("'Y'"), std::string::npos);
    // The rest is adjusted as without them.
    EXPECT_LT(AdjustedErrors(Network(), set, result).largest, kNoiseFreeTolerance);
    // Without a slope distance there is neither a distance nor a height difference to X, so those
    // two entries must be marked unused while the directions take part.
    for (const ObservationResidual& r : result.residuals)
        if (r.kind != ObservationKind::Direction && set.Name(set.Observations()[r.observation].point) == "X") {
            EXPECT_FALSE(r.used);
        }
}

// Each row lists its coefficients as column and value. All cases have three unknowns, and an empty
// list of free ones means that the factorization must succeed.
struct FreeCase {
    const char* name;
    std::vector<std::vector<Coefficient>> rows;  // each with weight 1
    std::vector<int> free;
};

TEST(NormalEquations, TheUnknownsLeftFreeAreNamed)
{
    // In the second case the rows give the sum of unknowns 0 and 1 but not their difference.
    // Eliminating column 0 leaves 1 - 1 * 1 / 1 = 0 on the diagonal of column 1, so unknown 1 is
    // named and 0 is not. The third case adds the difference, and both are determined.
    const FreeCase cases[] = {
        {"a column without rows", {{{0, 1.0}}, {{1, 1.0}}}, {2}},
        {"only the sum of two", {{{0, 1.0}, {1, 1.0}}, {{2, 1.0}}}, {1}},
        {"determined", {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}, {{2, 2.0}}}, {}},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        NormalEquations equations(3);
        for (const auto& row : c.rows) equations.Add(row, 1.0, 1.0);
        EXPECT_EQ(equations.Factor(), c.free.empty());
        if (!c.free.empty()) {
            EXPECT_EQ(equations.Undetermined(), c.free);
        }
    }
}

struct CentringCase {
    double distance;     // m, from A to B
    double centringMm;   // --sd-centering
    double directionSd;  // mgon: sqrt(1 + 2 (c/D in mgon)^2), by hand
    double distanceSd;   // mm: sqrt((3 + 2 ppm D)^2 + 2 c^2), by hand
};

TEST(NetworkAdjustment, CentringEntersTheSdsOfDirectionsAndDistances)
{
    // For 100 m and 1 mm, c/D is 1e-5 rad or 0.6366 mgon, so the direction has sqrt(1 + 2 *
    // 0.4053) = 1.3456 mgon. The distance has sqrt(3.2^2 + 2) = 3.4986 mm. At 10 m the same
    // centring dominates the direction.
    const CentringCase cases[] = {
        {100.0, 0.0, 1.000000000, 3.200000000},
        {100.0, 1.0, 1.345574030, 3.498571137},
        {10.0, 1.0, 9.058528960, 3.334726376},
        {50.0, 2.0, 3.737527459, 4.196427052},
    };
    for (const CentringCase& c : cases) {
        SCOPED_TRACE(c.distance);
        // A and B control, A pointing at B level.
        ObservationSet set;
        // A zenith angle of 100 gon is a level sight, so slope and horizontal distance are the
        // same and the expected SDs can be worked out from the distance alone.
        set.Add({5, "A", "B", 20.0, 100.0, c.distance, 1.5, 1.5});
        ControlTable control;
        control["A"] = {0.0, 0.0, 10.0};
        control["B"] = {0.0, c.distance, 10.0};
        AdjustmentSettings settings;
        settings.sdCenteringMm = c.centringMm;
        const AdjustmentResult result = AdjustNetwork(set, {}, control, settings);
        ASSERT_TRUE(result.Solved());
        EXPECT_NEAR(result.residuals[0].sd * 1000.0, c.directionSd, 1e-8);
        EXPECT_NEAR(result.residuals[1].sd * 1000.0, c.distanceSd, 1e-8);
    }
}

TEST(NetworkAdjustment, APosterioriSdsAreScaledBySigma0)
{
    // Noise at twice the stated SDs: sigma0 near 2.
    AdjustmentSettings twice;
    // These SDs only generate the noise. Both adjustments below use the default ones, so they see
    // observations worse than they are told.
    twice.sdDirectionMgon = 2.0;
    twice.sdDistanceMm = 6.0;
    twice.sdDistancePpm = 4.0;
    twice.sdZenithMgon = 3.0;
    Gaussian noise(21);
    const Job job = Network();
    const Generated g = Observe(job, twice, &noise, false);
    AdjustmentSettings settings;
    const AdjustmentResult priori = AdjustNetwork(g.set, {}, ControlOf(job), settings);
    // The same observations are adjusted again with this one setting changed, so any difference
    // between the two results comes from the scaling.
    settings.aPosteriori = true;
    const AdjustmentResult posteriori = AdjustNetwork(g.set, {}, ControlOf(job), settings);
    ASSERT_TRUE(priori.Solved());
    ASSERT_TRUE(posteriori.horizontalScaled && posteriori.verticalScaled);
    const double sh = priori.horizontal.sigma0, sv = priori.vertical.sigma0;
    EXPECT_GT(sh, 1.3);
    for (const char* name : {"N1", "P3"}) {
        SCOPED_TRACE(name);
        const AdjustedPoint& a = priori.points[g.set.Find(name)];
        const AdjustedPoint& b = posteriori.points[g.set.Find(name)];
        // One common factor on all SDs leaves the ratios of the weights alone, so the coordinates
        // stay put. Position SDs and the orientation SD grow by the horizontal sigma0, height SDs
        // by the vertical one.
        EXPECT_DOUBLE_EQ(b.easting, a.easting);
        EXPECT_NEAR(b.sdEasting, a.sdEasting * sh, 1e-15);
        EXPECT_NEAR(b.sdNorthing, a.sdNorthing * sh, 1e-15);
        EXPECT_NEAR(b.ellipse.semiMajor, a.ellipse.semiMajor * sh, 1e-15);
        EXPECT_NEAR(b.sdHeight, a.sdHeight * sv, 1e-15);
    }
    EXPECT_NEAR(posteriori.setups[2].sdOrientation, priori.setups[2].sdOrientation * sh, 1e-15);
    // The statistics stay a-priori.
    EXPECT_EQ(posteriori.residuals[4].w, priori.residuals[4].w);
}

TEST(NetworkAdjustment, AnUndeterminedNetworkIsRefused)
{
    // A station observed from nowhere and standing on no control point.
    ObservationSet set;
    set.Add({5, "X", "Y", 10.0, 100.0, 50.0, 1.5, 1.5});
    ControlTable control;
    control["K"] = {0.0, 0.0, 0.0};
    const AdjustmentResult result = AdjustNetwork(set, {}, control, AdjustmentSettings());
    // Observations that cannot be placed are no failure: the result counts as solved, the pointing
    // is counted as unsolved and Y has the role Unsolved. An empty set of observations, tried
    // last, does give a failure.
    EXPECT_TRUE(result.Solved());
    EXPECT_EQ(result.unsolvedObservations, 1u);
    EXPECT_EQ(result.points[set.Find("Y")].role, PointRole::Unsolved);
    EXPECT_TRUE(AdjustNetwork(ObservationSet(), {}, control, AdjustmentSettings()).failure.has_value());
}

}  // namespace
}  // namespace r326
