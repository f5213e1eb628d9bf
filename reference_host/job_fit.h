#pragma once
// --fit-to in the run: the known points of FILE (the control file format),
// read before the import; after the survey (or the adjustment) the fit of
// the job's points that share a name with them (survey/similarity_fit.h),
// its warnings on the rows of FILE, and its words for stderr, the station
// report and the report.

#include <cstddef>
#include <string>
#include <vector>

#include "plan/plan_model.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/job_points.h"
#include "survey/point_coordinates.h"
#include "survey/similarity_fit.h"
#include "survey/station_solution.h"

namespace r326 {

// The columns the station report gains with --fit-to, after the others:
// the fit's kind and parameters (m, gon, ppm) with their SDs (mm, mgon,
// ppm) and RMS (mm), the same on every row, then the station's own
// residual (mm, fitted minus known) when it is a common point.
inline constexpr const char kFitReportHeader[] =
    ",FitKind,FitShiftEasting,FitShiftNorthing,FitShiftHeight,FitRotationGon,FitScalePpm,"
    "FitSdShiftEastingMm,FitSdShiftNorthingMm,FitSdShiftHeightMm,FitSdRotationMgon,FitSdScalePpm,"
    "FitRmsMm,FitResidualEastingMm,FitResidualNorthingMm,FitResidualHeightMm";

// A point of the job: its name (UTF-8) and coordinates.
struct JobCoordinate {
    std::string name;
    PointCoordinates point;
};

// The job's points as the adjustment determined them.
std::vector<JobCoordinate> CoordinatesOf(const AdjustmentResult& result);

// A common point: its name (UTF-8) and its row of FILE.
struct FitCommonPoint {
    std::string name;
    std::size_t line = 0;
};

class JobFit {
public:
    // Reads FILE; throws Failure as a control file does (NoInput, Io, Data
    // naming its row). `toleranceMm` judges each common point's residual.
    JobFit(std::string path, FitKind kind, double toleranceMm);

    // Adds the job's point `point` (from its point list) to `job` when FILE
    // has its name: the job's other points play no part in the fit, and are
    // not kept.
    void KeepIfCommon(const JobPoint& point, std::vector<JobCoordinate>& job) const;
    // Fits the job's points onto those of FILE that share their names
    // (points without coordinates left out), in the order of FILE's rows.
    // Too few common points, or points that coincide, are a Failure
    // (ErrorKind::Data) naming FILE.
    void Fit(const std::vector<JobCoordinate>& job);

    // The fit and its common points (in the order of FILE's rows, one per
    // residual of the fit), as the last Fit left them.
    const SimilarityFit& Result() const { return fit_; }
    const std::vector<FitCommonPoint>& Common() const { return common_; }
    // "FILE:LINE: warning: ..." for every common point beyond the tolerance.
    std::vector<std::string> WarningLines() const;
    std::size_t Warnings() const { return outliers_.size(); }
    // The fit for people: its parameters and a line per common point.
    std::vector<std::string> SummaryLines() const;
    // The station report's columns of kFitReportHeader for station `name`
    // (UTF-8).
    std::string ReportColumns(const std::string& name) const;
    // The fit for the report page and the plan's title block.
    PlanFit ForPlan() const;

private:
    std::string path_;
    FitKind kind_;
    double toleranceMm_;
    ControlTable known_;
    ControlRows rows_;
    SimilarityFit fit_;
    std::vector<FitCommonPoint> common_;
    std::vector<std::size_t> outliers_;
};

// `station` in the fitted system: its mark, orientation, misclosures'
// and corrections' dE and dN.
StationSolution FittedSolution(const SimilarityFit& fit, StationSolution station);

// The adjustment's points (as the plan and the report show them) in the
// fitted system: coordinates, SDs and error ellipses.
void FitAdjustedPoints(const SimilarityFit& fit, std::vector<AdjustedPoint>& points);

}  // namespace r326
