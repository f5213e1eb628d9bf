#pragma once
// The plan view (an SVG file) and the report page (an HTML file)
// as one of the host's record writers. The plan fits its extent to all the
// located points, so it can draw nothing before the last one: the writer
// keeps the first kKeptRecords records whole (the report lists them) and
// every located point as a mark of 40 bytes in a MarkStore (in a temporary
// file beyond its buffer), so memory does not grow with the job. A job of
// more than kKeptRecords records is drawn as a large job (see plan_view.h).
// It gathers the model from the records and stations as they arrive and
// writes the picture and the page at Finish. What the records do not carry (orientation, backsights,
// residuals, source, diagnostics, title) the host adds through Model(),
// StationNamed, MarkBacksight and AddDiagnostic, any time before Finish.

#include <cstdio>
#include <string>
#include <string_view>

#include <unordered_map>
#include <vector>

#include "plan/mark_store.h"
#include "plan/plan_model.h"
#include "writers/record_writer.h"

namespace r326 {

// Records kept whole for the plan's names and the report's list.
inline constexpr std::size_t kKeptRecords = 10000;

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
    // code and ground mark, and ends it.
    void Station(const OutputStation& station) override;
    // Writes the plan view and the report. Throws Failure (ErrorKind::Io)
    // naming the file when one cannot be written, or when the temporary
    // file of the marks cannot be read back.
    void Finish() override;

    PlanModel& Model() { return model_; }
    // The last station of that name (record bytes); a new one, with only
    // its name, when there is none.
    PlanStation& StationNamed(std::string_view name);
    // Marks every point named `point` observed from a station named
    // `station` as a backsight, and adds `point` (once) to the backsight
    // names of the last station of that name. The station's backsightCount
    // is left to the caller. The kept records are marked at once; the plan
    // of a large job finds its backsights from the stations' names.
    void MarkBacksight(std::string_view station, std::string_view point);
    // One line of the download's diagnostics, as stderr shows it (UTF-8).
    void AddDiagnostic(std::string line) { model_.diagnostics.push_back(std::move(line)); }

private:
    PlanOutputFile plot_;
    PlanOutputFile report_;
    std::uint32_t CodeIndex(std::string_view code);

    PlanModel model_;
    bool stationEnded_ = true;  // the last station of the model has had its Station call
    std::size_t records_ = 0;
    std::size_t unlocated_ = 0;
    MarkStore marks_;
    PlanExtent extent_;  // of the marks
    std::vector<std::string> codes_;  // distinct codes of the marks, first seen first
    std::unordered_map<std::string, std::uint32_t> codeIndex_;
    // The kept records by station name and point name (joined by a zero byte).
    std::unordered_map<std::string, std::vector<std::size_t>> keptByName_;
};

}  // namespace r326
