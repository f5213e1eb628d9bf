// The whole run of the reference host: loads the plug-in by its exported
// name, imports one Pentax R-326N download into a record grid that writes
// each record as it arrives, with point coordinates when station
// coordinates are given, and reports on the download.

#include "reference_host/run.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plan/plan_writer.h"
#include "reading/download_diagnostics.h"
#include "reading/download_file.h"
#include "reading/line_end_buffer.h"
#include "reading/observed_download.h"
#include "reference_host/exit_status.h"
#include "reference_host/grid_scale_option.h"
#include "reference_host/adjustment_messages.h"
#include "reference_host/adjustment_plan.h"
#include "reference_host/job_adjustment.h"
#include "reference_host/job_fit.h"
#include "reference_host/output_paths.h"
#include "reference_host/output_pipeline.h"
#include "reference_host/pipelined_sink.h"
#include "reference_host/plugin_loader.h"
#include "reference_host/progress_line.h"
#include "reference_host/run_outputs.h"
#include "reference_host/run_report.h"
#include "reference_host/run_settings.h"
#include "reference_host/standard_streams.h"
#include "reference_host/station_option.h"
#include "reference_host/survey_checks.h"
#include "reference_host/writing_grid.h"
#include "survey/code_list.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"
#include "text/did_you_mean.h"
#include "text/text_encoding.h"
#include "writers/residuals_writer.h"

namespace r326 {

namespace {

// The value handed to SetHCurCdp: the reference host has one coordinate
// database, number 1.
constexpr std::uint32_t kReferenceHostCdp = 1;

// The GeoPackage metadata item that says what an adjustment's
// coordinates are tied to.
constexpr const char* kDatumMetadataKey = "ADJUSTMENT_DATUM";

// The stations and control points the command line names, and where they
// disagree.
struct KnownCoordinates {
    StationTable stations;
    ControlTable control;
    std::vector<ControlConflict> conflicts;
};

KnownCoordinates LoadCoordinates(const Options& options)
{
    KnownCoordinates known;
    for (const std::string& option : options.stationOptions)
        ParseStationOption(option, known.stations);
    for (const std::string& path : options.stationFiles) LoadStationFile(path, known.stations);
    ControlRows rows;
    LoadControlFiles(options.controlFiles, known.control, rows, known.conflicts);
    for (ControlConflict& conflict : StationControlConflicts(known.stations, known.control, rows))
        known.conflicts.push_back(std::move(conflict));
    return known;
}

// What a run has in hand from the outputs' opening to its reports.
struct Job {
    const Options& options;
    MessageSink& messages;
    RunSummary& summary;
    const DownloadFile& download;
    Outputs outputs;
    // The survey's checks arrive on the thread that runs the survey (as do
    // the plan's records); they join the download's findings once it has
    // ended.
    SurveyChecks checks;
    std::unique_ptr<JobAdjustment> adjustment;  // with --adjust
    KnownCoordinates datum;                     // the adjustment's, with --adjust
    ProgressLine* progress = nullptr;           // told of each record; `messages` goes through it
    CodeList codes;                             // with --codes: the office's code list
    std::unique_ptr<JobFit> fit;                // with --fit-to
};

// Runs `step`; a Failure it throws names the GIS output rather than its
// temporary.
template <class Step>
void InTargetTerms(const Outputs& outputs, Step step)
{
    try {
        step();
    } catch (Failure& failure) {
        failure.message = outputs.InTargetTerms(failure.message);
        throw;
    }
}

// Where the survey's results go: the writers, the plan, the station
// report, the survey's notes to the messages, its checks to `job.checks`
// and the plan's list of them.
PipelineOutputs RoutesOf(Job& job)
{
    PipelineOutputs routes;
    if (job.outputs.writer) routes.writers = {job.outputs.writer.get()};
    routes.metadata = &job.summary.findings.Metadata();
    routes.plan = job.outputs.plan.get();
    routes.stationReport = job.outputs.stationReport.get();
    routes.showCoordinates = job.options.LocatesPoints();
    MessageSink& messages = job.messages;
    routes.say = [&messages](const std::string& line) { messages.Say(MessageKind::Note, line); };
    // --adjust: the records reach the writers after the adjustment, with
    // its coordinates.
    routes.holdForAdjustment = job.options.adjust;
    // --fit-to: all of them after the fit, which takes the survey's
    // coordinates from the point list.
    routes.holdForFit = job.fit != nullptr;
    routes.pointList = job.options.WritesPointList() || job.options.DrawsPlan() || job.fit;
    SurveyChecks& checks = job.checks;
    PlanWriter* plan = job.outputs.plan.get();
    const std::string label = job.options.DownloadLabel();
    routes.check = [&checks, plan, label](const SurveyCheck& check) {
        checks.Take(check);
        if (plan != nullptr)
            plan->AddCheck(label + ":" + std::to_string(check.line) + ": warning: " + check.text);
    };
    return routes;
}

// Imports the download through the plug-in into `grid`. The plug-in reads
// a real std::ifstream whose buffer runs the host's own grammar one pass
// ahead (for the diagnostics and the codes) over the line-end buffer over
// the file. Returns whether a bounded import stopped at its limit with more
// of the download left unread.
bool Import(const Job& job, const LoadedPlugin& plugin, LineEndBuffer& input, WritingGrid& grid)
{
    const Options& options = job.options;
    ObservedDownloadBuf observed(input, job.summary.findings, options.bounded, options.limit);
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&observed);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    if (input.ReadError() != 0) throw job.download.ReadFailure(input.ReadError());
    // The plug-in stops reading at the end, at a failure or at the limit:
    // with bytes still to come it was the limit.
    const bool more = options.bounded && stream.good() &&
                      observed.sgetc() != std::char_traits<char>::eof();
    if (input.ReadError() != 0) throw job.download.ReadFailure(input.ReadError());
    return more;
}

// "point 'P': code 'KREB' is not in the code list 'codes.csv' (did you
// mean 'KERB'?)"
std::string CodeNotInListText(const Job& job, const ImpPolData& record, const std::string& code)
{
    std::vector<std::string> known;
    for (const auto& entry : job.codes) known.push_back(entry.first);
    const std::string nearest = NearestName(code, known);
    return "point '" + PointName(record) + "': code '" + code + "' is not in the code list '" +
           job.options.codeListPath + "'" + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)");
}

