// The fit of a local job onto grid points: a generated site in a local
// system, its grid coordinates made from a known transformation (and
// rounded to 0.1 mm as a coordinate file holds them), the parameters
// recovered, every point brought onto the grid, a blundered common point
// found, and too few points refused.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "survey/similarity_fit.h"
#include "tests/case_name.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// A site some 900 m by 700 m in a local system around 1000, 5000.
struct LocalPoint {
    double easting, northing, height;
};
const LocalPoint kSite[] = {
    {1000.000, 5000.000, 50.000}, {1912.345, 5103.210, 52.110}, {1450.000, 5705.500, 48.900},
    {1105.250, 5420.750, 51.300}, {1780.600, 5655.400, 49.750}, {1333.333, 5222.222, 50.500},
};

// The grid the site is fitted onto: shift (m), rotation (gon), scale
// (ppm), height shift (m).
struct Truth {
    double shiftEasting, shiftNorthing, rotation, scalePpm, shiftHeight;
};
const Truth kGrid{388123.4567, 5710987.6543, 37.12345, 463.0, 102.345};
const Truth kRigidGrid{388123.4567, 5710987.6543, 37.12345, 0.0, 102.345};

PointCoordinates OnGrid(const Truth& t, const LocalPoint& p)
{
    const double s = 1.0 + t.scalePpm * 1e-6;
    const double r = t.rotation * kRadPerGon;
    return {true, t.shiftEasting + s * (std::cos(r) * p.easting + std::sin(r) * p.northing),
            t.shiftNorthing + s * (-std::sin(r) * p.easting + std::cos(r) * p.northing),
            p.height + t.shiftHeight};
}

// To 0.1 mm, as a coordinate file writes them.
double Rounded(double metres) { return std::round(metres * 1e4) / 1e4; }

struct FitCase {
    std::string name;
    FitKind kind;
    Truth truth;
    std::size_t points;        // the first of kSite in common
    std::size_t blundered;     // a common point moved on the grid (>= points: none)
    double blunderMm;          // easting, on the grid
    // Expected:
    double rotation, scalePpm;       // gon, ppm
    bool sdsKnown;                   // redundancy: the SDs are finite
    double maxResidualMm;            // every residual within this, the blundered one aside
    std::vector<std::size_t> outliers;  // beyond 10 mm
};
R326_PRINT_ROW_BY_NAME(FitCase)

constexpr std::size_t kNone = 99;

const FitCase kFitCases[] = {
    {"similarity_on_six", FitKind::Similarity, kGrid, 6, kNone, 0, 37.12345, 463.0, true, 0.1, {}},
    {"similarity_on_two_no_check", FitKind::Similarity, kGrid, 2, kNone, 0, 37.12345, 463.0, false,
     0.0, {}},
    {"rigid_on_rigid_grid", FitKind::Rigid, kRigidGrid, 4, kNone, 0, 37.12345, 0.0, true, 0.1, {}},
    // A rigid fit keeps the job's lengths: 463 ppm of the site's size is
    // left in the residuals, up to 0.26 m; the rotation stays the same.
    {"rigid_on_scaled_grid", FitKind::Rigid, kGrid, 6, kNone, 0, 37.12345, 0.0, true, 260.0,
     {0, 1, 2, 3, 4, 5}},
    {"blunder_found", FitKind::Similarity, kGrid, 6, 2, 30.0, 37.12345, 463.0, true, 9.0, {2}},
};

class SimilarityFitCases : public testing::TestWithParam<FitCase> {};

TEST_P(SimilarityFitCases, RecoversTheGrid)
{
    const FitCase& row = GetParam();
    std::vector<FitPoint> common;
    for (std::size_t i = 0; i < row.points; ++i) {
        const PointCoordinates grid = OnGrid(row.truth, kSite[i]);
        const double blunder = i == row.blundered ? row.blunderMm / kMmPerMetre : 0.0;
        common.push_back({kSite[i].easting, kSite[i].northing, kSite[i].height,
                          Rounded(grid.easting) + blunder, Rounded(grid.northing),
                          Rounded(grid.height)});
    }
    const SimilarityFit fit = FitSimilarity(common, row.kind);
    const bool blundered = row.blundered < row.points;
    if (!blundered && row.maxResidualMm < 1.0) {
        // 0.1 ppm and 0.1 mgon.
        EXPECT_NEAR(fit.scalePpm, row.scalePpm, 0.1);
        EXPECT_NEAR(fit.rotation, row.rotation, 0.0001);
        EXPECT_NEAR(fit.shiftHeight, row.truth.shiftHeight, 0.0001);
        // Every point of the site, common or not, within 1 mm of the grid.
        for (const LocalPoint& p : kSite) {
            const PointCoordinates want = OnGrid(row.truth, p);
            const PointCoordinates got = ApplyFit(fit, {true, p.easting, p.northing, p.height});
            EXPECT_LT(std::hypot(got.easting - want.easting, got.northing - want.northing), 0.001);
            EXPECT_NEAR(got.height, want.height, 0.001);
        }
    }
    EXPECT_NEAR(fit.rotation, row.rotation, blundered ? 0.002 : 0.0001);
    EXPECT_EQ(fit.scalePpm == 0.0, row.kind == FitKind::Rigid);
    EXPECT_EQ(std::isfinite(fit.sdRotation), row.sdsKnown);
    EXPECT_EQ(std::isfinite(fit.sdShiftEasting), row.sdsKnown);
    ASSERT_EQ(fit.residuals.size(), row.points);
    for (std::size_t i = 0; i < row.points; ++i) {
        if (i == row.blundered) continue;
        EXPECT_LE(std::hypot(fit.residuals[i].easting, fit.residuals[i].northing),
                  row.maxResidualMm / kMmPerMetre + 1e-9)
            << "point " << i;
    }
    EXPECT_EQ(FitOutliers(fit, 10.0), row.outliers);
}

