/*
 * Fits the job's coordinates to the known points of a control file, matched by name, and words the
 * outcome as warnings, summary, report columns and plan. The constructor reads the file,
 * KeepIfCommon picks the job points worth holding, and Fit must succeed before the wording methods
 * have anything to tell. They all read common_, fit_ and outliers_, where one index means the same
 * point: common_[i] has the residual fit_.residuals[i], and outliers_ holds such values of i. The
 * free functions at the end carry station solutions and adjusted points through a finished fit.
 */
#include "reference_host/job_fit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "geometry/angle_constants.h"
#include "text/error_kind.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Decimals of the fit's figures: coordinates and shifts to 0.1 mm, the
// rotation in gon to 0.01 mgon, SDs and residuals to 0.1 mm and 0.01 mgon,
// the scale to 0.01 ppm.
constexpr const char* kMetres = "%+.4f";
constexpr const char* kGon = "%.5f";
constexpr const char* kMm = "%.1f";
constexpr const char* kSignedMm = "%+.1f";
constexpr const char* kMgon = "%.2f";
constexpr const char* kPpm = "%+.2f";
constexpr const char* kSdPpm = "%.2f";
// The station report's columns: shifts to 0.1 mm unsigned, the scale, the
// SDs in mm and the scale's SD to 0.01.
constexpr const char* kColumnMetres = "%.4f";
constexpr const char* kColumnHundredths = "%.2f";

const char* KindName(FitKind kind) { return kind == FitKind::Rigid ? "rigid" : "similarity"; }

// A figure, or "-" where it is not known (no redundancy, no height); one
// that rounds to zero without a minus ("+0.0", not "-0.0").
std::string Shown(const char* format, double value)
{
    if (!std::isfinite(value)) return "-";
    std::string text = Formatted(format, value);
    // With "%+.1f", -0.04 becomes "-0.0", has only zeros and a point after its sign, and turns
    // into "+0.0"; with "%.1f" the sign becomes a blank that the next step removes, giving "0.0".
    // -0.06 gives "-0.1" and stays. The sign flag is looked for right after the percent sign, so a
    // format has to begin with these two.
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text[0] = format[1] == '+' ? '+' : ' ';
    if (text[0] == ' ') text.erase(0, 1);
    return text;
}

// A CSV field of the figure; empty where it is not known.
void AppendColumn(std::string& row, const char* format, double value)
{
    // The comma is written even for an unknown figure, so the later columns keep their places.
    row += ',';
    if (std::isfinite(value)) row += Shown(format, value);
}

// "± 0.4 mm", or nothing without redundancy.
std::string Sd(const char* format, double value, const char* unit)
{
    return std::isfinite(value) ? " ± " + Formatted(format, value) + unit : std::string();
}

double Mm(double metres) { return metres * kMmPerMetre; }

}  // namespace

// Gives the adjusted network in the form Fit takes. Unsolved points are left out, and a point
// without a height stays in with kUnknown for it, as it can still serve the fit in position.
std::vector<JobCoordinate> CoordinatesOf(const AdjustmentResult& result)
{
    std::vector<JobCoordinate> job;
    for (const AdjustedPoint& p : result.points) {
        if (p.role == PointRole::Unsolved) continue;
        job.push_back({p.name, {true, p.easting, p.northing, p.hasHeight ? p.height : kUnknown}});
    }
    return job;
}

// Reads the file at once, because KeepIfCommon needs its names before there is anything to fit.
// known_ receives the coordinates and rows_ the line of each name.
JobFit::JobFit(std::string path, FitKind kind, double toleranceMm)
    : path_(std::move(path)), kind_(kind), toleranceMm_(toleranceMm)
{
    std::vector<ControlConflict> conflicts;  // one file has none
    LoadControlFiles({path_}, known_, rows_, conflicts);
}

// Adds the point to `job` only if the control file names it, so a long job holds no more than the
// fit can use. The name is converted to UTF-8 before the lookup, and the converted form is what
// Fit later matches.
void JobFit::KeepIfCommon(const JobPoint& point, std::vector<JobCoordinate>& job) const
{
    std::string name = Latin1AsUtf8(point.name);
    if (rows_.count(name) != 0) job.push_back({std::move(name), point.point});
}