// The code in effect for each record and the line of its point block, in
// step with the plug-in; with a code list, a code it does not have is a
// finding about that block.
CodeSource CodesOf(const Job& job, DownloadDiagnostics& diagnostics)
{
    return [&job, &diagnostics](const ImpPolData& record) {
        RecordOrigin origin;
        if (!diagnostics.PopCode(origin.code, origin.line))
            throw Failure{ErrorKind::Internal,
                          "the plug-in handed over a record that the host's reading of the "
                          "download does not have"};
        // The list is UTF-8 text, the download's codes Latin-1 bytes.
        if (!job.options.codeListPath.empty()) {
            const std::string code = Latin1AsUtf8(origin.code);
            if (job.codes.count(code) == 0)
                diagnostics.Add(DiagnosticKind::CodeNotInList, origin.line,
                                CodeNotInListText(job, record, code));
        }
        return origin;
    };
}

// --fit-to: the job's coordinates (the adjusted ones with --adjust) fitted
// onto the file's points, for the plan and the report too.
void FitJob(Job& job, OutputPipeline& pipeline)
{
    if (job.adjustment)
        job.fit->Fit(CoordinatesOf(job.adjustment->Result()));
    else
        job.fit->Fit(CoordinatesOf(pipeline.SurveyedPoints()));
    if (!job.outputs.plan) return;
    job.outputs.plan->SetFit(job.fit->ForPlan());
    for (const std::string& line : job.fit->WarningLines()) job.outputs.plan->AddCheck(line);
}

