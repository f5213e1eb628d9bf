// The whole run of the reference host: loads the plug-in by its exported
// name, imports one Pentax R-326N download into a record grid that writes
// each record as it arrives, with point coordinates when station
// coordinates are given, and reports on the download.

#include "reference_host/run.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include "plan/plan_writer.h"
#include "reading/download_diagnostics.h"
#include "reading/download_file.h"
#include "reading/line_end_buffer.h"
#include "reading/observed_download.h"
#include "reference_host/exit_status.h"
#include "reference_host/gis_loader.h"
#include "reference_host/adjustment_messages.h"
#include "reference_host/adjustment_plan.h"
#include "reference_host/job_adjustment.h"
#include "reference_host/output_paths.h"
#include "reference_host/output_pipeline.h"
#include "reference_host/pipelined_sink.h"
#include "reference_host/plugin_loader.h"
#include "reference_host/station_option.h"
#include "reference_host/writing_grid.h"
#include "survey/station_coordinates.h"
#include "survey/station_report.h"
#include "text/output_file.h"
#include "text/text_encoding.h"
#include "writers/csv_writer.h"
#include "writers/jsonl_writer.h"
#include "writers/pnezd_writer.h"
#include "writers/residuals_writer.h"
#include "writers/table_writer.h"

namespace r326 {

namespace {

// The value handed to SetHCurCdp: the reference host has one coordinate
// database, number 1.
constexpr std::uint32_t kReferenceHostCdp = 1;

// Writes "r326-import: MESSAGE" on stderr, control characters escaped.
void Say(const std::string& message)
{
    std::fprintf(stderr, "r326-import: %s\n", EscapedForTerminal(message).c_str());
}

void Note(const Options& options, const std::string& message)
{
    if (!options.quiet) Say(message);
}


// The survey's checks are findings about the download's point blocks.
DiagnosticKind DiagnosticKindOf(CheckKind kind)
{
    switch (kind) {
    case CheckKind::BacksightResidual: return DiagnosticKind::BacksightResidual;
    case CheckKind::BacksightDistance: return DiagnosticKind::BacksightDistance;
    case CheckKind::FaceDifference: return DiagnosticKind::FaceDifference;
    case CheckKind::RepeatedPoint: return DiagnosticKind::RepeatedPoint;
    case CheckKind::StationNotSolved:
    case CheckKind::Count: break;
    }
    return DiagnosticKind::StationNotSolved;
}

// The survey's checks that warned, kept as the download's findings keep
// theirs: the first kShownPerKind of each kind, the rest only counted.
class SurveyChecks {
public:
    void Take(const SurveyCheck& check)
    {
        std::vector<SurveyCheck>& kept = kept_[static_cast<std::size_t>(check.kind)];
        if (kept.size() < kShownPerKind) kept.push_back(check);
        else ++unshown_[static_cast<std::size_t>(check.kind)];
    }
    // Adds them to the download's findings.
    void HandTo(DownloadDiagnostics& diagnostics) const
    {
        for (std::size_t k = 0; k < kCheckKinds; ++k) {
            for (const SurveyCheck& check : kept_[k])
                diagnostics.Add(DiagnosticKindOf(check.kind), check.line, check.text);
            for (std::size_t n = 0; n < unshown_[k]; ++n)
                diagnostics.Add(DiagnosticKindOf(static_cast<CheckKind>(k)), 0, std::string());
        }
    }

private:
    static constexpr std::size_t kCheckKinds = static_cast<std::size_t>(CheckKind::Count);
    std::array<std::vector<SurveyCheck>, kCheckKinds> kept_{};
    std::array<std::size_t, kCheckKinds> unshown_{};
};

// The download's name in the findings: its path, or "<stdin>".
std::string DownloadLabel(const Options& options)
{
    return options.file == "-" ? kStandardInputName : options.file;
}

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

// The disagreements of the coordinates given, as findings on their rows.
void ReportConflicts(const Options& options, const std::vector<ControlConflict>& conflicts)
{
    if (options.quiet) return;
    for (const ControlConflict& conflict : conflicts)
        std::fprintf(stderr, "%s\n",
                     EscapedForTerminal(conflict.file + ":" + std::to_string(conflict.line) +
                                        ": warning: " + conflict.text)
                         .c_str());
}

// What `create` makes; a file that exists and may not be replaced is
// refused with the option that would replace it.
template <class Create>
auto Created(Create create) -> decltype(create())
{
    try {
        return create();
    } catch (const OutputExists& exists) {
        throw Failure{exists.kind, exists.message + "; use --force to replace it"};
    }
}

// The GIS options are checked before anything is read: a missing -o, a
// coordinate system GDAL cannot use, a format this build lacks.
void CheckGisOptions(const Options& options)
{
    if (options.format != OutputFormat::Gis) return;
    const GisFormat format = options.gisFormat;
    const std::string error = GisOptionsError(
        format, options.crs,
        GisWriters(format).checkOptions(format, options.outputPath, options.crs));
    if (!error.empty()) throw Failure{ErrorKind::Usage, error};
}

// The main output for the text formats: standard output or the -o file.
std::unique_ptr<OutputFile> OpenOutput(const Options& options)
{
    return Created([&options] {
        return std::make_unique<OutputFile>(options.outputPath.empty() ? "-" : options.outputPath,
                                            options.force);
    });
}

// Files a GIS writer may leave beside the file it writes: SQLite's
// journals (GeoPackage) and the DXF writer's spool of its marks.
constexpr const char* kGisCompanions[] = {"-journal", "-wal", "-shm", ".marks.tmp"};

// The GIS output: a temporary file of the format's extension, which the
// writer creates by name; "-" spools the file and copies it out at the end.
std::unique_ptr<PendingOutput> OpenGisOutput(const Options& options)
{
    auto output = Created([&options] {
        return std::make_unique<PendingOutput>(
            options.outputPath, options.force, PendingOutput::StandardOutputUse::File,
            std::string(".") + GisFormatName(options.gisFormat));
    });
    output->CloseDescriptor();
    for (const char* suffix : kGisCompanions) output->AddCompanion(suffix);
    return output;
}

// The GIS writer, writing `output`'s temporary; a format GDAL cannot write
// is refused naming the option.
std::unique_ptr<RecordWriter> CreateGisWriter(const Options& options, const PendingOutput& output)
{
    const GisFormat format = options.gisFormat;
    try {
        return GisWriters(format).createWriter(format, output.WritePath(), options.crs,
                                               options.adjust);
    } catch (const Failure& failure) {
        if (failure.kind == ErrorKind::Usage) throw Failure{failure.kind, "--format " + failure.message};
        throw;
    }
}

std::unique_ptr<RecordWriter> MakeWriter(const Options& options, OutputFile* out,
                                         const PendingOutput* gis)
{
    const bool withPoints = options.LocatesPoints();
    switch (options.format) {
    case OutputFormat::Csv: return std::make_unique<CsvWriter>(*out, withPoints, options.adjust);
    case OutputFormat::Jsonl:
        return std::make_unique<JsonLinesWriter>(*out, withPoints, options.adjust);
    case OutputFormat::Pnezd: return std::make_unique<PnezdWriter>(*out);
    case OutputFormat::Gis: return CreateGisWriter(options, *gis);
    case OutputFormat::Table: break;
    }
    return std::make_unique<TableWriter>(*out, withPoints, options.adjust);
}

// A side output the command line asks for; nullptr when it does not.
std::unique_ptr<SideOutputFile> OpenSide(const std::string& path, bool force)
{
    if (path.empty()) return nullptr;
    return Created([&path, force] { return std::make_unique<SideOutputFile>(path, force); });
}

PlanOutputFile PlanOutput(const std::unique_ptr<SideOutputFile>& file)
{
    return file ? PlanOutputFile{file->Stream(), file->Path()} : PlanOutputFile{};
}

// Every output the command line asks for, prepared before the import so
// that an existing file is refused before anything is read. Each is written
// to a temporary that Keep puts in place; until then (a failure, memory
// exhausted, a signal) every earlier file stays as it was.
struct Outputs {
    std::unique_ptr<OutputFile> out;           // the record output (none for GIS or --check)
    std::unique_ptr<PendingOutput> gis;        // the GIS output
    std::unique_ptr<RecordWriter> writer;      // none with --check
    std::unique_ptr<SideOutputFile> csvtFile;  // column types beside a CSV file
    std::unique_ptr<SideOutputFile> stationReportFile;
    std::unique_ptr<SideOutputFile> plotFile;
    std::unique_ptr<SideOutputFile> reportFile;
    std::unique_ptr<SideOutputFile> residualsFile;
    std::unique_ptr<StationReportWriter> stationReport;
    std::unique_ptr<PlanWriter> plan;

