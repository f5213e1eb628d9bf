// The adjustment of a large generated network: a grid of stations with
// shared targets and marks close to the stations, mixed faces and noise at
// the stated SDs, converging in a few iterations and agreeing with a dense
// solution of the same observations.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "survey/adjustment_input.h"
#include "survey/error_ellipse.h"
#include "survey/network_adjustment.h"
#include "tests/support/adjustment_jobs.h"

namespace r326 {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadPerGon = kPi / 200.0;

std::string StationName(int i, int j) { return "S" + std::to_string(i) + "." + std::to_string(j); }
std::string TargetName(int i, int j) { return "P" + std::to_string(i) + "." + std::to_string(j); }
std::string MarkName(int i, int j) { return "M" + std::to_string(i) + "." + std::to_string(j); }

// A size x size grid of stations 100 m apart, set up row by row in a
// snake, each observing its four neighbours, the four targets at the
// centres of its grid cells, and the mark 3.6 m from the next station
// (which that station observes too, and from a few metres, orients on
// if it can). The four corners are control, each with a far reference.
Job StationGrid(int size)
{
    Job job;
    constexpr double kSpacing = 100.0;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            job.truth[StationName(i, j)] = {kSpacing * i + 3.0 * std::sin(i * 7.0 + j),
                                            kSpacing * j + 2.0 * std::cos(j * 5.0 + i),
                                            100.0 + 0.5 * std::sin(i + 2.0 * j)};
            job.truth[MarkName(i, j)] = {kSpacing * i + 3.0, kSpacing * j + 2.0, 100.2};
            if (i + 1 < size && j + 1 < size)
                job.truth[TargetName(i, j)] = {kSpacing * (i + 0.5), kSpacing * (j + 0.5),
                                               101.0 + 0.3 * std::cos(i * 1.0 + j)};
        }
    const double far = kSpacing * (size - 1);
    const std::vector<std::pair<int, int>> corners = {{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto [i, j] = corners[k];
        const std::string reference = "R" + std::to_string(k + 1);
        job.truth[reference] = {i == 0 ? -150.0 : far + 150.0, j == 0 ? -80.0 : far + 80.0, 99.0};
        job.control.push_back(StationName(i, j));
        job.control.push_back(reference);
    }
    std::vector<std::pair<int, int>> order;
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < size; ++k) order.push_back({j % 2 == 0 ? k : size - 1 - k, j});
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto [i, j] = order[k];
        Setup setup{StationName(i, j), {}};
        setup.targets.push_back(MarkName(i, j));
        for (std::size_t c = 0; c < corners.size(); ++c)
            if (corners[c] == order[k]) setup.targets.push_back("R" + std::to_string(c + 1));
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : steps) {
            const int a = i + step[0], b = j + step[1];
            if (a >= 0 && a < size && b >= 0 && b < size) setup.targets.push_back(StationName(a, b));
        }
        for (int a = i - 1; a <= i; ++a)
            for (int b = j - 1; b <= j; ++b)
                if (a >= 0 && b >= 0 && a + 1 < size && b + 1 < size)
                    setup.targets.push_back(TargetName(a, b));
        if (k + 1 < order.size())
            setup.targets.push_back(MarkName(order[k + 1].first, order[k + 1].second));
        job.setups.push_back(setup);
    }
    return job;
}