// Pairs the job with the control file, solves the transformation and finds the outliers.
// Everything is matched by name, and points in only one of the two are passed over.
void JobFit::Fit(const std::vector<JobCoordinate>& job)
{
    std::unordered_map<std::string, const PointCoordinates*> byName;
    // Easting and northing must be finite, the height need not be. emplace keeps the first entry
    // of a name, so a second "P1" in the job is ignored. The map holds pointers into `job` and is
    // used only within this call.
    for (const JobCoordinate& p : job)
        if (p.point.known && std::isfinite(p.point.easting) && std::isfinite(p.point.northing))
            byName.emplace(p.name, &p.point);
    // Without this a second Fit would add its points to those of the first.
    common_.clear();
    for (const auto& [name, row] : rows_)
        if (byName.count(name) != 0) common_.push_back({name, row.line});
    // Orders the points as the control file does, so that the summary, the plan and the points
    // given to the solver do not depend on the order of rows_.
    std::sort(common_.begin(), common_.end(),
              [](const FitCommonPoint& a, const FitCommonPoint& b) { return a.line < b.line; });
    std::vector<FitPoint> points;
    // Built in the order of common_, which is what ties residual i to common_[i]. Both at() calls
    // expect to find the name: it was just seen in the job, and it came from the file that filled
    // known_.
    for (const FitCommonPoint& c : common_) {
        const PointCoordinates& at = *byName.at(c.name);
        const ControlPoint& known = known_.at(c.name);
        points.push_back({at.easting, at.northing, at.height, known.easting, known.northing,
                          known.height});
    }
    if (points.size() < kMinimumFitPoints)
        throw Failure{ErrorKind::Data,
                      "'" + path_ + "': " + Counted(points.size(), "point") +
                          " in common with the job (by name); a " + KindName(kind_) +
                          " fit needs at least " + std::to_string(kMinimumFitPoints)};
    try {
        fit_ = FitSimilarity(points, kind_);
    } catch (const Failure& failure) {
        // Puts the file's name before the reason and keeps the kind, on which the exit code
        // depends.
        throw Failure{failure.kind, "'" + path_ + "': " + failure.message};
    }
    outliers_ = FitOutliers(fit_, toleranceMm_);
}

// One line for each outlier, pointing at its line in the control file. The distance in position
// joins both residuals: 0.030 m east and 0.040 m north give 50 mm. An unknown height residual is
// shown as "-".
std::vector<std::string> JobFit::WarningLines() const
{
    std::vector<std::string> lines;
    for (std::size_t i : outliers_) {
        const FitResidual& v = fit_.residuals[i];
        lines.push_back(path_ + ":" + std::to_string(common_[i].line) + ": warning: point '" +
                        common_[i].name + "' is " +
                        Formatted("%.0f", Mm(std::hypot(v.easting, v.northing))) +
                        " mm in position, " + Shown("%+.0f", Mm(v.height)) +
                        " mm in height from its fitted coordinates, tolerance " +
                        Formatted("%.0f", toleranceMm_) + " mm");
    }
    return lines;
}

std::vector<std::string> JobFit::SummaryLines() const
{
    const SimilarityFit& f = fit_;
    std::vector<std::string> lines;
    // The rotation's SD stands for the whole fit here: when it is not finite there was no
    // redundancy, and the RMS proves nothing.
    lines.push_back("fit to '" + path_ + "': " + KindName(kind_) + " transformation from " +
                    Counted(common_.size(), "common point") + " (" +
                    std::to_string(f.heights) + " with heights), RMS " +
                    Formatted(kMm, Mm(f.rms)) + " mm" +
                    (std::isfinite(f.sdRotation) ? "" : ", no check (no redundancy)"));
    lines.push_back("  shift E " + Formatted(kMetres, f.shiftEasting) + " m" +
                    Sd(kMm, Mm(f.sdShiftEasting), " mm") + ", N " +
                    Formatted(kMetres, f.shiftNorthing) + " m" + Sd(kMm, Mm(f.sdShiftNorthing), " mm") +
                    ", H " + Formatted(kMetres, f.shiftHeight) + " m" +
                    Sd(kMm, Mm(f.sdShiftHeight), " mm"));
    std::string shape = "  rotation " + Formatted(kGon, f.rotation) + " gon" +
                        Sd(kMgon, f.sdRotation * kMgonPerGon, " mgon");
    // A rigid fit does not estimate a scale, so it shows none.
    if (kind_ == FitKind::Similarity)
        shape += ", scale " + Formatted(kPpm, f.scalePpm) + " ppm" + Sd(kSdPpm, f.sdScalePpm, " ppm");
    lines.push_back(shape);
    for (std::size_t i = 0; i < common_.size(); ++i) {
        const FitResidual& v = f.residuals[i];
        lines.push_back("  " + common_[i].name + " (line " + std::to_string(common_[i].line) +
                        "): dE " + Shown(kSignedMm, Mm(v.easting)) + " mm, dN " +
                        Shown(kSignedMm, Mm(v.northing)) + " mm, dH " +
                        Shown(kSignedMm, Mm(v.height)) + " mm (fitted minus known)");
    }
    return lines;
}

