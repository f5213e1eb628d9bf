#include "plan/plan_writer.h"

#include <cerrno>
#include <cstring>

#include "plan/html_report.h"
#include "plan/plan_view.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

void WriteWhole(const PlanOutputFile& output, const std::string& text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), output.file) == text.size();
    if (written && std::fflush(output.file) == 0) return;
    const int error = errno;
    throw Failure{ErrorKind::Io, "cannot write '" + output.name + "'" +
                                    (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

}  // namespace

void PlanWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    const std::string station = std::string(FieldBytes(record.StaName));
    if (stationEnded_ || model_.stations.empty() || model_.stations.back().name != station) {
        PlanStation added;
        added.name = station;
        added.code = std::string(FieldBytes(record.StaCode));
        model_.stations.push_back(std::move(added));
        stationEnded_ = false;
    }
    PlanPoint point;
    point.station = station;
    point.name = std::string(FieldBytes(record.PtName));
    point.code = std::string(output.code);
    point.at = output.point;
    point.observation = {record.InstHeight, record.TargetHeight, record.SlopeDist,
                         record.ZenithAngle, record.HorizDist,   record.HorizAngle,
                         record.VertDist};
    model_.points.push_back(std::move(point));
}

void PlanWriter::Station(const OutputStation& station)
{
    if (stationEnded_ || model_.stations.empty() || model_.stations.back().name != station.name) {
        PlanStation added;
        added.name = std::string(station.name);
        model_.stations.push_back(std::move(added));
    }
    PlanStation& current = model_.stations.back();
    current.code = std::string(station.code);
    current.mark = station.mark;
    stationEnded_ = true;
}

PlanStation& PlanWriter::StationNamed(std::string_view name)
{
    for (auto it = model_.stations.rbegin(); it != model_.stations.rend(); ++it)
        if (it->name == name) return *it;
    PlanStation added;
    added.name = std::string(name);
    model_.stations.push_back(std::move(added));
    stationEnded_ = true;
    return model_.stations.back();
}

void PlanWriter::MarkBacksight(std::string_view station, std::string_view point)
{
    PlanStation& target = StationNamed(station);
    bool listed = false;
    for (const std::string& name : target.backsights) listed = listed || name == point;
    if (!listed) target.backsights.emplace_back(point);
    for (PlanPoint& observed : model_.points)
        if (observed.station == station && observed.name == point) observed.backsight = true;
}

void PlanWriter::Finish()
{
    if (plot_.file != nullptr) {
        std::string svg;
        WritePlanSvg(model_, PlanEmbedding::File, svg);
        WriteWhole(plot_, svg);
    }
    if (report_.file != nullptr) {
        std::string page;
        WriteHtmlReport(model_, page);
        WriteWhole(report_, page);
    }
}

}  // namespace r326