TEST(LargeNetwork, AGridOfStationsConvergesAndAgreesWithADenseSolution)
{
    AdjustmentSettings settings;
    Gaussian noise(2032);
    const Job job = StationGrid(20);
    const Generated g = Observe(job, settings, &noise, true);
    const ControlTable control = ControlOf(job);
    const AdjustmentResult result = AdjustNetwork(g.set, {}, control, settings);
    ASSERT_TRUE(result.Solved()) << result.failure->message;
    EXPECT_LE(result.iterations, 6);
    EXPECT_GT(result.horizontal.redundancy, 2000u);

    // Dense normal equations of the horizontal network at the adjusted
    // values: one more step changes nothing, and their inverse gives the
    // same SDs.
    std::map<std::string, int> column;
    int n = 0;
    for (const auto& [name, truth] : job.truth)
        if (!control.count(name) && result.points[g.set.Find(name)].role == PointRole::Network) {
            column[name] = n;
            n += 2;
        }
    const int firstOrientation = n;
    n += static_cast<int>(job.setups.size());
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd right = Eigen::VectorXd::Zero(n);
    const std::vector<Observation>& obs = g.set.Observations();
    for (std::size_t i = 0; i < obs.size(); ++i) {
        const std::string s = g.set.Name(obs[i].station), p = g.set.Name(obs[i].point);
        const AdjustedPoint& from = result.points[obs[i].station];
        const AdjustedPoint& to = result.points[obs[i].point];
        if (to.role == PointRole::SideShot) continue;
        const double de = to.easting - from.easting, dn = to.northing - from.northing;
        const double d = std::hypot(de, dn);
        double z = obs[i].zenithAngle, direction = obs[i].horizAngle;
        if (z > 200.0) {
            z = 400.0 - z;
            direction += 200.0;
        }
        const double horizontal = obs[i].slopeDist * std::sin(z * kRadPerGon);
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<std::pair<int, double>> a;  // column, coefficient
            double l, sd, ce, cn;
            if (kind == 0) {
                const double o = result.setups[obs[i].setup].orientation * kRadPerGon;
                l = std::remainder(direction * kRadPerGon - (std::atan2(de, dn) - o), 2 * kPi);
                const double centring = settings.sdCenteringMm / 1000 / horizontal;
                sd = std::sqrt(std::pow(settings.sdDirectionMgon / 1000 * kRadPerGon, 2) +
                               2 * centring * centring);
                ce = dn / (d * d);
                cn = -de / (d * d);
                a.push_back({firstOrientation + static_cast<int>(obs[i].setup), -1.0});
            } else {
                l = horizontal - d;
                sd = std::hypot(settings.sdDistanceMm / 1000 + settings.sdDistancePpm * 1e-6 * horizontal,
                                std::sqrt(2.0) * settings.sdCenteringMm / 1000);
                ce = de / d;
                cn = dn / d;
            }
            if (column.count(p)) a.insert(a.end(), {{column[p], ce}, {column[p] + 1, cn}});
            if (column.count(s)) a.insert(a.end(), {{column[s], -ce}, {column[s] + 1, -cn}});
            for (const auto& [r, x] : a) {
                right[r] += x * l / (sd * sd);
                for (const auto& [c, y] : a) normal(r, c) += x * y / (sd * sd);
            }
        }
    }
    const Eigen::LDLT<Eigen::MatrixXd> dense(normal);
    const Eigen::VectorXd step = dense.solve(right);
    EXPECT_LT(step.head(firstOrientation).cwiseAbs().maxCoeff(), 1e-6);
    // The SDs of a point at a corner, at the middle and near the end.
    for (const std::string name : {"S1.1", "P9.10", "M18.19", "S10.10"}) {
        SCOPED_TRACE(name);
        const int c = column.at(name);
        Eigen::VectorXd unit = Eigen::VectorXd::Zero(n);
        unit[c] = 1.0;
        const Eigen::VectorXd qe = dense.solve(unit);
        unit[c] = 0.0;
        unit[c + 1] = 1.0;
        const Eigen::VectorXd qn = dense.solve(unit);
        const AdjustedPoint& p = result.points[g.set.Find(name)];
        EXPECT_NEAR(p.sdEasting, std::sqrt(qe[c]), 1e-9);
        EXPECT_NEAR(p.sdNorthing, std::sqrt(qn[c + 1]), 1e-9);
        EXPECT_NEAR(p.ellipse.semiMajor, EllipseOf(qe[c], qn[c + 1], qe[c + 1]).semiMajor, 1e-9);
    }
    // Against the truth: noise at the stated SDs moves no point by more
    // than a few centimetres.
    for (const auto& [name, truth] : job.truth) {
        const AdjustedPoint& p = result.points[g.set.Find(name)];
        EXPECT_LT(std::hypot(p.easting - truth.e, p.northing - truth.n), 0.05) << name;
    }
}

TEST(LargeNetwork, GridsOfAnySizeConvergeInAFewIterations)
{
    // The approximate values come setup by setup along the snake, so their
    // error grows with the grid: at 40 x 40 some orientations are off by
    // gon, and the step control brings them in all the same.
    struct GridCase {
        int size;
        int iterations;  // at most
    };
    const GridCase cases[] = {{12, 4}, {30, 6}, {40, 25}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.size);
        Gaussian noise(4000 + static_cast<std::uint64_t>(c.size));
        const Job job = StationGrid(c.size);
        const Generated g = Observe(job, AdjustmentSettings(), &noise, true);
        const AdjustmentResult result = AdjustNetwork(g.set, {}, ControlOf(job), AdjustmentSettings());
        ASSERT_TRUE(result.Solved()) << result.failure->message;
        EXPECT_LE(result.iterations, c.iterations);
        double worst = 0.0;
        for (const auto& [name, truth] : job.truth) {
            const AdjustedPoint& p = result.points[g.set.Find(name)];
            worst = std::max(worst, std::hypot(p.easting - truth.e, p.northing - truth.n));
        }
        EXPECT_LT(worst, 0.05);
    }
}

}  // namespace
}  // namespace r326
