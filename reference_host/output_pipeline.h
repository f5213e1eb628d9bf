#pragma once
// The way of each record from the host's grid to the outputs: through the
// survey (coordinates, orientation, traverse) and on to every writer, with
// the code in effect for its point; and of each station to the writers, the
// station report, the plan and the surveyor's summary on stderr.
//
// With --adjust the writers and the station report show the adjusted
// coordinates, which exist only once the whole job is in: the pipeline then
// holds what it would have written (the records and their codes in a
// temporary file, HeldRecords; per station its name, code and survey
// solution) and writes it,
// in the same order, from WriteHeld after the adjustment. The plan still
// takes every record as it comes; WriteHeld moves its stations and the
// points it keeps to their adjusted coordinates (a large job's marks stay
// where the survey put them).
//
// With --fit-to the coordinates of every output are those of the fit,
// which also exists only once the whole job is in: the pipeline holds the
// same (each record with the survey's coordinates of its point), and the
// plan too takes its records and stations from WriteHeld.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/imp_pol_data.h"
#include "plan/plan_writer.h"
#include "reference_host/held_records.h"
#include "reference_host/job_adjustment.h"
#include "reference_host/job_fit.h"
#include "reference_host/record_sink.h"
#include "survey/job_points.h"
#include "survey/station_report.h"
#include "survey/traverse_solver.h"
#include "writers/record_writer.h"

namespace r326 {

// Prints one line for people on stderr (the host adds its prefix).
using NoteSink = std::function<void(const std::string&)>;
// Takes one of the survey's checks that warned, about the point block on
// `line` of the download.
using CheckSink = std::function<void(const SurveyCheck&)>;
// The name of the download that the job line `line` is in (see
// job_downloads.h), for the record outputs' Source; the text lives as long
// as the pipeline.
using SourceOf = std::function<std::string_view(std::uint64_t line)>;

struct PipelineOutputs {
    // Get every record; its coordinates only when `showCoordinates`.
    std::vector<RecordWriter*> writers;
    // Gets every record with the survey's coordinates, local ones included,
    // and each station's orientation and backsights; nullptr for none.
    PlanWriter* plan = nullptr;
    // The download's header lines, complete once the first record arrives
    // (they precede every block): handed to the writers and the plan then.
    // nullptr for none.
    const DownloadMetadata* metadata = nullptr;
    // A row per station; nullptr for none.
    StationReportWriter* stationReport = nullptr;
    // Coordinates were given (stations or control points): the writers
    // show them, and each station's summary and warnings go to `say`.
    bool showCoordinates = false;
    NoteSink say;
    // Gets every check that warned, as its station ends; none: dropped.
    CheckSink check;
    // --adjust: the writers and the station report get the records and
    // stations from WriteHeld, with the adjusted coordinates.
    bool holdForAdjustment = false;
    // --fit-to: the writers, the station report and the plan get the
    // records and stations from WriteHeld, in the fitted system.
    bool holdForFit = false;
    // Some output is a list of points: the pipeline gathers the job's
    // points (JobPoints) and hands them to the writers one by one at Finish.
    bool pointList = false;
    // With pointList, the plan its only reader (no writer lists points,
    // no fit): the pipeline sorts back into their order only the points
    // the plan lists (JobPoints::VisitFirst) and counts the others.
    bool pointListForPlan = false;
    // A job of several downloads: each record's download, as the writers'
    // OutputRecord::source; none: no source.
    SourceOf source;
};

class OutputPipeline final : public RecordSink, public SurveySink {
public:
    // The survey runs with `stations`, `control` and `settings`; every
    // result goes to `outputs`.
    OutputPipeline(StationTable stations, ControlTable control, const SurveySettings& settings,
                   PipelineOutputs outputs);

    // The next record the plug-in handed over, the code in effect for its
    // point (record bytes) and the download line of its point block (0 not
    // known). A Failure of a writer passes through.
    void Add(const ImpPolData& record, std::string code, std::uint64_t line) override;
    // Ends the last station: its checks come out now. Finish calls it when
    // it has not been called.
    void FinishSurvey();
    // With holdForAdjustment or holdForFit: writes what was held, in
    // download order, with the coordinates and precisions of `adjustment`
    // (adjusted, with one record per Add of it in the same order; nullptr:
    // the survey's), brought into the system of `fit` (nullptr: none; the
    // point list at Finish too). Call after FinishSurvey and before
    // Finish. A Failure of a writer passes through.
    void WriteHeld(const JobAdjustment* adjustment, const JobFit* fit = nullptr);
    // Hands `take` the job's points with the survey's coordinates (one
    // entry per name, in order of first appearance), after FinishSurvey;
    // none without pointList.
    void VisitSurveyedPoints(const JobPointSink& take);
    // Ends the last station, hands the point list to the writers (with
    // pointList), then ends every output.
    void Finish() override;

    void Point(const ImpPolData& record, const PointCoordinates& point) override;
    void Station(const StationSolution& station) override;

private:
    // Hands the header lines on, the first time only.
    void SendHeader();
    // Finish's part: the point list to the plan and the writers, in the
    // fitted system with a fit, and the note on differing codes.
    void WritePoints();
    // The plan's part of a station: its mark, survey, backsights and
    // misclosures.
    void DrawStation(const StationSolution& station);
    bool Holds() const { return outputs_.holdForAdjustment || outputs_.holdForFit; }
    // WriteHeld's parts: a held station whose first record is `first`
    // (`planStation`: where the plan's next station is looked for), and
    // held record `index`.
    void WriteHeldStation(const StationSolution& solution, std::size_t first,
                          const JobAdjustment* adjustment, std::size_t& planStation);
    void WriteHeldRecord(std::size_t index, const ImpPolData& record, const std::string& code,
                         const PointCoordinates& surveyed, std::uint64_t line,
                         const JobAdjustment* adjustment);

    // A station held for WriteHeld: written after the record `end - 1`,
    // its first record `end - solution.points`.
    struct HeldStation {
        std::size_t end = 0;
        StationSolution solution;
    };

    PipelineOutputs outputs_;
    HeldRecords heldRecords_;
    std::vector<HeldStation> heldStations_;
    bool headerSent_ = false;
    std::size_t setups_ = 0;  // stations ended so far
    // The given stations and control points, for the survey and the point
    // list.
    std::shared_ptr<const FixedPoints> fixed_;
    TraverseSolver solver_;
    std::unique_ptr<JobPoints> points_;  // with pointList
    // Codes of the records the survey holds until their station ends, in
    // order: the survey hands the records on in the order they came.
    std::deque<std::string> codes_;
    std::deque<std::uint64_t> lines_;  // and their lines, with a source
    // The source of the record of job line `line`; empty without one.
    std::string_view SourceOfLine(std::uint64_t line) const;
    bool surveyFinished_ = false;
    // The fit WriteHeld brought the outputs into; the point list follows.
    const JobFit* fit_ = nullptr;
};

}  // namespace r326
