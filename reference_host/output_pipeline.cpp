#include "reference_host/output_pipeline.h"

#include <cmath>
#include <utility>

namespace r326 {

namespace {

KnownValue Known(double value)
{
    return std::isfinite(value) ? KnownValue{true, value} : KnownValue{};
}

}  // namespace

OutputPipeline::OutputPipeline(StationTable stations, ControlTable control,
                               const SurveySettings& settings, PipelineOutputs outputs)
    : outputs_(std::move(outputs)),
      solver_(std::move(stations), std::move(control), settings, *this)
{
}

void OutputPipeline::Add(const ImpPolData& record, std::string code)
{
    codes_.push_back(std::move(code));
    if (outputs_.observe) outputs_.observe(record);
    solver_.Add(record);
}

void OutputPipeline::Finish()
{
    solver_.Finish();
    for (RecordWriter* writer : outputs_.writers) writer->Finish();
    if (outputs_.plan != nullptr) outputs_.plan->Finish();
    if (outputs_.stationReport != nullptr) outputs_.stationReport->Finish();
}

void OutputPipeline::Point(const ImpPolData& record, const PointCoordinates& point)
{
    const std::string code = std::move(codes_.front());
    codes_.pop_front();
    const PointCoordinates shown = outputs_.showCoordinates ? point : PointCoordinates();
    for (RecordWriter* writer : outputs_.writers) writer->Write(OutputRecord{record, code, shown});
    if (outputs_.plan != nullptr) outputs_.plan->Write(OutputRecord{record, code, point});
}

void OutputPipeline::Station(const StationSolution& station)
{
    const PointCoordinates shown = outputs_.showCoordinates ? station.mark : PointCoordinates();
    for (RecordWriter* writer : outputs_.writers)
        writer->Station(OutputStation{station.nameBytes, station.codeBytes, shown});

    if (PlanWriter* plan = outputs_.plan) {
        plan->Station(OutputStation{station.nameBytes, station.codeBytes, station.mark});
        PlanStation& drawn = plan->StationNamed(station.nameBytes);
        drawn.orientation = station.oriented ? Known(station.orientation) : KnownValue{};
        drawn.orientationSd = Known(station.orientationSd);
        drawn.backsightCount = static_cast<int>(station.backsights.size());
        drawn.maxResidualMm = Known(station.maxResidualMm);
        drawn.source = StationSourceName(station.source);
        for (const Backsight& backsight : station.backsights)
            plan->MarkBacksight(station.nameBytes, backsight.nameBytes);
    }
    if (outputs_.stationReport != nullptr) outputs_.stationReport->Write(station);

    if (!outputs_.showCoordinates || !outputs_.say) return;
    for (const std::string& warning : station.warnings) outputs_.say("warning: " + warning);
    for (const std::string& line : StationSummary(station)) outputs_.say(line);
}

}  // namespace r326
