/*
 * Carries each surveyed record and station to the run's outputs: the writers, the plan, the
 * station report and the point list. Add queues what the solver does not carry and feeds it the
 * record; Point and Station then take the results, and either write them at once or hold them.
 * Held results wait for WriteHeld, which puts in adjusted coordinates and moves them by the fit
 * before they are written. Finish comes last, because the point list is complete only then and
 * uses the fit that WriteHeld left behind.
 */
#include "reference_host/output_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "text/formatted_number.h"
#include "text/text_encoding.h"
#include "geometry/angle_constants.h"

namespace r326 {

namespace {

// Turns NaN and infinity into a default KnownValue, so an undetermined figure reaches the plan as
// not known instead of as a number.
KnownValue Known(double value)
{
    return std::isfinite(value) ? KnownValue{true, value} : KnownValue{};
}

JobPointPrecision PrecisionOfPoint(const PointPrecision& p)
{
    return {p.sdEasting, p.sdNorthing, p.sdHeight, p.semiMajor, p.semiMinor, p.bearing};
}

// `output` in the system of `fit` (nullptr: as it is): its coordinates,
// and its error ellipse and SDs turned and scaled with the job.
AdjustedOutput Fitted(const JobFit* fit, AdjustedOutput output)
{
    // Without a fit the output passes through untouched, so callers need no case of their own.
    if (fit == nullptr) return output;
    output.point = ApplyFit(fit->Result(), output.point);
    PointPrecision& p = output.precision;
    const FitPrecision turned =
        FittedPrecision(fit->Result(), {p.sdEasting, p.sdNorthing, p.semiMajor, p.semiMinor, p.bearing});
    // The height's SD is kept as it was: only the horizontal SDs and the ellipse go through
    // FittedPrecision. The `precise` flag is not touched either, so a point without precision
    // stays marked as such.
    p = {turned.sdEasting, turned.sdNorthing, p.sdHeight, turned.semiMajor, turned.semiMinor,
         turned.bearing};
    return output;
}

// A point of the point list brought into the system of `fit`.
void MoveToFit(const SimilarityFit& fit, JobPoint& point)
{
    point.point = ApplyFit(fit, point.point);
    // A point without precision gets only its coordinates moved; its precision fields hold nothing
    // to turn.
    if (!point.precise) return;
    JobPointPrecision& p = point.precision;
    const FitPrecision turned =
        FittedPrecision(fit, {p.sdEasting, p.sdNorthing, p.semiMajor, p.semiMinor, p.bearing});
    p = {turned.sdEasting, turned.sdNorthing, p.sdHeight, turned.semiMajor, turned.semiMinor,
         turned.bearing};
}

// The most names a note on differing codes lists.
constexpr std::size_t kNamesInNote = 8;

// The points determined under differing codes, counted as they pass.
class DifferingCodes {
public:
    void Count(const JobPoint& p)
    {
        if (!p.codesDisagree) return;
        // The count goes up before the test, so the eighth point is still named and the ninth is
        // only counted. With 9 such points the note says "9 points", lists eight names and ends
        // the list with ", ...".
        if (++count_ <= kNamesInNote) names_ += (count_ > 1 ? ", " : "") + Latin1AsUtf8(p.name);
    }
    // "note: 2 points were determined under differing codes (T2, T3); ...",
    // or empty when none was.
    std::string Note() const
    {
        if (count_ == 0) return {};
        return "note: " + Counted(count_, "point") + (count_ == 1 ? " was" : " were") +
               " determined under differing codes (" + names_ +
               (count_ > kNamesInNote ? ", ..." : "") +
               "); the point lists carry the first determination's code";
    }

private:
    std::size_t count_ = 0;
    std::string names_;  // the first kNamesInNote, UTF-8
};

}  // namespace

// Members are initialised in the order the class declares them, so `fixed_` has to be declared
// before `solver_`, which is built from it. The survey and the point list share this one index of
// fixed points. `outputs` is moved from at once: the body must use `outputs_`.
OutputPipeline::OutputPipeline(StationTable stations, ControlTable control,
                               const SurveySettings& settings, PipelineOutputs outputs)
    : outputs_(std::move(outputs)),
      fixed_(std::make_shared<const FixedPoints>(stations, control)),
      solver_(fixed_, settings, *this)
{
    // The tables go at the end of the constructor: the survey and the
    // point list read the index of them.
    if (outputs_.pointList)
        points_ = std::make_unique<JobPoints>(fixed_, settings.tolerances.repeatMm);
}

void OutputPipeline::Add(const ImpPolData& record, std::string code, std::uint64_t line)
{
    // Queued before the solver sees the record, since Point takes the front entry for each point
    // it is given. This pairs codes with records only while points come back in the order of Add,
    // one for each record.
    codes_.push_back(std::move(code));
    if (outputs_.source) lines_.push_back(line);
    // A record added after FinishSurvey opens the survey again, so Finish will run FinishSurvey
    // once more.
    surveyFinished_ = false;
    solver_.Add(record, line);
}

void OutputPipeline::FinishSurvey()
{
    solver_.Finish();
    surveyFinished_ = true;
    // Open traverses are asked for after the solver has finished, and noted only when coordinates
    // are shown.
    if (outputs_.showCoordinates && outputs_.say)
        for (const std::string& note : solver_.OpenTraverses()) outputs_.say("note: " + note);
}

// Called from every place that may write first, and works only the first time. The metadata is
// read at that moment, so it has to be complete before the first point or station arrives; a null
// pointer counts as empty metadata.
void OutputPipeline::SendHeader()
{
    if (headerSent_) return;
    headerSent_ = true;
    static const DownloadMetadata kNone;
    const DownloadMetadata& metadata = outputs_.metadata != nullptr ? *outputs_.metadata : kNone;
    for (RecordWriter* writer : outputs_.writers) writer->Header(metadata);
    if (outputs_.plan != nullptr)
        for (const auto& [key, value] : metadata)
            outputs_.plan->AddMetadata({Latin1AsUtf8(key), Latin1AsUtf8(value)});
}

void OutputPipeline::VisitSurveyedPoints(const JobPointSink& take)
{
    if (points_) points_->Visit(take);
}

// Replays the held survey in its original order. A station's `end` is the number of records held
// when it was solved, so a station with end 3 is written after records 0 to 2 and before record 3.
// Both adjustment and fit may be null.
void OutputPipeline::WriteHeld(const JobAdjustment* adjustment, const JobFit* fit)
{
    // Kept beyond this call because WritePoints moves the point list by the same fit; the JobFit
    // must therefore live until Finish has run.
    fit_ = fit;
    SendHeader();
    heldRecords_.Rewind();
    ImpPolData record{};
    std::string code;
    PointCoordinates surveyed;
    std::size_t planStation = 0;  // where the next station is looked for in the plan
    std::size_t next = 0;         // the next held station
    // Runs one step past the last record, so that stations ending there are written too; the break
    // below stops that step from reading a record.
    for (std::size_t i = 0; i <= heldRecords_.Size(); ++i) {
        for (; next < heldStations_.size() && heldStations_[next].end == i; ++next) {
            const StationSolution& solution = heldStations_[next].solution;
            // The station's first record is its end less its own points: end 7 with 3 points gives
            // 4, for records 4 to 6. The min keeps the unsigned subtraction from wrapping below
            // zero.
            WriteHeldStation(solution, i - std::min(i, solution.points), adjustment, planStation);
        }
        if (i == heldRecords_.Size()) break;
        std::uint64_t line = 0;
        heldRecords_.Next(record, code, surveyed, line);
        WriteHeldRecord(i, record, code, surveyed, line, adjustment);
    }
    heldRecords_.Clear();
    heldStations_.clear();
}

void OutputPipeline::WriteHeldStation(const StationSolution& solution, std::size_t first,
                                      const JobAdjustment* adjustment, std::size_t& planStation)
{
    // The adjustment finds the station by its first record's index, not by name, as one name may
    // be set up several times. Without an adjustment the surveyed mark stands, marked as having no
    // precision.
    const AdjustedOutput station =
        adjustment != nullptr ? adjustment->StationOf(first) : AdjustedOutput{solution.mark, {}, false};
    if (points_ && adjustment != nullptr) {
        const JobPointPrecision adjusted = PrecisionOfPoint(station.precision);
        // The point list takes the adjusted coordinates before the fit, because WritePoints
        // applies the fit itself; passing `placed` here would move them twice.
        points_->SetAdjusted(solution.nameBytes, station.point, station.precise ? &adjusted : nullptr);
    }
    const AdjustedOutput placed = Fitted(fit_, station);
    const PointCoordinates shown = outputs_.showCoordinates ? placed.point : PointCoordinates();
    for (RecordWriter* writer : outputs_.writers)
        writer->Station(OutputStation{solution.nameBytes, solution.codeBytes, shown});
    PlanWriter* plan = outputs_.plan;
    // With holdForFit nothing was drawn during the survey, so the station is drawn here for the
    // first time. Otherwise it is already in the plan and only its mark is replaced.
    if (plan != nullptr && outputs_.holdForFit) {
        StationSolution drawn = fit_ != nullptr ? FittedSolution(fit_->Result(), solution) : solution;
        // FittedSolution moved the surveyed mark; the adjusted one, where there is one, has to
        // take its place.
        drawn.mark = placed.point;
        DrawStation(drawn);
    } else if (plan != nullptr) {
        const PlanModel& drawn = plan->Model();
        const std::size_t setups = SetupCount(drawn);
        // The search starts after the last match, so repeated names pair up in order: with setups
        // A, B, A the second A finds the third setup. A name not found leaves the start where it
        // was, so later stations can still match.
        std::size_t k = planStation;
        while (k < setups && SetupName(drawn, k) != solution.nameBytes) ++k;
        if (k < setups) {
            plan->SetStationMark(k, station.point);
            planStation = k + 1;
        }
    }
    if (outputs_.stationReport == nullptr) return;
    const std::string fitColumns = fit_ != nullptr ? fit_->ReportColumns(solution.name) : std::string();
    const StationSolution reported =
        fit_ != nullptr ? FittedSolution(fit_->Result(), solution) : solution;
    if (adjustment == nullptr) {
        outputs_.stationReport->Write(reported, nullptr, fitColumns);
        return;
    }
    StationAdjustment adjusted;
    adjusted.mark = placed.point;
    adjusted.sdEasting = placed.precision.sdEasting;
    adjusted.sdNorthing = placed.precision.sdNorthing;
    adjusted.sdHeight = placed.precision.sdHeight;
    // A setup that is absent or unsolved leaves the orientation fields at their defaults. The fit
    // turns the orientation, while its SD is carried over unchanged.
    if (const AdjustedSetup* setup = adjustment->SetupOf(first); setup && setup->solved) {
        adjusted.orientation = fit_ != nullptr ? FittedOrientation(fit_->Result(), setup->orientation)
                                               : setup->orientation;
        adjusted.sdOrientation = setup->sdOrientation;
    }
    outputs_.stationReport->Write(reported, &adjusted, fitColumns);
}

void OutputPipeline::WriteHeldRecord(std::size_t index, const ImpPolData& record,
                                     const std::string& code, const PointCoordinates& surveyed,
                                     std::uint64_t line, const JobAdjustment* adjustment)
{
    const AdjustedOutput point =
        adjustment != nullptr ? adjustment->PointOf(index) : AdjustedOutput{surveyed, {}, false};
    if (points_ && adjustment != nullptr) {
        const JobPointPrecision adjusted = PrecisionOfPoint(point.precision);
        // Given before the fit, as for stations, since WritePoints applies it later.
        points_->SetAdjusted(FieldBytes(record.PtName), point.point,
                             point.precise ? &adjusted : nullptr);
    }
    const AdjustedOutput placed = Fitted(fit_, point);
    const PointCoordinates shown = outputs_.showCoordinates ? placed.point : PointCoordinates();
    // Points into the local `placed`, so it is valid only during the Write calls below.
    const PointPrecision* precision = placed.precise ? &placed.precision : nullptr;
    const std::string_view source = SourceOfLine(line);
    for (RecordWriter* writer : outputs_.writers)
        writer->Write(OutputRecord{record, code, shown, precision, source});
    if (outputs_.plan == nullptr) return;
    // The plan gets the true position even when the writers are shown none. Without holdForFit,
    // Point already gave the plan this record, at the same index as in the held records, so only
    // its coordinates are replaced.
    if (outputs_.holdForFit)
        outputs_.plan->Write(OutputRecord{record, code, placed.point, nullptr, source});
    else
        outputs_.plan->SetPointCoordinates(index, point.point);
}

// Sends the header even when no record came, and writes the point list before the writers and the
// plan are finished, as it still goes through them.
void OutputPipeline::Finish()
{
    if (!surveyFinished_) FinishSurvey();
    SendHeader();
    if (points_) WritePoints();
    for (RecordWriter* writer : outputs_.writers) writer->Finish();
    if (outputs_.plan != nullptr) outputs_.plan->Finish();
    if (outputs_.stationReport != nullptr) outputs_.stationReport->Finish();
}

void OutputPipeline::WritePoints()
{
    PlanWriter* plan = outputs_.plan;
    if (plan != nullptr) plan->BeginPoints();
    for (RecordWriter* writer : outputs_.writers) writer->BeginPoints();
    DifferingCodes differing;
    JobPoint fitted;    // in the fitted system: each point in turn
    JobPoint unplaced;  // the same without coordinates
    // Passes one point on, moved by the fit if there is one. The changes are made on copies, so
    // the point list keeps its own coordinates.
    const auto write = [&](const JobPoint& surveyed) {
        const JobPoint* point = &surveyed;
        if (fit_ != nullptr) {
            fitted = surveyed;
            MoveToFit(fit_->Result(), fitted);
            point = &fitted;
        }
        if (plan != nullptr) plan->AddPoint(*point);
        if (!outputs_.showCoordinates) {
            // The plan's local grid is the plan's alone: the writers show
            // no coordinates that were not given, as for the records.
            unplaced = *point;
            unplaced.point = PointCoordinates();
            point = &unplaced;
        }
        for (RecordWriter* writer : outputs_.writers) writer->AddPoint(*point);
        differing.Count(*point);
    };
    if (outputs_.pointListForPlan && plan != nullptr) {
        // The plan lists the first kKeptRecords; of the later points only
        // those under differing codes come, for the note.
        std::size_t listed = 0;
        const std::size_t all = points_->VisitFirst(kKeptRecords, [&](const JobPoint& point) {
            if (listed < kKeptRecords) {
                ++listed;
                write(point);
            } else {
                differing.Count(point);
            }
        });
        // The rest is passed as a number only: with 12 points in all and 10 listed, the plan is
        // told of 2 more.
        plan->CountPoints(all - listed);
    } else {
        points_->Visit(write);
    }
    if (plan != nullptr) plan->EndPoints();
    for (RecordWriter* writer : outputs_.writers) writer->EndPoints();
    // The note waits until every point has passed, since its count and names are gathered along
    // the way.
    if (outputs_.say && outputs_.showCoordinates) {
        const std::string note = differing.Note();
        if (!note.empty()) outputs_.say(note);
    }
}

std::string_view OutputPipeline::SourceOfLine(std::uint64_t line) const
{
    return outputs_.source ? outputs_.source(line) : std::string_view();
}

void OutputPipeline::Point(const ImpPolData& record, const PointCoordinates& point)
{
    SendHeader();
    const std::string code = std::move(codes_.front());
    codes_.pop_front();
    std::uint64_t line = 0;
    // Line numbers are queued only when there is a source to look them up in; otherwise the line
    // stays 0 and the source text empty.
    if (!lines_.empty()) {
        line = lines_.front();
        lines_.pop_front();
    }
    const std::string_view source = SourceOfLine(line);
    if (points_) {
        points_->AddStation(FieldBytes(record.StaName), FieldBytes(record.StaCode));
        // `setups_` counts the stations finished so far, and a station arrives after its points.
        // The first station's points thus carry 0 and the second's carry 1, which tells apart
        // sightings from different setups.
        points_->AddObservation(PointObservation{FieldBytes(record.PtName), code, point, setups_,
                                                 SightingOf(record).faceTwo,
                                                 DirectionOnly(record)});
    }
    if (Holds()) {
        heldRecords_.Append(record, code, point, line);
    } else {
        const PointCoordinates shown = outputs_.showCoordinates ? point : PointCoordinates();
        for (RecordWriter* writer : outputs_.writers)
            writer->Write(OutputRecord{record, code, shown, nullptr, source});
    }
    // The plan gets the coordinates even when the writers must not show them. With holdForFit it
    // waits for WriteHeldRecord.
    if (outputs_.plan != nullptr && !outputs_.holdForFit)
        outputs_.plan->Write(OutputRecord{record, code, point, nullptr, source});
}

void OutputPipeline::Station(const StationSolution& station)
{
    SendHeader();
    if (points_) {
        points_->AddStation(station.nameBytes, station.codeBytes);
        points_->SetStationMark(station.nameBytes, station.mark);
    }
    // Raised only now, after this station's points have taken the old number.
    ++setups_;
    if (Holds()) {
        // The record count marks the station's place: WriteHeld writes it just before the record
        // with this index.
        heldStations_.push_back(HeldStation{heldRecords_.Size(), station});
    } else {
        const PointCoordinates shown = outputs_.showCoordinates ? station.mark : PointCoordinates();
        for (RecordWriter* writer : outputs_.writers)
            writer->Station(OutputStation{station.nameBytes, station.codeBytes, shown});
    }
    if (outputs_.plan != nullptr && !outputs_.holdForFit) DrawStation(station);
    // A held station is reported by WriteHeldStation instead, so each gets one row.
    if (outputs_.stationReport != nullptr && !Holds()) outputs_.stationReport->Write(station);
    if (outputs_.check)
        for (const SurveyCheck& check : station.checks) outputs_.check(check);

    // Without coordinates the survey runs for the plan alone (on a local
    // grid): its warnings and summaries matter there too.
    if (!(outputs_.showCoordinates || outputs_.plan != nullptr) || !outputs_.say) return;
    // A station left unsolved is a finding on its first point block, as
    // the survey's checks are.
    for (const std::string& warning : station.warnings) {
        if (outputs_.check)
            outputs_.check(SurveyCheck{station.line, CheckKind::StationNotSolved, warning});
        else
            outputs_.say("warning: " + warning);
    }
    for (const std::string& line : StationSummary(station)) outputs_.say(line);
}

// Adds the station to the plan first, then attaches its survey, backsights, closures and checks by
// name. Called from Station, or from WriteHeldStation when the plan waits for the fit.
void OutputPipeline::DrawStation(const StationSolution& station)
{
    if (PlanWriter* plan = outputs_.plan) {
        plan->Station(OutputStation{station.nameBytes, station.codeBytes, station.mark});
        PlanStationSurvey survey;
        // The orientation counts as known only if the station was oriented and the value is
        // finite.
        survey.orientation = station.oriented ? Known(station.orientation) : KnownValue{};
        survey.orientationSd = Known(station.orientationSd);
        survey.backsightCount = static_cast<int>(station.backsights.size());
        survey.maxResidualMm = Known(station.maxResidualMm);
        survey.source = StationSourceName(station.source);
        plan->SetStationSurvey(station.nameBytes, std::move(survey));
        for (const Backsight& backsight : station.backsights)
            plan->MarkBacksight(station.nameBytes, backsight.nameBytes);
        // Figures are turned from metres to whole millimetres for the text: 0.0124 m reads "12
        // mm".
        for (const Misclosure& m : station.misclosures)
            plan->AddClosure(
                {m.nameBytes, "misclosure " + Formatted("%.0f", m.linear * kMmPerMetre) +
                                  " mm, " + RatioText(m.ratio) + " (from " + station.name +
                                  "), limit " + Formatted("%.0f", m.limit * kMmPerMetre) +
                                  " mm: " + (m.WithinLimit() ? "pass" : "fail")});
        // A value that is not finite means there is no angular misclosure to show. The sign is
        // always printed: 0.0023 gon reads "+2.3 mgon".
        if (std::isfinite(station.angularMisclosure))
            plan->AddClosure(
                {station.nameBytes, "angular misclosure " +
                                        Formatted("%+.1f", station.angularMisclosure * kMgonPerGon) +
                                        " mgon, limit " +
                                        Formatted("%.1f", station.angularLimit * kMgonPerGon) +
                                        " mgon: " + (station.AngularWithinLimit() ? "pass" : "fail")});
        // A summary that does not apply to the station comes back empty and adds no check.
        for (const std::string& line : {ReciprocalSummary(station), CompassSummary(station),
                                        FreeStationFitSummary(station)})
            if (!line.empty()) plan->AddCheck(station.name + ": " + line);
    }
}

}  // namespace r326