// After the import: the survey's last station, the findings in the report
// and among the download's, the adjustment and what was held for it, the
// residuals; then every output closed and put in place.
void FinishOutputs(Job& job, OutputPipeline& pipeline)
{
    Outputs& outputs = job.outputs;
    pipeline.FinishSurvey();
    // The report's diagnostics are the download's own findings; the
    // survey's checks have their section (the plan model's checks).
    if (outputs.plan)
        for (const std::string& line : FindingLines(job.options.DownloadLabel(), job.summary.findings))
            outputs.plan->AddDiagnostic(line);
    job.checks.HandTo(job.summary.findings);
    const bool adjusts = job.adjustment && job.summary.records > 0;
    const bool fits = job.fit && job.summary.records > 0;
    if (adjusts) job.adjustment->Adjust(job.datum.stations, job.datum.control);
    if (fits) FitJob(job, pipeline);
    if (adjusts || fits)
        pipeline.WriteHeld(adjusts ? job.adjustment.get() : nullptr, fits ? job.fit.get() : nullptr);
    if (adjusts) {
        if (outputs.writer)
            outputs.writer->JobMetadata(kDatumMetadataKey,
                                        DatumDescription(job.adjustment->Result().datum));
        if (outputs.plan) {
            PlanAdjustment plan = AdjustmentForPlan(*job.adjustment, job.options.DownloadLabel());
            if (fits) FitAdjustedPoints(job.fit->Result(), plan.points);
            outputs.plan->SetAdjustment(std::move(plan));
        }
    }
    pipeline.Finish();
    if (adjusts && outputs.residualsFile)
        WriteResiduals(outputs.residualsFile->Stream(), outputs.residualsFile->Path(),
                       job.adjustment->Observations(), job.adjustment->Result());
    outputs.Close();
    outputs.Keep();
}

// Imports the download into every output of `job`, the survey running
// with `known` coordinates and `settings`.
void ImportAndWrite(Job& job, const LoadedPlugin& plugin, KnownCoordinates known,
                    const RunSettings& settings)
{
    const Options& options = job.options;
    RecordObserver observe;
    if (job.adjustment) {
        JobAdjustment& adjustment = *job.adjustment;
        ProgressLine* progress = job.progress;
        observe = [&adjustment, progress](const ImpPolData& record, std::uint64_t line) {
            adjustment.Add(record, line);
            if (progress != nullptr) progress->Tick();
        };
    } else if (job.progress != nullptr && options.progress) {
        observe = [progress = job.progress](const ImpPolData&, std::uint64_t) { progress->Tick(); };
    }
    OutputPipeline pipeline(std::move(known.stations), std::move(known.control), settings.survey,
                            RoutesOf(job));
    LineEndBuffer input(job.download.Descriptor(),
                        options.keepLineEndings ? LineEnds::Keep : LineEnds::Repair);
    // With more than one thread the survey and the writers run on a thread
    // of their own while the plug-in reads; the outputs are the same bytes.
    // The adjustment's observations are taken on the plug-in's thread, with
    // the line of their point block.
    std::unique_ptr<PipelinedSink> pipelined =
        options.threads > 1 ? std::make_unique<PipelinedSink>(pipeline) : nullptr;
    // A writer that fails on the worker stops the import at once, also
    // while the input stalls.
    if (pipelined) input.StopWhenReadable(pipelined->FailureDescriptor());
    WritingGrid grid(options.limit, pipelined ? static_cast<RecordSink&>(*pipelined) : pipeline,
                     CodesOf(job, job.summary.findings), observe);
    InTargetTerms(job.outputs, [&] {
        job.summary.stoppedAtLimit = Import(job, plugin, input, grid);
        if (job.progress != nullptr) job.progress->Finish();
        if (pipelined) pipelined->Drain();
        job.summary.records = grid.Records();
        job.summary.stations = grid.Stations();
        FinishOutputs(job, pipeline);
    });
    ReportLineEnds(job.download, input, job.messages);
}

