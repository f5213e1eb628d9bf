// The whole run of the reference host: loads the plug-in by its exported
// name, imports the job's Pentax R-326N downloads one after another (the
// plug-in once for each, as the host application calls it) into record
// grids that write each record as it arrives, with point coordinates when
// station coordinates are given, and reports on the downloads.

#include "reference_host/run.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_writer.h"
#include "reading/download_diagnostics.h"
#include "reading/download_file.h"
#include "reading/job_downloads.h"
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
    const std::vector<std::unique_ptr<DownloadFile>>& files;  // every download, open
    JobDownloads& downloads;  // their names, and the job lines each begins at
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
    if (job.outputs.writer) routes.writers = {job.outputs.RecordsWriter()};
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
    routes.pointListForPlan = !job.options.WritesPointList() && !job.fit;
    SurveyChecks& checks = job.checks;
    PlanWriter* plan = job.outputs.plan.get();
    const JobDownloads& downloads = job.downloads;
    routes.check = [&checks, plan, &downloads](const SurveyCheck& check) {
        checks.Take(check);
        if (plan != nullptr) plan->AddCheck(downloads.Where(check.line) + ": warning: " + check.text);
    };
    if (downloads.Several())
        routes.source = [&downloads](std::uint64_t line) -> std::string_view {
            return downloads.Label(downloads.DownloadOf(line));
        };
    return routes;
}

// How one download's import ended.
struct Imported {
    bool more = false;        // a bounded import stopped at its limit with bytes left
    std::uint32_t reads = 0;  // the reads it made (what the limit counts)
};

// Imports `download` through the plug-in into `grid`, whose line limit is
// what is left of the job's. The plug-in reads a real std::ifstream whose
// buffer `observed` runs the host's own grammar ahead (for the diagnostics
// and the codes) over the line-end buffer over the file.
Imported Import(const Job& job, const LoadedPlugin& plugin, const DownloadFile& download,
                LineEndBuffer& input, ObservedDownloadBuf& observed, WritingGrid& grid)
{
    const Options& options = job.options;
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&observed);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    // The host's reading carries on on this thread, if at all: its state
    // and the input's may be read from here on.
    observed.StopHost();
    if (input.ReadError() != 0) throw download.ReadFailure(input.ReadError());
    // The plug-in's stream takes memory that ran out in the host's reading
    // as the end of the download: the run ends as out of memory instead.
    if (observed.RanOutOfMemory()) throw std::bad_alloc();
    // The plug-in stops reading at the end, at a failure or at the limit:
    // with bytes still to come it was the limit.
    Imported imported;
    imported.more = options.bounded && stream.good() &&
                    observed.sgetc() != std::char_traits<char>::eof();
    if (input.ReadError() != 0) throw download.ReadFailure(input.ReadError());
    imported.reads = observed.Reads();
    return imported;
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
CodeSource CodesOf(const Job& job, ObservedDownloadBuf& observed, DownloadDiagnostics& diagnostics)
{
    return [&job, &observed, &diagnostics](const ImpPolData& record) {
        RecordOrigin origin;
        if (!observed.PopCode(origin.code, origin.line)) {
            // Memory that ran out in the host's reading ended the plug-in's
            // stream inside a block, which the plug-in may still hand on.
            if (observed.RanOutOfMemory()) throw std::bad_alloc();
            throw Failure{ErrorKind::Internal,
                          "the plug-in handed over a record that the host's reading of the "
                          "download does not have"};
        }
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
    if (job.adjustment) {
        job.fit->Fit(CoordinatesOf(job.adjustment->Result()));
    } else {
        std::vector<JobCoordinate> common;
        pipeline.VisitSurveyedPoints(
            [&job, &common](const JobPoint& p) { job.fit->KeepIfCommon(p, common); });
        job.fit->Fit(common);
    }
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
        for (const std::string& line : FindingLines(job.downloads, job.summary.findings))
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
            outputs.RecordsWriter()->JobMetadata(kDatumMetadataKey,
                                        DatumDescription(job.adjustment->Result().datum));
        if (outputs.plan) {
            PlanAdjustment plan = AdjustmentForPlan(*job.adjustment, job.downloads);
            if (fits) FitAdjustedPoints(job.fit->Result(), plan.points);
            outputs.plan->SetAdjustment(std::move(plan));
        }
    }
    pipeline.Finish();
    if (adjusts && outputs.residualsFile)
        WriteResiduals(outputs.residualsFile->Stream(), outputs.residualsFile->Path(),
                       job.adjustment->Observations(), job.adjustment->Result(), &job.downloads);
    outputs.Close();
    outputs.Keep();
}

