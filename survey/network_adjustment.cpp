// AdjustNetwork: the approximation, a run of both networks, and data
// snooping: the worst observation out and the job adjusted again, with the
// observations each flagged one cannot be told apart from.

#include "survey/network_adjustment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "survey/approximate_coordinates.h"
#include "survey/network_adjuster.h"

namespace r326 {

namespace {

// Two standardized residuals whose |w| differ by at most this part are the
// same.
constexpr double kSameW = 1e-6;

}  // namespace

bool Adjuster::Run(const std::vector<char>& excluded, AdjustmentResult& out)
{
    for (;;) {
        Prepare(out);
        if (AdjustHorizontal(excluded, out)) break;
        // Only the first run leaves points out: data snooping's runs keep
        // the network of the first.
        if (converged_ || free_.empty() || !LeaveOut(free_)) return false;
        out.failure.reset();
    }
    vertical_.reset();
    AdjustVertical(excluded, out);
    return true;
}

std::vector<InseparableObservation> Adjuster::Inseparable(std::size_t flagged,
                                                          const AdjustmentResult& current,
                                                          const std::vector<char>& excluded) const
{
    std::vector<InseparableObservation> found;
    const bool height = current.residuals[flagged].kind == ObservationKind::HeightDifference;
    const NormalEquations* equations = height ? vertical_.get() : horizontal_.get();
    if (equations == nullptr) return found;
    const ObservationResidual& worst = current.residuals[flagged];
    const Row row = Linearize(flagged / kKinds, worst.kind);
    // z = N^-1 a_i: the cofactor of residuals i and j is then -a_j z, the
    // one of i with itself sd_i^2 r_i.
    const Eigen::VectorXd z = equations->SolveFor(row.coefficients);
    const double selfCofactor = row.sd * row.sd * worst.redundancy;
    for (std::size_t slot = 0; slot < current.residuals.size(); ++slot) {
        const ObservationResidual& other = current.residuals[slot];
        if (slot == flagged || !other.used || excluded[slot] || other.uncontrolled) continue;
        if ((other.kind == ObservationKind::HeightDifference) != height) continue;
        const Row j = Linearize(slot / kKinds, other.kind);
        double cofactor = 0.0;
        for (const Coefficient& c : j.coefficients) cofactor -= c.value * z[c.column];
        const double correlation =
            cofactor / std::sqrt(selfCofactor * j.sd * j.sd * other.redundancy);
        const bool sameW = std::fabs(std::fabs(other.w) - std::fabs(worst.w)) <=
                           kSameW * std::fabs(worst.w);
        if (std::fabs(correlation) >= kInseparableCorrelation || sameW)
            found.push_back({slot, correlation, other.w});
    }
    return found;
}

namespace {

// The largest shift of a point between two adjustments, horizontal or in
// height.
void LargestShift(const AdjustmentResult& from, const AdjustmentResult& to, bool heights,
                  FlaggedObservation& flagged)
{
    flagged.largestShift = 0.0;
    for (std::size_t i = 0; i < from.points.size() && i < to.points.size(); ++i) {
        const AdjustedPoint& a = from.points[i];
        const AdjustedPoint& b = to.points[i];
        if (a.role == PointRole::Unsolved || a.role == PointRole::Fixed) continue;
        double shift = 0.0;
        if (heights) {
            if (!a.hasHeight || !b.hasHeight) continue;
            shift = std::fabs(a.height - b.height);
        } else {
            shift = std::hypot(a.easting - b.easting, a.northing - b.northing);
        }
        if (shift > flagged.largestShift) {
            flagged.largestShift = shift;
            flagged.shiftedPoint = a.name;
        }
    }
}

// The slot of the largest |w| above the threshold, or `none`.
std::size_t WorstResidual(const AdjustmentResult& result, const std::vector<char>& excluded,
                          std::size_t none)
{
    std::size_t worst = none;
    double largest = kSnoopingThreshold;
    for (std::size_t slot = 0; slot < result.residuals.size(); ++slot) {
        const ObservationResidual& residual = result.residuals[slot];
        if (!residual.used || excluded[slot] || residual.uncontrolled) continue;
        if (std::fabs(residual.w) > largest) {
            largest = std::fabs(residual.w);
            worst = slot;
        }
    }
    return worst;
}

// Scales the SDs and ellipses of `result` by each network's sigma0; a
// network without redundancy keeps its a-priori ones, with a warning.
void ScaleBySigma0(AdjustmentResult& result)
{
    const NetworkStatistics& h = result.horizontal;
    const NetworkStatistics& v = result.vertical;
    result.horizontalScaled = h.tested && std::isfinite(h.sigma0);
    result.verticalScaled = v.tested && std::isfinite(v.sigma0);
    const double sh = result.horizontalScaled ? h.sigma0 : 1.0;
    const double sv = result.verticalScaled ? v.sigma0 : 1.0;
    for (AdjustedPoint& point : result.points) {
        point.sdEasting *= sh;
        point.sdNorthing *= sh;
        point.ellipse.semiMajor *= sh;
        point.ellipse.semiMinor *= sh;
        point.sdHeight *= sv;
    }
    for (AdjustedSetup& setup : result.setups) setup.sdOrientation *= sh;
    if (!result.horizontalScaled)
        result.warnings.push_back("the horizontal network has no redundancy: its SDs stay a-priori");
    if (!result.verticalScaled && v.observations > 0)
        result.warnings.push_back("the heights have no redundancy: their SDs stay a-priori");
}

}  // namespace

const char* ObservationKindName(ObservationKind kind)
{
    switch (kind) {
    case ObservationKind::Direction: return "direction";
    case ObservationKind::Distance: return "distance";
    case ObservationKind::HeightDifference: return "height difference";
    }
    return "";
}

AdjustmentResult AdjustNetwork(const ObservationSet& set, const StationTable& stations,
                               const ControlTable& control, const AdjustmentSettings& given)
{
    const AdjustmentSettings settings = WithStationGridFactors(set, stations, control, given);
    AdjustmentResult result;
    if (set.Observations().empty()) {
        result.failure = Failure{ErrorKind::Data, "there are no observations to adjust"};
        return result;
    }
    Approximation approximation = ApproximateValues(set, stations, control, settings);
    result.warnings = approximation.warnings;
    result.undetermined = approximation.undetermined;
    Adjuster adjuster(set, std::move(approximation), settings);
    std::vector<char> excluded(set.Observations().size() * kKinds, 0);
    const bool solved = adjuster.Run(excluded, result);
    result.warnings.insert(result.warnings.end(), adjuster.Warnings().begin(),
                           adjuster.Warnings().end());
    result.undetermined.insert(result.undetermined.end(), adjuster.Undetermined().begin(),
                               adjuster.Undetermined().end());
    result.datum = adjuster.Datum(result);
    if (!solved) {
        adjuster.Approximate(result);
        return result;
    }

    // Data snooping: the worst observation out, adjust again, until none
    // is above the threshold. `current` is the adjustment the next flag
    // is taken from: the result itself first, then each run without.
    const AdjustmentResult* current = &result;
    AdjustmentResult without;
    while (result.flagged.size() < kMaxFlagged) {
        const std::size_t worst = WorstResidual(*current, excluded, excluded.size());
        if (worst == excluded.size()) break;
        FlaggedObservation flagged;
        flagged.residual = worst;
        flagged.w = current->residuals[worst].w;
        flagged.inseparable = adjuster.Inseparable(worst, *current, excluded);
        const bool height = current->residuals[worst].kind == ObservationKind::HeightDifference;
        result.residuals[worst].flagged = true;
        excluded[worst] = 1;
        if (!adjuster.Run(excluded, without)) {
            flagged.without.tested = false;
            result.flagged.push_back(flagged);
            break;
        }
        flagged.without = height ? without.vertical : without.horizontal;
        LargestShift(result, without, height, flagged);
        result.flagged.push_back(flagged);
        current = &without;
    }
    for (std::string& warning : without.warnings)
        if (std::find(result.warnings.begin(), result.warnings.end(), warning) == result.warnings.end())
            result.warnings.push_back(warning);
    if (settings.aPosteriori) ScaleBySigma0(result);
    return result;
}

}  // namespace r326
