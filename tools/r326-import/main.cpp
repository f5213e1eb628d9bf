// r326-import: the reference host. Loads the plug-in by its exported name,
// imports one Pentax R-326N download into a record grid that writes each
// record as it arrives, with point coordinates when station coordinates are
// given.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "command_line.h"
#include "csv_writer.h"
#include "download_file.h"
#include "exit_codes.h"
#include "jsonl_writer.h"
#include "line_end_buffer.h"
#include "output_file.h"
#include "plugin_loader.h"
#include "gis_writer.h"
#include "output_pipeline.h"
#include "plan_writer.h"
#include "station_coordinates.h"
#include "station_report.h"
#include "table_writer.h"
#include "text_encoding.h"
#include "writing_grid.h"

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

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Writes `text` (the help or the version) to standard output.
void PrintText(const std::string& text)
{
    OutputFile out;
    out.Append(text);
    out.Close();
}

// The stations and control points the command line names.
struct KnownCoordinates {
    StationTable stations;
    ControlTable control;
};

KnownCoordinates LoadCoordinates(const Options& options)
{
    KnownCoordinates known;
    for (const std::string& option : options.stationOptions)
        ParseStationOption(option, known.stations);
    for (const std::string& path : options.stationFiles) LoadStationFile(path, known.stations);
    for (const std::string& path : options.controlFiles) LoadControlFile(path, known.control);
    return known;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The GIS options are checked before anything is read: a missing -o, a
// coordinate system GDAL cannot use, a format this build lacks.
void CheckGisOutput(const Options& options)
{
    if (options.format != OutputFormat::Gis) return;
    const std::string error = CheckGisOptions(options.gisFormat, options.outputPath, options.crs);
    if (!error.empty()) throw Failure{kExitUsage, error};
    if (!options.force && Exists(options.outputPath))
        throw Failure{kExitCannotCreate,
                      "'" + options.outputPath + "' exists; use --force to replace it"};
}

// The main output: standard output or the -o file, for the text formats
// (a GIS writer creates its own file).
std::unique_ptr<OutputFile> OpenOutput(const Options& options)
{
    if (options.format == OutputFormat::Gis) return nullptr;
    if (!options.WritesToFile()) return std::make_unique<OutputFile>();
    return std::make_unique<OutputFile>(options.outputPath, options.force);
}

std::unique_ptr<RecordWriter> MakeWriter(const Options& options, OutputFile* out)
{
    const bool withPoints = options.LocatesPoints();
    switch (options.format) {
    case OutputFormat::Csv: return std::make_unique<CsvWriter>(*out, withPoints);
    case OutputFormat::Jsonl: return std::make_unique<JsonLinesWriter>(*out, withPoints);
    case OutputFormat::Gis: return CreateGisWriter(options.gisFormat, options.outputPath, options.crs);
    case OutputFormat::Table: break;
    }
    return std::make_unique<TableWriter>(*out, withPoints);
}

// A side output the command line asks for; nullptr when it does not.
std::unique_ptr<SideOutputFile> OpenSide(const std::string& path, bool force)
{
    return path.empty() ? nullptr : std::make_unique<SideOutputFile>(path, force);
}

PlanOutputFile PlanOutput(const std::unique_ptr<SideOutputFile>& file)
{
    return file ? PlanOutputFile{file->Stream(), file->Path()} : PlanOutputFile{};
}

// Imports the download through the plug-in into `grid`. The plug-in reads
// a real std::ifstream whose buffer is the line-end buffer over the file.
void Import(const Options& options, const LoadedPlugin& plugin, const DownloadFile& download,
            LineEndBuffer& input, WritingGrid& grid)
{
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&input);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    if (input.ReadError() != 0) throw download.ReadFailure(input.ReadError());
}