// Imports the downloads one after another into `sink`, each through the
// plug-in into a grid of its own (whose limit is what the job's has left),
// the host's reading and the survey carrying on from one to the next; the
// line ends each repaired go to `repairs`. With `stop` (a descriptor, -1:
// none) readable, every input ends. Stops at the job's limit.
void ImportDownloads(Job& job, const LoadedPlugin& plugin, RecordSink& sink,
                     const RecordObserver& observe, int stop, std::vector<LineEndRepairs>& repairs)
{
    const Options& options = job.options;
    DownloadDiagnostics& findings = job.summary.findings;
    std::uint32_t left = options.limit;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
        if (i > 0) {
            if (options.bounded && left == 0) {
                job.summary.stoppedAtLimit = true;
                return;
            }
            findings.NextDownload();
            job.downloads.Begin(i, findings.NextLine());
            if (job.progress != nullptr) job.progress->NextDownload();
        }
        const DownloadFile& download = *job.files[i];
        LineEndBuffer input(download.Descriptor(),
                            options.keepLineEndings ? LineEnds::Keep : LineEnds::Repair);
        // A writer that fails on the worker stops the import at once, also
        // while the input stalls.
        if (stop >= 0) input.StopWhenReadable(stop);
        DownloadSummary counted{download.Name(), 0, 0, findings.Stations(), findings.Points()};
        const std::size_t outsideBefore = findings.OutsideLines();
        // With more than one thread the host's reading of the download runs
        // on a thread of its own, ahead of the plug-in; the same bytes reach
        // the plug-in and the same codes its records.
        ObservedDownloadBuf observed(input, findings, options.bounded, left,
                                     options.threads > 1 ? HostThread::Own : HostThread::Shared);
        WritingGrid grid(left, sink, CodesOf(job, observed, findings), observe);
        const Imported imported = Import(job, plugin, download, input, observed, grid);
        counted.records = grid.Records();
        counted.stations = grid.Stations();
        counted.stationBlocks = findings.Stations() - counted.stationBlocks;
        counted.pointBlocks = findings.Points() - counted.pointBlocks;
        job.summary.records += counted.records;
        job.summary.stations += counted.stations;
        counted.outsideLines = findings.OutsideLines() - outsideBefore;
        job.summary.downloads.push_back(std::move(counted));
        repairs.push_back(RepairsOf(input));
        left -= std::min(left, imported.reads);
        if (imported.more) {
            job.summary.stoppedAtLimit = true;
            return;
        }
    }
}

