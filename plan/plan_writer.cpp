/*
 * Collects a PlanModel while records and stations stream in, and turns it into the picture and the
 * page in Finish. The first records and setups are kept whole, later ones only in compact stores,
 * so both kinds have to be looked up in two places. The last setup together with stationEnded_
 * decides whether a record joins it or opens a new one. The model points at the writer's own
 * stores, so it must not be used after the writer is gone.
 */
#include "plan/plan_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "plan/html_report.h"
#include "plan/plan_view.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

void WriteWhole(const PlanOutputFile& output, const std::string& text)
{
    // Cleared so that an old error is not reported as the cause of this one.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), output.file) == text.size();
    // The flush pushes buffered bytes out now, so a full disk shows up here and not at the
    // caller's close, where the output's name is no longer at hand.
    if (written && std::fflush(output.file) == 0) return;
    const int error = errno;
    throw Failure{ErrorKind::Io, "cannot write '" + output.name + "'" +
                                    (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

// A station name as a setup past the kept ones holds it: its first 16 bytes.
std::string_view StoredName(std::string_view name)
{
    return name.substr(0, sizeof PlanSetup::name);
}

// The key of a kept record in keptByName_.
std::string NameKey(std::string_view station, std::string_view point)
{
    // The zero byte keeps pairs apart that would join to the same text: station "A1" with point
    // "2", and station "A" with point "12".
    std::string key(station);
    key += '\0';
    key.append(point);
    return key;
}

}  // namespace

std::uint32_t PlanWriter::CodeIndex(std::string_view code)
{
    // Spares the map lookup, and the string it needs, while records repeat the newest code.
    // Indices stay valid because codes_ only grows.
    if (!codes_.empty() && codes_.back() == code) return static_cast<std::uint32_t>(codes_.size() - 1);
    const auto found = codeIndex_.find(std::string(code));
    if (found != codeIndex_.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(codes_.size());
    codes_.emplace_back(code);
    codeIndex_.emplace(std::string(code), index);
    return index;
}

void PlanWriter::AddSetup(std::string_view name, std::string_view code)
{
    // Kept stations fill up first and are never removed, so once a setup goes to the store all
    // later ones do too. That makes setup order the kept ones followed by the store.
    if (model_.stations.size() < kKeptStations) {
        PlanStation added;
        added.name = std::string(name);
        added.code = std::string(code);
        model_.stations.push_back(std::move(added));
        return;
    }
    PlanSetup added;
    // Longer names are cut to the field's size; the code is not stored at all for such a setup.
    std::memcpy(added.name, name.data(), std::min(name.size(), sizeof added.name));
    setups_.Add(added);
    model_.setups = &setups_;
}

bool PlanWriter::LastNamed(std::string_view name) const
{
    // If the store holds anything, the last setup is there, and the name is cut the same way
    // before comparing.
    if (setups_.Count() > 0) return setups_.At(setups_.Count() - 1).Name() == StoredName(name);
    return !model_.stations.empty() && model_.stations.back().name == name;
}

void PlanWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    const std::string station = std::string(FieldBytes(record.StaName));
    // Records A, A, then Station for A, then another record of A give two setups of A, since the
    // Station call ended the first.
    if (stationEnded_ || !LastNamed(station)) {
        AddSetup(station, FieldBytes(record.StaCode));
        stationEnded_ = false;
    }
    ++records_;
    // records_ already includes this record, so it is the 1-based number of the download's first
    // one: after three records of one source, the next source starts at 4. A record without a
    // source counts towards the latest download, if there is one.
    if (!output.source.empty() &&
        (model_.downloads.empty() || model_.downloads.back().name != output.source))
        model_.downloads.push_back(PlanDownload{std::string(output.source), records_, 0});
    if (!model_.downloads.empty()) ++model_.downloads.back().records;
    const PointCoordinates& at = output.point;
    // A NaN or infinite coordinate would spoil the extent that the whole plan is fitted to, so it
    // counts as unlocated.
    if (at.known && std::isfinite(at.easting) && std::isfinite(at.northing)) {
        PlanMark mark;
        mark.easting = at.easting;
        mark.northing = at.northing;
        mark.code = CodeIndex(output.code);
        // The last setup is the record's own, and at least one exists, because of the AddSetup
        // check above.
        mark.station = static_cast<std::uint32_t>(SetupCount(model_) - 1);
        const std::string_view name = FieldBytes(record.PtName);
        std::memcpy(mark.name, name.data(), std::min(name.size(), sizeof mark.name));
        marks_.Add(mark);
        extent_.Include(at.easting, at.northing);
    } else {
        ++unlocated_;
    }
    // Comes after the mark is stored: record 10,001 still appears in the plan as a mark but has no
    // whole copy.
    if (model_.points.size() >= kKeptRecords) return;
    PlanPoint point;
    point.station = station;
    point.name = std::string(FieldBytes(record.PtName));
    point.code = std::string(output.code);
    point.at = output.point;
    point.observation = {record.InstHeight, record.TargetHeight, record.SlopeDist,
                         record.ZenithAngle, record.HorizDist,   record.HorizAngle,
                         record.VertDist};
    // Taken before the push_back, so the size is the index the new point is about to get.
    keptByName_[NameKey(point.station, point.name)].push_back(model_.points.size());
    model_.points.push_back(std::move(point));
}

void PlanWriter::Station(const OutputStation& station)
{
    // The code can stay empty here, because a kept station gets it below and a stored one has
    // none.
    if (stationEnded_ || !LastNamed(station.name))
        AddSetup(station.name, std::string_view());
    if (setups_.Count() > 0) {
        setups_.SetMark(setups_.Count() - 1, station.mark);
    } else {
        PlanStation& current = model_.stations.back();
        current.code = std::string(station.code);
        current.mark = station.mark;
    }
    stationEnded_ = true;
}

PlanStation* PlanWriter::StationNamed(std::string_view name)
{
    // Searches backwards, stored setups before kept ones, to find the latest of that name. The
    // cost grows with the number of setups. A returned pointer goes into model_.stations and can
    // dangle after the next AddSetup.
    for (std::size_t i = setups_.Count(); i-- > 0;)
        if (setups_.At(i).Name() == StoredName(name)) return nullptr;
    for (auto it = model_.stations.rbegin(); it != model_.stations.rend(); ++it)
        if (it->name == name) return &*it;
    AddSetup(name, std::string_view());
    // Ended at once, so a following record of the same name opens its own setup.
    stationEnded_ = true;
    return setups_.Count() > 0 ? nullptr : &model_.stations.back();
}

void PlanWriter::SetStationSurvey(std::string_view name, PlanStationSurvey survey)
{
    if (PlanStation* station = StationNamed(name)) station->survey = std::move(survey);
}

void PlanWriter::SetStationMark(std::size_t index, const PointCoordinates& mark)
{
    if (index < model_.stations.size())
        model_.stations[index].mark = mark;
    else if (index - model_.stations.size() < setups_.Count())
        setups_.SetMark(index - model_.stations.size(), mark);
}

void PlanWriter::SetPointCoordinates(std::size_t index, const PointCoordinates& at)
{
    if (index < model_.points.size()) model_.points[index].at = at;
}

void PlanWriter::MarkBacksight(std::string_view station, std::string_view point)
{
    if (PlanStation* target = StationNamed(station)) {
        bool listed = false;
        for (const std::string& name : target->backsights) listed = listed || name == point;
        if (!listed) target->backsights.emplace_back(point);
    }
    // Filled for every station name, including setups past the kept ones, which have no backsight
    // list of their own.
    std::vector<std::string>& drawn = model_.markBacksights[std::string(station)];
    if (std::find(drawn.begin(), drawn.end(), point) == drawn.end()) drawn.emplace_back(point);
    const auto kept = keptByName_.find(NameKey(station, point));
    if (kept == keptByName_.end()) return;
    // Reaches the records of all setups sharing the station's name, but only those already written
    // when this is called.
    for (const std::size_t index : kept->second) model_.points[index].backsight = true;
}

void PlanWriter::AddCheck(std::string line)
{
    ++checks_;
    if (model_.checks.size() < kKeptRecords) model_.checks.push_back(std::move(line));
}

void PlanWriter::BeginPoints()
{
    // Set even if no point follows, so an empty list differs from no list. The resets let a second
    // list replace the first.
    model_.pointsListed = true;
    model_.pointCount = 0;
    model_.pointList.clear();
}

void PlanWriter::AddPoint(const JobPoint& p)
{
    ++model_.pointCount;
    if (model_.pointList.size() < kKeptRecords)
        model_.pointList.push_back({p.name, p.code, p.point, p.determinations, p.spreadMm});
}

void PlanWriter::Finish()
{
    // Set only when checks were dropped; otherwise the list itself is complete.
    if (checks_ > model_.checks.size()) model_.checkCount = checks_;
    // This is the switch to a large job: at exactly 10,000 records marks stays unset and the
    // points are drawn from their whole copies. The marks refer to their codes by index, so
    // markCodes must be handed over in codes_ order.
    if (records_ > model_.points.size()) {
        model_.marks = &marks_;
        model_.recordCount = records_;
        model_.unlocatedCount = unlocated_;
        model_.markCodes = codes_;
        model_.markExtent = extent_;
    }
    // The picture goes first, so a failure to write it throws before the report is begun.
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