void ReportLineEnds(const Options& options, const DownloadFile& download,
                    const LineEndBuffer& input)
{
    if (input.RepairedLineFeeds() > 0)
        Note(options, "note: " + download.Name() + ": " +
                          Counted(input.RepairedLineFeeds(), "line") +
                          " ended in LF alone; imported as CR LF");
    if (input.EndedLastLine())
        Note(options, "note: " + download.Name() +
                          ": the last line has no line end; imported as if it ended in CR LF");
}

int Run(int argc, char** argv)
{
    Options options;
    switch (ParseCommandLine(argc, argv, options)) {
    case Command::Help: PrintText(kUsage); return kExitOk;
    case Command::Version: PrintText(VersionText()); return kExitOk;
    case Command::Import: break;
    }

    KnownCoordinates known = LoadCoordinates(options);
    CheckGisOutput(options);
    const LoadedPlugin plugin = LoadPlugin(options.pluginPath.empty()
                                               ? DefaultPluginPath()
                                               : PluginPathOf(options.pluginPath));
    const DownloadFile download(options.file);
    const std::unique_ptr<OutputFile> out = OpenOutput(options);
    const std::unique_ptr<RecordWriter> writer = MakeWriter(options, out.get());
    const std::unique_ptr<SideOutputFile> stationReportFile =
        OpenSide(options.stationReportPath, options.force);
    const std::unique_ptr<SideOutputFile> plotFile = OpenSide(options.plotPath, options.force);
    const std::unique_ptr<SideOutputFile> reportFile = OpenSide(options.reportPath, options.force);

    std::unique_ptr<StationReportWriter> stationReport;
    if (stationReportFile)
        stationReport = std::make_unique<StationReportWriter>(stationReportFile->Stream(),
                                                              stationReportFile->Path());
    std::unique_ptr<PlanWriter> plan;
    const bool localGrid = options.DrawsPlan() && !options.LocatesPoints();
    if (options.DrawsPlan()) {
        plan = std::make_unique<PlanWriter>(PlanOutput(plotFile), PlanOutput(reportFile));
        plan->Model().title = options.file == "-" ? "standard input" : options.file;
        plan->Model().coordinatesAssumed = localGrid;
    }

    PipelineOutputs outputs;
    outputs.writers = {writer.get()};
    outputs.plan = plan.get();
    outputs.stationReport = stationReport.get();
    outputs.showCoordinates = options.LocatesPoints();
    outputs.say = [&options](const std::string& line) { Note(options, line); };
    SurveySettings settings;
    settings.curvature = options.curvature;
    settings.localGrid = localGrid;
    OutputPipeline pipeline(std::move(known.stations), std::move(known.control), settings, outputs);

    LineEndBuffer input(download.Descriptor(),
                        options.keepLineEndings ? LineEnds::Keep : LineEnds::Repair);
    WritingGrid grid(options.limit, pipeline);
    Import(options, plugin, download, input, grid);
    pipeline.Finish();
    for (const std::unique_ptr<SideOutputFile>* file : {&stationReportFile, &plotFile, &reportFile})
        if (*file) (*file)->Close();

    ReportLineEnds(options, download, input);
    if (options.format == OutputFormat::Gis) {
        const auto& gis = static_cast<const GisWriter&>(*writer);
        for (const std::string& line :
             {SkippedRecordsWarning(gis.SkippedRecords(), options.outputPath),
              GisCrsNote(options.gisFormat, options.outputPath, options.crs)})
            if (!line.empty()) Note(options, line);
    }
    if (grid.Records() == 0)
        throw Failure{kExitDataError, download.Name() + " holds no point blocks"};
    Note(options, Counted(grid.Records(), "record") + " from " +
                      Counted(grid.Stations(), "station") + " in " + download.Name());
    return kExitOk;
}

}  // namespace

// The whole run of the reference host; gives the exit code. A Failure from
// any step is printed here, once.
int RunReferenceHost(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        Say(failure.message);
        if (failure.exitCode == kExitUsage) std::fputs("Try 'r326-import --help'.\n", stderr);
        return failure.exitCode;
    }
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::RunReferenceHost(argc, argv);
}