// The reports of a run that kept its outputs, after the line ends'.
void ReportRun(const Job& job, const std::vector<ControlConflict>& conflicts)
{
    ReportConflicts(conflicts, job.messages);
    if (job.summary.stoppedAtLimit)
        ReportStoppedAtLimit(job.download, job.options.limit, job.messages);
    ReportFindings(job.options.DownloadLabel(), job.summary.findings, job.messages);
    ReportWriterNotes(job.options, job.outputs.writer.get(), job.messages);
    if (!job.outputs.crsNote.empty()) job.messages.Say(MessageKind::Note, job.outputs.crsNote);
    if (job.adjustment && job.summary.records > 0)
        ReportAdjustment(job.options.DownloadLabel(), *job.adjustment, job.messages);
    if (job.fit && job.summary.records > 0) {
        for (const std::string& line : job.fit->WarningLines())
            job.messages.Say(MessageKind::Finding, line);
        for (const std::string& line : job.fit->SummaryLines())
            job.messages.Say(MessageKind::Note, line);
    }
}

// The run up to its last messages; throws Failure.
void RunJob(const Options& options, MessageSink& messages, RunSummary& summary)
{
    CheckOutputPaths(options);
    KnownCoordinates known = LoadCoordinates(options);
    CodeList codes = options.codeListPath.empty() ? CodeList() : LoadCodeList(options.codeListPath);
    std::unique_ptr<JobFit> fit =
        options.fitToPath.empty()
            ? nullptr
            : std::make_unique<JobFit>(options.fitToPath, options.fitKind, options.tolerances.repeatMm);
    const std::vector<ControlConflict> conflicts = std::move(known.conflicts);
    summary.conflicts = conflicts.size();
    CheckGisOptions(options);
    const GridScale gridScale = GridScaleOf(options);
    const LoadedPlugin plugin = LoadPlugin(options.pluginPath.empty()
                                               ? DefaultPluginPath()
                                               : PluginPathOf(options.pluginPath));
    const DownloadFile download(options.file);
    summary.download = download.Name();
    // A job without coordinates given is surveyed on the plan's local grid,
    // for the plan alone or to be fitted.
    const bool localGrid =
        (options.DrawsPlan() || !options.fitToPath.empty()) && !options.GivesCoordinates();
    ProgressLine progress(messages, download.Descriptor(), options.progress);
    Job job{options, progress, summary, download, {}, {}, nullptr, {}, &progress, std::move(codes),
            std::move(fit)};
    const CodeList* codeList = options.codeListPath.empty() ? nullptr : &job.codes;
    InTargetTerms(job.outputs, [&] { OpenOutputs(options, localGrid, codeList, job.outputs); });
    const RunSettings settings = SettingsOf(options, localGrid, gridScale);
    if (options.adjust) {
        job.adjustment = std::make_unique<JobAdjustment>(settings.adjustment);
        job.datum = known;
    }
    ImportAndWrite(job, plugin, std::move(known), settings);
    ReportRun(job, conflicts);
    if (job.adjustment) summary.flagged = job.adjustment->Warnings();
    if (job.fit && summary.records > 0) summary.flagged += job.fit->Warnings();
}

}  // namespace

RunSummary Run(const Options& options, MessageSink& messages)
{
    RunSummary summary;
    try {
        RunJob(options, messages, summary);
    } catch (const Failure& failure) {
        summary.failure = failure;
    }
    return summary;
}

int RunImport(const Options& options)
{
    OpenStandardDescriptors();
    StderrMessages messages(options.quiet);
    Options run = options;
    run.progress = !options.quiet && StderrIsATerminal();
    try {
        const RunSummary summary = Run(run, messages);
        return ReportOutcome(options, summary, messages);
    } catch (const std::bad_alloc&) {
        SayOutOfMemory();
        return kExitOutOfMemory;
    }
}

}  // namespace r326