INSTANTIATE_TEST_SUITE_P(Site, SimilarityFitCases, testing::ValuesIn(kFitCases), CaseName());

// The SDs and the RMS of a fit on noise of known size: four points, each
// off by ±1 mm in a pattern no transformation can take up.
TEST(SimilarityFit, SdsAndRmsOfKnownResiduals)
{
    const double square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const double noise[4][2] = {{0.001, 0}, {-0.001, 0}, {0.001, 0}, {-0.001, 0}};
    std::vector<FitPoint> common;
    for (int i = 0; i < 4; ++i)
        common.push_back({square[i][0], square[i][1], 0.0, square[i][0] + noise[i][0],
                          square[i][1] + noise[i][1], 0.0});
    const SimilarityFit fit = FitSimilarity(common, FitKind::Similarity);
    // The pattern is orthogonal to the four unknowns' columns: it stays
    // whole in the residuals, 1 mm each; s0 = sqrt(4e-6 / 4).
    EXPECT_NEAR(fit.rms, 0.001, 1e-12);
    for (const FitResidual& v : fit.residuals) EXPECT_NEAR(std::fabs(v.easting), 0.001, 1e-12);
    // s0 / sqrt(sum of squared centred distances 4 * 5000) for a and b:
    // the scale's SD is 1 mm / sqrt(20000) m = 7.07 ppm.
    EXPECT_NEAR(fit.sdScalePpm, 7.0710678, 1e-6);
    EXPECT_NEAR(fit.sdRotation, 7.0710678e-6 * kGonPerRad, 1e-9);
    EXPECT_EQ(fit.heights, 4u);
    EXPECT_EQ(fit.shiftHeight, 0.0);
}

struct RefusedCase {
    std::string name;
    std::vector<FitPoint> points;
    FitKind kind;
};
R326_PRINT_ROW_BY_NAME(RefusedCase)

const RefusedCase kRefusedCases[] = {
    {"no_point", {}, FitKind::Similarity},
    {"one_point", {{0, 0, 0, 100, 100, 0}}, FitKind::Similarity},
    {"one_point_rigid", {{0, 0, 0, 100, 100, 0}}, FitKind::Rigid},
    {"coincident_points", {{5, 5, 0, 100, 100, 0}, {5, 5, 0, 200, 100, 0}}, FitKind::Similarity},
};

class RefusedFitCases : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFitCases, IsADataError)
{
    try {
        (void)FitSimilarity(GetParam().points, GetParam().kind);
        FAIL() << "fitted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Data);
    }
}

INSTANTIATE_TEST_SUITE_P(Site, RefusedFitCases, testing::ValuesIn(kRefusedCases), CaseName());

// An orientation and an error ellipse turn with the job.
TEST(SimilarityFit, OrientationAndEllipseTurn)
{
    SimilarityFit fit;
    fit.rotation = 350.0;
    fit.scalePpm = 1000.0;
    EXPECT_NEAR(FittedOrientation(fit, 100.0), 50.0, 1e-12);
    EXPECT_TRUE(std::isnan(FittedOrientation(fit, std::nan(""))));
    // An ellipse 2 mm along north, 1 mm across, turned by 350 gon: its
    // axis at 150 gon, the easting and northing SDs from the turned axes.
    const FitPrecision turned = FittedPrecision(fit, FitPrecision{0.001, 0.002, 0.002, 0.001, 0.0});
    EXPECT_NEAR(turned.bearing, 150.0, 1e-12);
    EXPECT_NEAR(turned.semiMajor, 0.002002, 1e-12);
    const double half = std::sqrt(0.5);
    EXPECT_NEAR(turned.sdEasting, 0.001001 * std::sqrt(4 * half * half + half * half), 1e-12);
    EXPECT_NEAR(turned.sdNorthing, turned.sdEasting, 1e-12);
}

}  // namespace

}  // namespace r326
