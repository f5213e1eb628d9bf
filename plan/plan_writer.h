#pragma once
// The plan view (--plot FILE.svg) and the report page (--report FILE.html)
// as one of the host's record writers. Unlike the other writers it keeps
// every record: the plan fits its extent to all the located points, so it
// can draw nothing before the last one. It gathers the model from the
// records and stations as they arrive and writes the picture and the page
// at Finish. What the records do not carry (orientation, backsights,
// residuals, source, diagnostics, title) the host adds through Model(),
// StationNamed, MarkBacksight and AddDiagnostic, any time before Finish.

#include <cstdio>
#include <string>
#include <string_view>

#include "plan/plan_model.h"
#include "writers/record_writer.h"

namespace r326 {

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
    // naming the file when one cannot be written.
    void Finish() override;

    PlanModel& Model() { return model_; }
    // The last station of that name (record bytes); a new one, with only
    // its name, when there is none.
    PlanStation& StationNamed(std::string_view name);
    // Marks every point named `point` observed from a station named
    // `station` as a backsight, and adds `point` (once) to the backsight
    // names of the last station of that name. The station's backsightCount
    // is left to the caller.
    void MarkBacksight(std::string_view station, std::string_view point);
    // One line of the download's diagnostics, as stderr shows it (UTF-8).
    void AddDiagnostic(std::string line) { model_.diagnostics.push_back(std::move(line)); }

private:
    PlanOutputFile plot_;
    PlanOutputFile report_;
    PlanModel model_;
    bool stationEnded_ = true;  // the last station of the model has had its Station call
};

}  // namespace r326