// Imports the downloads into every output of `job`, the survey running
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
    SurveySettings survey = settings.survey;
    if (job.downloads.Several()) {
        const JobDownloads& downloads = job.downloads;
        survey.lineName = [&downloads](std::uint64_t line) { return downloads.LineName(line); };
    }
    OutputPipeline pipeline(std::move(known.stations), std::move(known.control), survey,
                            RoutesOf(job));
    // With more than one thread the survey and the writers run on a thread
    // of their own while the plug-in reads (with three the record output's
    // rows on another, Outputs::pipelinedWriter); the outputs are the same
    // bytes.
    // The adjustment's observations are taken on the plug-in's thread, with
    // the line of their point block.
    std::unique_ptr<PipelinedSink> pipelined =
        options.threads > 1 ? std::make_unique<PipelinedSink>(pipeline) : nullptr;
    if (pipelined && job.outputs.pipelinedWriter)
        job.outputs.pipelinedWriter->WakeOnFailure(pipelined->WakeDescriptor());
    std::vector<LineEndRepairs> repairs;
    InTargetTerms(job.outputs, [&] {
        ImportDownloads(job, plugin, pipelined ? static_cast<RecordSink&>(*pipelined) : pipeline,
                        observe, pipelined ? pipelined->FailureDescriptor() : -1, repairs);
        if (job.progress != nullptr) job.progress->Finish();
        if (pipelined) pipelined->Drain();
        FinishOutputs(job, pipeline);
    });
    for (std::size_t i = 0; i < repairs.size(); ++i)
        ReportLineEnds(job.files[i]->Name(), repairs[i], job.messages);
}

// The reports of a run that kept its outputs, after the line ends'.
void ReportRun(const Job& job, const std::vector<ControlConflict>& conflicts)
{
    ReportConflicts(conflicts, job.messages);
    if (job.summary.stoppedAtLimit)
        ReportStoppedAtLimit(job.summary.downloads.back().name, job.options.limit,
                             job.summary.downloads.size() < job.files.size(), job.messages);
    ReportFindings(job.downloads, job.summary, job.messages);
    ReportWriterNotes(job.options, job.outputs.writer.get(), job.messages);
    if (!job.outputs.crsNote.empty()) job.messages.Say(MessageKind::Note, job.outputs.crsNote);
    if (job.adjustment && job.summary.records > 0)
        ReportAdjustment(job.downloads, *job.adjustment, job.messages);
    if (job.fit && job.summary.records > 0) {
        for (const std::string& line : job.fit->WarningLines())
            job.messages.Say(MessageKind::Finding, line);
        for (const std::string& line : job.fit->SummaryLines())
            job.messages.Say(MessageKind::Note, line);
    }
}

// Every download of the job, open: one that cannot be opened ends the run
// (ErrorKind::NoInput, naming it) before any output is made.
std::vector<std::unique_ptr<DownloadFile>> OpenDownloads(const std::vector<std::string>& paths)
{
    std::vector<std::unique_ptr<DownloadFile>> files;
    for (const std::string& path : paths) files.push_back(std::make_unique<DownloadFile>(path));
    if (files.empty()) throw Failure{ErrorKind::Usage, "no download file given"};
    return files;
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
    const std::vector<std::unique_ptr<DownloadFile>> files = OpenDownloads(options.files);
    summary.download = files.front()->Name();
    JobDownloads downloads(options.DownloadLabels());
    // A job without coordinates given is surveyed on the plan's local grid,
    // for the plan alone or to be fitted.
    const bool localGrid =
        (options.DrawsPlan() || !options.fitToPath.empty()) && !options.GivesCoordinates();
    std::vector<int> descriptors;
    for (const auto& file : files) descriptors.push_back(file->Descriptor());
    ProgressLine progress(messages, descriptors, options.progress);
    Job job{options, progress, summary, files, downloads, {}, {}, nullptr, {}, &progress,
            std::move(codes), std::move(fit)};
    const CodeList* codeList = options.codeListPath.empty() ? nullptr : &job.codes;
    InTargetTerms(job.outputs, [&] { OpenOutputs(options, localGrid, codeList, job.outputs); });
    const RunSettings settings = SettingsOf(options, localGrid, gridScale);
    if (options.adjust) {
        AdjustmentSettings adjustment = settings.adjustment;
        if (downloads.Several())
            adjustment.lineName = [&downloads](long line) {
                return downloads.LineName(static_cast<std::uint64_t>(line));
            };
        job.adjustment = std::make_unique<JobAdjustment>(adjustment);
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