    // Closes every file once every writer has finished.
    void Close()
    {
        if (out) out->Close();
        for (const std::unique_ptr<SideOutputFile>* file :
             {&csvtFile, &stationReportFile, &plotFile, &reportFile, &residualsFile})
            if (*file) (*file)->Close();
    }
    // Puts every closed output in place, all together at the end of the run.
    void Keep()
    {
        if (out) out->Keep();
        if (gis) gis->Keep();
        for (const std::unique_ptr<SideOutputFile>* file :
             {&csvtFile, &stationReportFile, &plotFile, &reportFile, &residualsFile})
            if (*file) (*file)->Keep();
    }
    // `message` naming the GIS output rather than its temporary.
    std::string InTargetTerms(const std::string& message) const
    {
        return gis ? gis->InTargetTerms(message) : message;
    }
};

void OpenOutputs(const Options& options, bool localGrid, Outputs& outputs)
{
    if (!options.check) {
        if (options.format == OutputFormat::Gis)
            outputs.gis = OpenGisOutput(options);
        else
            outputs.out = OpenOutput(options);
        outputs.writer = MakeWriter(options, outputs.out.get(), outputs.gis.get());
    }
    // The .csvt belongs to its CSV file, which was new or replaced with
    // --force: one left from an earlier CSV is replaced with it.
    if (options.format == OutputFormat::Csv && options.WritesToFile())
        outputs.csvtFile = OpenSide(CsvtPathOf(options.outputPath), true);
    if (outputs.csvtFile) {
        const std::string types = CsvColumnTypes(options.LocatesPoints(), options.adjust);
        std::fputs(types.c_str(), outputs.csvtFile->Stream());
    }
    outputs.stationReportFile = OpenSide(options.stationReportPath, options.force);
    outputs.plotFile = OpenSide(options.plotPath, options.force);
    outputs.reportFile = OpenSide(options.reportPath, options.force);
    outputs.residualsFile = OpenSide(options.residualsPath, options.force);
    if (outputs.stationReportFile)
        outputs.stationReport = std::make_unique<StationReportWriter>(
            outputs.stationReportFile->Stream(), outputs.stationReportFile->Path(), options.adjust);
    if (options.DrawsPlan()) {
        outputs.plan = std::make_unique<PlanWriter>(PlanOutput(outputs.plotFile),
                                                    PlanOutput(outputs.reportFile));
        outputs.plan->Model().title = DownloadLabel(options);
        outputs.plan->Model().coordinatesAssumed = localGrid;
        outputs.plan->Model().crs = options.crs;
    }
}

// Imports the download through the plug-in into `grid`. The plug-in reads
// a real std::ifstream whose buffer runs the host's own grammar one pass
// ahead (for the diagnostics and the codes) over the line-end buffer over
// the file. Returns whether a bounded import stopped at its limit with more
// of the download left unread.
bool Import(const Options& options, const LoadedPlugin& plugin, const DownloadFile& download,
            LineEndBuffer& input, DownloadDiagnostics& diagnostics, WritingGrid& grid)
{
    ObservedDownloadBuf observed(input, diagnostics, options.bounded, options.limit);
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&observed);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    if (input.ReadError() != 0) throw download.ReadFailure(input.ReadError());
    // The plug-in stops reading at the end, at a failure or at the limit:
    // with bytes still to come it was the limit.
    const bool more = options.bounded && stream.good() &&
                      observed.sgetc() != std::char_traits<char>::eof();
    if (input.ReadError() != 0) throw download.ReadFailure(input.ReadError());
    return more;
}

// The code in effect for each record and the line of its point block, in
// step with the plug-in.
CodeSource CodesOf(DownloadDiagnostics& diagnostics)
{
    return [&diagnostics]() {
        RecordOrigin origin;
        if (!diagnostics.PopCode(origin.code, origin.line))
            throw Failure{ErrorKind::Internal,
                          "the plug-in handed over a record that the host's reading of the "
                          "download does not have"};
        return origin;
    };
}

void ReportLineEnds(const Options& options, const DownloadFile& download,
                    const LineEndBuffer& input)
{
    if (input.RepairedLineFeeds() > 0)
        Note(options, "note: " + download.Name() + ": " +
                          Counted(input.RepairedLineFeeds(), "line") +
                          " ended in LF alone; imported as CR LF");
    if (input.RepairedCarriageReturns() > 0)
        Note(options, "note: " + download.Name() + ": " +
                          Counted(input.RepairedCarriageReturns(), "line") +
                          " ended in CR alone; imported as CR LF");
    if (input.EndedLastLine())
        Note(options, "note: " + download.Name() +
                          ": the last line has no line end; imported as if it ended in CR LF");
}

// The findings about the download, as compilers print theirs: on stderr,
// without the program's prefix, unless --quiet.
void ReportDiagnostics(const Options& options, const DownloadDiagnostics& diagnostics)
{
    if (options.quiet) return;
    const std::string label = DownloadLabel(options);
    for (const std::string& line : FindingLines(label, diagnostics))
        std::fprintf(stderr, "%s\n", EscapedForTerminal(line).c_str());
    const std::string outside = OutsideLinesNote(label, diagnostics);
    if (!outside.empty()) std::fprintf(stderr, "%s\n", EscapedForTerminal(outside).c_str());
}

void ReportGisOutput(const Options& options, const RecordWriter* writer)
{
    if (options.format == OutputFormat::Pnezd && writer != nullptr) {
        const std::string warning =
            SkippedRecordsWarning(static_cast<const PnezdWriter&>(*writer).SkippedRecords(),
                                  options.WritesToFile() ? options.outputPath : "-");
        if (!warning.empty()) Note(options, warning);
    }
    if (options.format != OutputFormat::Gis || writer == nullptr) return;
    const auto& gis = static_cast<const GisWriter&>(*writer);
    for (const std::string& line : {SkippedRecordsWarning(gis.SkippedRecords(), options.outputPath),
                                    GisCrsNote(options.gisFormat, options.outputPath, options.crs)})
        if (!line.empty()) Note(options, line);
}

AdjustmentSettings AdjustmentSettingsOf(const Options& options)
{
    AdjustmentSettings settings;
    settings.sdDirectionMgon = options.sdDirectionMgon;
    settings.sdDistanceMm = options.sdDistanceMm;
    settings.sdDistancePpm = options.sdDistancePpm;
    settings.sdZenithMgon = options.sdZenithMgon;
    settings.sdCenteringMm = options.sdCenteringMm;
    settings.aPosteriori = options.sigma0APosteriori;
    settings.curvature = options.curvature || options.refraction;
    settings.refraction = options.refraction ? options.refractionK : 0.0;
    return settings;
}

int Run(const Options& options)
{
    CheckOutputPaths(options);
    KnownCoordinates known = LoadCoordinates(options);
    const std::vector<ControlConflict> conflicts = std::move(known.conflicts);
    CheckGisOptions(options);
    const LoadedPlugin plugin = LoadPlugin(options.pluginPath.empty()
                                               ? DefaultPluginPath()
                                               : PluginPathOf(options.pluginPath));
    const DownloadFile download(options.file);
    const bool localGrid = options.DrawsPlan() && !options.LocatesPoints();
    Outputs outputs;
    try {
        OpenOutputs(options, localGrid, outputs);
    } catch (Failure& failure) {
        failure.message = outputs.InTargetTerms(failure.message);
        throw;
    }

    DownloadDiagnostics diagnostics;
    PipelineOutputs routes;
    if (outputs.writer) routes.writers = {outputs.writer.get()};
    routes.metadata = &diagnostics.Metadata();
    routes.plan = outputs.plan.get();
    routes.stationReport = outputs.stationReport.get();
    routes.showCoordinates = options.LocatesPoints();
    routes.say = [&options](const std::string& line) { Note(options, line); };
    // --adjust: the records reach the writers after the adjustment, with
    // its coordinates.
    routes.holdForAdjustment = options.adjust;
    SurveySettings settings;
    settings.curvature = options.curvature || options.refraction;
    settings.refraction = options.refraction ? options.refractionK : 0.0;
    settings.tolerances = options.tolerances;
    settings.localGrid = localGrid;
    std::unique_ptr<JobAdjustment> adjustment;
    RecordObserver observe;
    if (options.adjust) {
        adjustment = std::make_unique<JobAdjustment>(AdjustmentSettingsOf(options));
        observe = [&adjustment](const ImpPolData& record, std::uint64_t line) {
            adjustment->Add(record, line);
        };
    }
    const KnownCoordinates datum = options.adjust ? known : KnownCoordinates();
    // The survey's checks arrive on the thread that runs the survey (as do
    // the plan's records); they join the download's findings once it has
    // ended.
    SurveyChecks checks;
    PlanWriter* plan = outputs.plan.get();
    const std::string label = DownloadLabel(options);
    routes.check = [&checks, plan, label](const SurveyCheck& check) {
        checks.Take(check);
        if (plan != nullptr)
            plan->Model().checks.push_back(label + ":" + std::to_string(check.line) +
                                           ": warning: " + check.text);
    };
    OutputPipeline pipeline(std::move(known.stations), std::move(known.control), settings, routes);

    LineEndBuffer input(download.Descriptor(),
                        options.keepLineEndings ? LineEnds::Keep : LineEnds::Repair);
    // With more than one thread the survey and the writers run on a thread
    // of their own while the plug-in reads; the outputs are the same bytes.
    // The adjustment's observations are taken on the plug-in's thread, with
    // the line of their point block.
    std::unique_ptr<PipelinedSink> pipelined =
        options.threads > 1 ? std::make_unique<PipelinedSink>(pipeline) : nullptr;
    WritingGrid grid(options.limit, pipelined ? static_cast<RecordSink&>(*pipelined) : pipeline,
                     CodesOf(diagnostics), observe);
    bool stoppedAtLimit = false;
    try {
        stoppedAtLimit = Import(options, plugin, download, input, diagnostics, grid);
        if (pipelined) pipelined->Drain();
        pipeline.FinishSurvey();
        // The report's diagnostics are the download's own findings; the
        // survey's checks have their section (the plan model's checks).
        if (outputs.plan)
            for (const std::string& line : FindingLines(DownloadLabel(options), diagnostics))
                outputs.plan->AddDiagnostic(line);
        checks.HandTo(diagnostics);
        if (adjustment && grid.Records() > 0) {
            adjustment->Adjust(datum.stations, datum.control);
            pipeline.WriteHeld(*adjustment);
            if (outputs.plan) outputs.plan->Model().adjustment = AdjustmentForPlan(*adjustment, label);
        }
        pipeline.Finish();
        if (adjustment && grid.Records() > 0 && outputs.residualsFile)
            WriteResiduals(outputs.residualsFile->Stream(), outputs.residualsFile->Path(),
                           adjustment->Observations(), adjustment->Result());
        outputs.Close();
        outputs.Keep();
    } catch (Failure& failure) {
        failure.message = outputs.InTargetTerms(failure.message);
        throw;
    }

    ReportLineEnds(options, download, input);
    ReportConflicts(options, conflicts);
    if (stoppedAtLimit)
        Note(options, "note: " + download.Name() + ": the import stopped at its limit of " +
                          Counted(options.limit, "read") + "; the rest of the download was not read");
    ReportDiagnostics(options, diagnostics);
    ReportGisOutput(options, outputs.writer.get());
    const std::size_t flagged = adjustment ? adjustment->Warnings() : 0;
    if (adjustment && grid.Records() > 0) {
        if (!options.quiet)
            for (const std::string& line : FlagLines(*adjustment, DownloadLabel(options)))
                std::fprintf(stderr, "%s\n", EscapedForTerminal(line).c_str());
        for (const std::string& line : SummaryLines(*adjustment)) Note(options, line);
    }
    if (options.check) {
        for (const std::string& line : SummaryLines(DownloadLabel(options), diagnostics))
            std::fprintf(stderr, "%s\n", EscapedForTerminal(line).c_str());
        if (!conflicts.empty())
            std::fprintf(stderr, "  conflicting control point or station: %s\n",
                         std::to_string(conflicts.size()).c_str());
        return diagnostics.Warnings() + conflicts.size() == 0 ? kExitOk : kExitDataError;
    }
    if (grid.Records() == 0)
        throw Failure{ErrorKind::Data, download.Name() + " holds no point blocks"};
    Note(options, Counted(grid.Records(), "record") + " from " +
                      Counted(grid.Stations(), "station") + " in " + download.Name());
    if (options.strict && diagnostics.Warnings() + flagged > 0)
        throw Failure{ErrorKind::Data, download.Name() + ": " +
                                          Counted(diagnostics.Warnings() + flagged, "warning") +
                                          " about the download (--strict)"};
    if (options.strict && !conflicts.empty())
        throw Failure{ErrorKind::Data, Counted(conflicts.size(), "conflicting control point") +
                                           " or station (--strict)"};
    return kExitOk;
}

// The three standard descriptors, opened on /dev/null where closed (as
// under cron), so that no file of the run takes the place of stdout or
// stderr and gets the messages.
void OpenStandardDescriptors()
{
#if !defined(_WIN32)
    constexpr int kStandardDescriptors = 3;
    for (int fd = 0; fd < kStandardDescriptors; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
}

// Memory ran out somewhere in the run: one line, no allocation.
int ReportOutOfMemory()
{
    std::fputs("r326-import: out of memory; no output was kept\n", stderr);
    return kExitOutOfMemory;
}

}  // namespace

int ReportFailure(const Failure& failure)
{
    Say(failure.message);
    if (failure.kind == ErrorKind::Usage) std::fputs("Try 'r326-import --help'.\n", stderr);
    return ExitCodeOf(failure.kind);
}

int RunImport(const Options& options)
{
    OpenStandardDescriptors();
    try {
        return Run(options);
    } catch (const Failure& failure) {
        return ReportFailure(failure);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory();
    }
}

int PrintText(const std::string& text)
{
    OpenStandardDescriptors();
    try {
        OutputFile out;
        out.Append(text);
        out.Close();
        out.Keep();
        return kExitOk;
    } catch (const Failure& failure) {
        return ReportFailure(failure);
    }
}

}  // namespace r326
