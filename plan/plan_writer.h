#pragma once
// The plan view (an SVG file) and the report page (an HTML file)
// as one of the host's record writers. The plan fits its extent to all the
// located points, so it can draw nothing before the last one: the writer
// keeps the first kKeptRecords records whole (the report lists them) and
// every located point as a mark of 40 bytes in a MarkStore (in a temporary
// file beyond its buffer), so memory does not grow with the job. A job of
// more than kKeptRecords records is drawn as a large job (see plan_view.h).
// Likewise it keeps the first kKeptStations setups whole (the report lists
// them) and every later one as its name and mark in a SetupStore; names
// there are told apart by their first 16 bytes, as a record holds them.
// It gathers the model from the records and stations as they arrive and
// writes the picture and the page at Finish. What the records do not carry
// (the title, the job's metadata, the survey's findings, misclosures and
// checks, the adjustment, the diagnostics) the host adds through the named
// operations below, any time before Finish; Model() shows what is gathered
// so far, read-only.

#include <cstdio>
#include <string>
#include <string_view>

#include <unordered_map>
#include <vector>

#include "plan/html_report.h"
#include "plan/mark_store.h"
#include "plan/plan_model.h"
#include "plan/setup_store.h"
#include "writers/record_writer.h"

namespace r326 {

// Records kept whole for the plan's names and the report's list.
inline constexpr std::size_t kKeptRecords = 10000;
// Setups kept whole, for the report's list of stations.
inline constexpr std::size_t kKeptStations = kStationsListed;

// An open output and its name for messages; `file` nullptr for none.
struct PlanOutputFile {
    std::FILE* file = nullptr;
    std::string name;
};

class PlanWriter final : public RecordWriter {
public:
    // Either file may be absent. The files stay open: the caller closes them.
    PlanWriter(PlanOutputFile plot, PlanOutputFile report)
        : plot_(std::move(plot)), report_(std::move(report)) {}

    // Adds the record as a point of the current station; a record of
    // another station than the current one, or one after Station, starts a
    // new station (a station set up twice is listed twice).
    void Write(const OutputRecord& record) override;
    // Gives the current station (or, when the names differ, a new one) its
    // code and ground mark, and ends it. Throws Failure (ErrorKind::Io)
    // when the temporary file of the setups cannot be written, as Write
    // does for that of the marks.
    void Station(const OutputStation& station) override;
    // The job's points: their count, and the first kKeptRecords of them
    // for the report's coordinate list (the rest are counted only).
    void BeginPoints() override;
    void AddPoint(const JobPoint& point) override;
    // `count` more points of the job past those added: counted, not listed.
    void CountPoints(std::size_t count) { model_.pointCount += count; }
    // Writes the plan view and the report. Throws Failure (ErrorKind::Io)
    // naming the file when one cannot be written, or when the temporary
    // file of the marks cannot be read back.
    void Finish() override;

    // What is gathered so far.
    const PlanModel& Model() const { return model_; }

    // The download's file name without its folders (UTF-8), shown below
    // the job's name, or as the heading when the job has no JOB line.
    void SetTitle(std::string title) { model_.title = std::move(title); }
    // True when no coordinates were given and the first station was put
    // at 0,0 with orientation 0: the plot's title says so.
    void SetCoordinatesAssumed(bool assumed) { model_.coordinatesAssumed = assumed; }
    // The coordinate reference system's name (UTF-8); empty for none.
    void SetCrs(std::string crs) { model_.crs = std::move(crs); }
    // The date of the run as the title block shows it ("YYYY-MM-DD");
    // empty for none.
    void SetRunDate(std::string date) { model_.runDate = std::move(date); }
    // The office's code list: the plan's symbols, colours and legend follow it.
    void SetCodeList(CodeList codes)
    {
        model_.codesListed = true;
        model_.codeList = std::move(codes);
    }
    // One of the job's header lines, after those added before.
    void AddMetadata(PlanMetadataLine line) { model_.metadata.push_back(std::move(line)); }
    // What the survey found of the last station named `name` (record
    // bytes; a new one, with only its name, when there is none), in place
    // of what it had; nothing for a setup past the kept ones, which the
    // report does not list.
    void SetStationSurvey(std::string_view name, PlanStationSurvey survey);
    // Marks every point named `point` observed from a station named
    // `station` as a backsight, and adds `point` (once) to the backsight
    // names of the last station of that name (when that is kept whole) and
    // under its name to the model's markBacksights. The station's
    // backsightCount is left to SetStationSurvey. The kept records are
    // marked at once; the plan of a large job finds its backsights from
    // the stations' names.
    void MarkBacksight(std::string_view station, std::string_view point);
    // A misclosure, after those added before.
    void AddClosure(PlanClosure closure) { model_.closures.push_back(std::move(closure)); }
    // One of the survey's checks that warned, as stderr shows it (UTF-8):
    // the first kKeptRecords are kept for the report, the rest counted, so
    // a job that warns at every point does not grow the report's memory.
    void AddCheck(std::string line);
    // One line of the download's diagnostics, as stderr shows it (UTF-8).
    void AddDiagnostic(std::string line) { model_.diagnostics.push_back(std::move(line)); }
    // The job's adjustment, in place of none.
    void SetAdjustment(PlanAdjustment adjustment) { model_.adjustment = std::move(adjustment); }
    // The job's fit onto known points, in place of none.
    void SetFit(PlanFit fit) { model_.fit = std::move(fit); }
    // The adjusted ground mark of setup `index` (as SetupCount and
    // SetupName of Model() count them), or the adjusted coordinates of kept
    // point `index` of Model().points; an index past them is left alone (a
    // large job keeps only its first points).
    void SetStationMark(std::size_t index, const PointCoordinates& mark);
    void SetPointCoordinates(std::size_t index, const PointCoordinates& at);

private:
    PlanOutputFile plot_;
    PlanOutputFile report_;
    std::uint32_t CodeIndex(std::string_view code);
    // The last station of that name, nullptr when that is one of the
    // setups past the kept ones; a new one, with only its name, when there
    // is none.
    PlanStation* StationNamed(std::string_view name);
    // A new setup of that station, the last; its mark not known.
    void AddSetup(std::string_view name, std::string_view code);
    // True when there is a setup and the last is of station `name`.
    bool LastNamed(std::string_view name) const;

    PlanModel model_;
    bool stationEnded_ = true;  // the last station of the model has had its Station call
    std::size_t records_ = 0;
    std::size_t checks_ = 0;  // every check added
    std::size_t unlocated_ = 0;
    MarkStore marks_;
    SetupStore setups_;  // the setups after model_.stations
    PlanExtent extent_;  // of the marks
    std::vector<std::string> codes_;  // distinct codes of the marks, first seen first
    std::unordered_map<std::string, std::uint32_t> codeIndex_;
    // The kept records by station name and point name (joined by a zero byte).
    std::unordered_map<std::string, std::vector<std::size_t>> keptByName_;
};

}  // namespace r326