// Gives the fit's part of a report row, beginning with a comma so that it can follow the columns
// already there. The fit's own figures are the same for every row; only the last three fields
// depend on `name`. There are 15 fields whether or not the figures are known.
std::string JobFit::ReportColumns(const std::string& name) const
{
    const SimilarityFit& f = fit_;
    std::string row = std::string(",") + KindName(kind_);
    AppendColumn(row, kColumnMetres, f.shiftEasting);
    AppendColumn(row, kColumnMetres, f.shiftNorthing);
    AppendColumn(row, kColumnMetres, f.shiftHeight);
    AppendColumn(row, kGon, f.rotation);
    AppendColumn(row, kColumnHundredths, f.scalePpm);
    AppendColumn(row, kColumnHundredths, Mm(f.sdShiftEasting));
    AppendColumn(row, kColumnHundredths, Mm(f.sdShiftNorthing));
    AppendColumn(row, kColumnHundredths, Mm(f.sdShiftHeight));
    AppendColumn(row, kMgon, f.sdRotation * kMgonPerGon);
    AppendColumn(row, kColumnHundredths, f.sdScalePpm);
    AppendColumn(row, kMm, Mm(f.rms));
    const auto common = std::find_if(common_.begin(), common_.end(),
                                     [&name](const FitCommonPoint& c) { return c.name == name; });
    // The position of the match in common_ is also the index of its residual. A name that is not a
    // common point leaves this null and takes kUnknown for its three residuals.
    const FitResidual* v =
        common != common_.end() ? &f.residuals[static_cast<std::size_t>(common - common_.begin())]
                                : nullptr;
    for (double residual : {v ? v->easting : kUnknown, v ? v->northing : kUnknown,
                            v ? v->height : kUnknown})
        AppendColumn(row, kMm, Mm(residual));
    return row;
}

// Copies the outcome for the plan. The parameters stay in the units of the fit, while the
// residuals of the points are turned into millimetres, the unit of the tolerance beside them.
PlanFit JobFit::ForPlan() const
{
    PlanFit plan;
    plan.done = true;
    plan.file = path_;
    plan.parameters = fit_;
    plan.toleranceMm = toleranceMm_;
    for (std::size_t i = 0; i < common_.size(); ++i) {
        const FitResidual& v = fit_.residuals[i];
        // outliers_ holds indices, so the point's index is searched for, not its name.
        const bool beyond = std::find(outliers_.begin(), outliers_.end(), i) != outliers_.end();
        plan.points.push_back(
            {common_[i].name, common_[i].line, Mm(v.easting), Mm(v.northing), Mm(v.height), beyond});
    }
    return plan;
}

// Works on its own copy of the station and returns it, leaving the caller's as it was. The mark is
// a place and takes the whole transformation, the orientation only has to turn, and the
// misclosures and the correction are differences.
StationSolution FittedSolution(const SimilarityFit& fit, StationSolution station)
{
    // A difference of coordinates turns and scales as the job does; the
    // shift does not move it.
    const auto turned = [&fit](double& easting, double& northing) {
        if (!std::isfinite(easting) || !std::isfinite(northing)) return;
        // Both ends carry the same shift, which the subtraction removes: with a shift of 100 m
        // east and no rotation or scale, a difference of 2 m maps to 102 - 100 = 2 m.
        const PointCoordinates origin = ApplyFit(fit, {true, 0.0, 0.0, 0.0});
        const PointCoordinates end = ApplyFit(fit, {true, easting, northing, 0.0});
        easting = end.easting - origin.easting;
        northing = end.northing - origin.northing;
    };
    station.mark = ApplyFit(fit, station.mark);
    station.orientation = FittedOrientation(fit, station.orientation);
    for (Misclosure& m : station.misclosures) turned(m.deltaEasting, m.deltaNorthing);
    turned(station.correctionEasting, station.correctionNorthing);
    return station;
}

// Overwrites the points, so it must run once per fit: a second call would transform them again.
// Unsolved points are skipped, and hasHeight and sdHeight keep their values.
void FitAdjustedPoints(const SimilarityFit& fit, std::vector<AdjustedPoint>& points)
{
    for (AdjustedPoint& p : points) {
        if (p.role == PointRole::Unsolved) continue;
        const PointCoordinates at = ApplyFit(fit, {true, p.easting, p.northing, p.height});
        p.easting = at.easting;
        p.northing = at.northing;
        p.height = at.height;
        // The SDs east and north mix as the axes turn, a quarter turn swapping them, so they are
        // worked out together with the ellipse. All five old values are read here before any is
        // overwritten below.
        const FitPrecision turned = FittedPrecision(
            fit, {p.sdEasting, p.sdNorthing, p.ellipse.semiMajor, p.ellipse.semiMinor, p.ellipse.bearing});
        p.sdEasting = turned.sdEasting;
        p.sdNorthing = turned.sdNorthing;
        p.ellipse.semiMajor = turned.semiMajor;
        p.ellipse.semiMinor = turned.semiMinor;
        p.ellipse.bearing = turned.bearing;
    }
}

}  // namespace r326
