// r326-import: the reference host. Loads the plug-in by its exported name,
// imports one Pentax R-326N download into a record grid and writes the
// records, with point coordinates when station coordinates are given.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "command_line.h"
#include "exit_codes.h"
#include "line_endings.h"
#include "plugin_loader.h"
#include "record_grid.h"
#include "record_output.h"
#include "station_coordinates.h"

namespace r326 {

namespace {

// The value handed to SetHCurCdp: the reference host has one coordinate
// database, number 1.
constexpr std::uint32_t kReferenceHostCdp = 1;

// Reads of a point block: its opening line and six more.
constexpr std::size_t kReadsPerPointBlock = 7;

#if defined(_WIN32)
constexpr int kBinaryFlag = O_BINARY;
#else
constexpr int kBinaryFlag = 0;
#endif

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "r326-import: %s\n", message.c_str());
    return code;
}

void Note(const Options& options, const std::string& message)
{
    if (!options.quiet) std::fprintf(stderr, "r326-import: %s\n", message.c_str());
}

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

int LoadStations(const Options& options, StationTable& stations)
{
    std::string error;
    for (const std::string& option : options.stationOptions)
        if (!AddStationOption(option, stations, error)) return Fail(kExitUsage, error);
    for (const std::string& path : options.stationFiles) {
        bool cannotOpen = false;
        if (!ReadStationFile(path, stations, error, cannotOpen))
            return Fail(cannotOpen ? kExitNoInput : kExitDataError, error);
    }
    return kExitOk;
}

void FormatRecords(const Options& options, const std::vector<ImpPolData>& records,
                   PointColumn points, TextOutput& out)
{
    switch (options.format) {
    case OutputFormat::Csv: FormatCsv(records, points, out); return;
    case OutputFormat::Jsonl: FormatJsonLines(records, points, out); return;
    case OutputFormat::Table: FormatTable(records, points, out); return;
    }
}

// Writes the records to the output file, created anew (or replaced with
// --force), or to standard output.
int WriteRecords(const Options& options, const std::vector<ImpPolData>& records,
                 PointColumn points)
{
    const std::string& path = options.outputPath;
    std::FILE* file = stdout;
    if (!path.empty()) {
        const int flags = O_WRONLY | O_CREAT | kBinaryFlag | (options.force ? O_TRUNC : O_EXCL);
        const int fd = open(path.c_str(), flags, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                return Fail(kExitCannotCreate, "'" + path + "' exists; use --force to replace it");
            return Fail(kExitCannotCreate, "cannot create '" + path + "': " + std::strerror(errno));
        }
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            close(fd);
            return Fail(kExitCannotCreate, "cannot create '" + path + "': " + std::strerror(errno));
        }
    }
    TextOutput out(file);
    FormatRecords(options, records, points, out);
    bool written = out.Finish();
    written = (file == stdout ? std::fflush(stdout) : std::fclose(file)) == 0 && written;
    if (!written)
        return Fail(kExitIoError, "cannot write " + (path.empty() ? "the output" : "'" + path + "'"));
    return kExitOk;
}

std::size_t CountStations(const std::vector<ImpPolData>& records)
{
    std::set<std::string> names;
    const ImpPolData* previous = nullptr;
    for (const ImpPolData& record : records) {
        if (previous == nullptr ||
            std::memcmp(previous->StaName, record.StaName, sizeof record.StaName) != 0)
            names.insert(StationName(record));
        previous = &record;
    }
    return names.size();
}

}  // namespace

// The whole run of the reference host; gives the exit code.
int RunReferenceHost(int argc, char** argv)
{
#if defined(_WIN32)
    // The output is the same bytes as on Linux: no LF to CR LF translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Options options;
    if (const int code = ParseCommandLine(argc, argv, options); code >= 0) return code;

    StationTable stations;
    if (const int code = LoadStations(options, stations); code != kExitOk) return code;
    if (!options.outputPath.empty() && !options.force && Exists(options.outputPath))
        return Fail(kExitCannotCreate,
                    "'" + options.outputPath + "' exists; use --force to replace it");

    if (options.pluginPath.empty()) options.pluginPath = DefaultPluginPath();
    LoadedPlugin plugin;
    std::string error;
    if (!LoadPlugin(options.pluginPath, plugin, error))
        return Fail(kExitSoftware, "cannot load plug-in '" + options.pluginPath + "': " + error);

    // Binary mode: the plug-in removes the last character of every line
    // itself (the CR of the download's CR LF line ends).
    errno = 0;
    std::ifstream stream(options.file, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        const char* reason = errno != 0 ? std::strerror(errno) : "cannot be read";
        return Fail(kExitNoInput, "cannot open '" + options.file + "': " + reason);
    }
    // A pipe cannot be read twice: its content is kept in memory and goes
    // to the plug-in from there.
    const bool seekable = stream.tellg() != std::streampos(-1);
    std::stringbuf kept;
    if (!seekable) {
        std::ostringstream content;
        if (stream.peek() != std::ifstream::traits_type::eof()) content << stream.rdbuf();
        if (stream.bad()) return Fail(kExitIoError, "error reading '" + options.file + "'");
        kept.str(content.str());
        stream.std::basic_ios<char>::rdbuf(&kept);
    }
    const LineSurvey survey = SurveyLineEnds(stream);
    if (stream.bad()) return Fail(kExitIoError, "error reading '" + options.file + "'");
    stream.clear();
    stream.seekg(0);

    // A file with LF line ends goes to the plug-in from memory, as CR LF;
    // any other through the file stream itself, from its start.
    std::stringbuf converted;
    if (!options.keepLineEndings && survey.bareLineFeeds) {
        Note(options, "note: '" + options.file + "' has LF line ends; importing it as CR LF");
        // The buffer the stream reads from now: the file's, or the kept copy.
        std::ostringstream content;
        content << stream.std::basic_ios<char>::rdbuf();
        if (stream.bad()) return Fail(kExitIoError, "error reading '" + options.file + "'");
        converted.str(WithCrLfLineEnds(content.str()));
        stream.std::basic_ios<char>::rdbuf(&converted);
    }

    // Room for the rows at once: a point block takes seven reads of at least
    // a line each. The count is only a hint: the grid grows past it if need be.
    TRecordGrid grid(options.limit);
    grid.Reserve(survey.lineFeeds / kReadsPerPointBlock + 1);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    if (stream.bad()) return Fail(kExitIoError, "error reading '" + options.file + "'");
    const std::vector<ImpPolData>& records = grid.Rows();

    std::vector<PointCoordinates> points;
    std::vector<std::string> unlocated;
    if (options.LocatesPoints())
        points = LocatePoints(records, stations, options.curvature, unlocated);
    const PointColumn pointColumn = options.LocatesPoints() ? &points : nullptr;

    if (const int code = WriteRecords(options, records, pointColumn); code != kExitOk) return code;

    for (const std::string& name : unlocated)
        Note(options, "warning: station '" + name + "' has no coordinates; its points have none");
    if (records.empty()) return Fail(kExitDataError, "'" + options.file + "' holds no point blocks");
    Note(options, Counted(records.size(), "record") + " from " +
                      Counted(CountStations(records), "station") + " in '" + options.file + "'");
    return kExitOk;
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::RunReferenceHost(argc, argv);
}
