#include "reference_host/run_outputs.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "reference_host/gis_loader.h"
#include "reference_host/job_fit.h"
#include "reference_host/output_paths.h"
#include "reference_host/build_config.h"
#include "reference_host/run_date.h"
#include "writers/csv_writer.h"
#include "writers/jsonl_writer.h"
#include "writers/landxml_writer.h"
#include "writers/pnezd_writer.h"
#include "writers/points_writer.h"
#include "writers/table_writer.h"

namespace r326 {

namespace {

// The file's name without its folders: what follows the last slash (on
// Windows also the last backslash or a drive's colon); the whole path
// without one.
std::string FileNameOf(const std::string& path)
{
#ifdef _WIN32
    const char* separators = "/\\:";
#else
    const char* separators = "/";
#endif
    const std::size_t last = path.find_last_of(separators);
    return last == std::string::npos ? path : path.substr(last + 1);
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

// The main output for the text formats: standard output or the -o file.
std::unique_ptr<OutputFile> OpenOutput(const Options& options)
{
    return Created([&options] {
        return std::make_unique<OutputFile>(options.outputPath.empty() ? "-" : options.outputPath,
                                            options.force);
    });
}

// Files a GIS writer may leave beside the file it writes: SQLite's
// journals (GeoPackage) and the DXF writer's spools of its marks and of
// the points of its stations' names.
constexpr const char* kGisCompanions[] = {"-journal", "-wal", "-shm", ".marks.tmp", ".stations.tmp"};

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

// The columns the record outputs add: the coordinates when points are
// located, their precision after an adjustment.
RecordColumns RecordColumnsOf(const Options& options)
{
    RecordColumns columns;
    columns.coordinates = options.LocatesPoints();
    columns.precision = options.adjust;
    columns.source = options.files.size() > 1;
    return columns;
}

// The GIS writer, writing `output`'s temporary; a format GDAL cannot write
// is refused naming the option.
std::unique_ptr<RecordWriter> CreateGisWriter(const Options& options, const PendingOutput& output,
                                              const CodeList* codes)
{
    const GisFormat format = options.gisFormat;
    RecordColumns columns = RecordColumnsOf(options);
    columns.codes = codes;
    columns.writeBehind = options.threads > 1;
    try {
        return GisWriters(format).createWriter(format, output.WritePath(), options.crs, columns);
    } catch (const Failure& failure) {
        if (failure.kind == ErrorKind::Usage) throw Failure{failure.kind, "--format " + failure.message};
        throw;
    }
}

std::unique_ptr<RecordWriter> MakeWriter(const Options& options, OutputFile* out,
                                         const PendingOutput* gis, const CodeList* codes)
{
    const RecordColumns columns = RecordColumnsOf(options);
    switch (options.format) {
    case OutputFormat::Csv: return std::make_unique<CsvWriter>(*out, columns);
    case OutputFormat::Jsonl: return std::make_unique<JsonLinesWriter>(*out, columns);
    case OutputFormat::Pnezd: return std::make_unique<PnezdWriter>(*out, options.decimals);
    case OutputFormat::Points:
        return std::make_unique<PointsWriter>(*out, options.adjust, options.decimals);
    case OutputFormat::Landxml:
        return std::make_unique<LandXmlWriter>(*out, options.crs, RunMoment(std::getenv(kSourceDateEpoch), std::time(nullptr)),
                                               "r326-import",
                                               kProjectVersion, codes);
    case OutputFormat::Gis: return CreateGisWriter(options, *gis, codes);
    case OutputFormat::Table: break;
    }
    return std::make_unique<TableWriter>(*out, columns);
}

// A side output the command line asks for; nullptr when it does not.
std::unique_ptr<SideOutputFile> OpenSide(const std::string& path, bool force)
{
    if (path.empty()) return nullptr;
    return Created([&path, force] { return std::make_unique<SideOutputFile>(path, force); });
}

// The record output's name in messages.
std::string RecordOutputName(const Options& options)
{
    return options.WritesToFile() ? "'" + options.outputPath + "'" : "the standard output";
}

// Beside a CSV file `-o X.csv` with --crs: X.prj, ESRI WKT from the GIS
// module, as GDAL and other GIS programs read a CSV's coordinate system.
// Every other record output (and a CSV where this build has no GIS module)
// gets the note that it carries none.
void OpenCrsOutput(const Options& options, Outputs& outputs)
{
    // The GIS formats and LandXML carry the coordinate system themselves.
    if (options.check || options.crs.empty() || options.format == OutputFormat::Gis ||
        options.format == OutputFormat::Landxml)
        return;
    const std::string as = "; its coordinates are in " + options.crs + " as given";
    const std::string prjPath = CsvPrjPathOf(options);
    if (prjPath.empty()) {
        outputs.crsNote = "note: " + RecordOutputName(options) +
                          " has no place for a coordinate system" + as +
                          (options.format == OutputFormat::Csv ? " (-o FILE.csv gets one in FILE.prj)" : "");
        return;
    }
    std::string reason;
    const std::string wkt = PrjTextOf(options.crs, reason);
    if (wkt.empty()) {
        outputs.crsNote = "note: no '" + prjPath + "' written (" + reason + ")" + as;
        return;
    }
    outputs.prjFile = OpenSide(prjPath, options.force);
    std::fputs(wkt.c_str(), outputs.prjFile->Stream());
}

// Threads from which the rows are formatted on one of their own (the
// survey having the one before).
constexpr unsigned kThreadsWithRowThread = 3;

// A format that writes a row per record, which a thread of its own can
// format while the survey runs on; the point lists write theirs at the end.
bool WritesRows(OutputFormat format)
{
    return format == OutputFormat::Table || format == OutputFormat::Csv ||
           format == OutputFormat::Jsonl || format == OutputFormat::Landxml;
}

PlanOutputFile PlanOutput(const std::unique_ptr<SideOutputFile>& file)
{
    return file ? PlanOutputFile{file->Stream(), file->Path()} : PlanOutputFile{};
}

}  // namespace

RecordWriter* Outputs::RecordsWriter() const
{
    return pipelinedWriter ? pipelinedWriter.get() : writer.get();
}

void Outputs::Close()
{
    if (out) out->Close();
    for (const std::unique_ptr<SideOutputFile>* file :
         {&csvtFile, &prjFile, &stationReportFile, &plotFile, &reportFile, &residualsFile})
        if (*file) (*file)->Close();
}

void Outputs::Keep()
{
    std::vector<PendingOutput*> pending{out ? &out->Pending() : nullptr, gis.get()};
    for (const std::unique_ptr<SideOutputFile>* file :
         {&csvtFile, &prjFile, &stationReportFile, &plotFile, &reportFile, &residualsFile})
        if (*file) pending.push_back(&(*file)->Pending());
    KeepAll(pending);
}

std::string Outputs::InTargetTerms(const std::string& message) const
{
    return gis ? gis->InTargetTerms(message) : message;
}

void CheckGisOptions(const Options& options)
{
    if (options.format != OutputFormat::Gis) return;
    const GisFormat format = options.gisFormat;
    const std::string error = GisOptionsError(
        format, options.crs,
        GisWriters(format).checkOptions(format, options.outputPath, options.crs));
    if (!error.empty()) throw Failure{ErrorKind::Usage, error};
}

void OpenOutputs(const Options& options, bool localGrid, const CodeList* codes, Outputs& outputs)
{
    if (!options.check) {
        if (options.format == OutputFormat::Gis)
            outputs.gis = OpenGisOutput(options);
        else
            outputs.out = OpenOutput(options);
        outputs.writer = MakeWriter(options, outputs.out.get(), outputs.gis.get(), codes);
        if (options.threads >= kThreadsWithRowThread && WritesRows(options.format))
            outputs.pipelinedWriter = std::make_unique<PipelinedWriter>(*outputs.writer);
    }
    // The .csvt is an output like the others: an existing one needs --force.
    const bool csv = options.format == OutputFormat::Csv || options.format == OutputFormat::Points;
    if (csv && options.WritesToFile())
        outputs.csvtFile = OpenSide(CsvtPathOf(options.outputPath), options.force);
    if (outputs.csvtFile) {
        const std::string types = options.format == OutputFormat::Points
                                      ? PointsColumnTypes(options.adjust)
                                      : CsvColumnTypes(RecordColumnsOf(options));
        std::fputs(types.c_str(), outputs.csvtFile->Stream());
    }
    OpenCrsOutput(options, outputs);
    outputs.stationReportFile = OpenSide(options.stationReportPath, options.force);
    outputs.plotFile = OpenSide(options.plotPath, options.force);
    outputs.reportFile = OpenSide(options.reportPath, options.force);
    outputs.residualsFile = OpenSide(options.residualsPath, options.force);
    if (outputs.stationReportFile)
        outputs.stationReport = std::make_unique<StationReportWriter>(
            outputs.stationReportFile->Stream(), outputs.stationReportFile->Path(), options.adjust,
            options.ReducesToGrid(),
            options.fitToPath.empty() ? std::string() : std::string(kFitReportHeader));
    if (options.DrawsPlan()) {
        outputs.plan = std::make_unique<PlanWriter>(PlanOutput(outputs.plotFile),
                                                    PlanOutput(outputs.reportFile));
        std::string title;
        for (const std::string& label : options.DownloadLabels())
            title += (title.empty() ? "" : ", ") + FileNameOf(label);
        outputs.plan->SetTitle(title);
        // A fitted job's coordinates are the fit's, not assumed.
        outputs.plan->SetCoordinatesAssumed(localGrid && options.fitToPath.empty());
        outputs.plan->SetCrs(options.crs);
        outputs.plan->SetRunDate(RunDate(std::getenv(kSourceDateEpoch), std::time(nullptr)));
        if (codes != nullptr) outputs.plan->SetCodeList(*codes);
    }
}

}  // namespace r326
