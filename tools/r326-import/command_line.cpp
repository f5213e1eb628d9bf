#include "tools/r326-import/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "reference_host/build_config.h"
#include "text/error_kind.h"

namespace r326 {

const char* const kUsage =
    "Usage: r326-import [OPTIONS] FILE\n"
    "Imports a Pentax R-326N download through the r326_quorvane plug-in and\n"
    "writes its polar observation records. FILE '-' reads the standard input.\n"
    "The format follows the extension of -o FILE (.txt .csv .jsonl .gpkg\n"
    ".geojson .kml .dxf) unless --format names one; --formats lists them.\n"
    "\n"
    "Exit codes: 0 done, 64 usage error, 65 no point blocks, a bad station or\n"
    "control file row, or warnings with --strict or --check, 66 a file cannot\n"
    "be opened, 70 the plug-in or GIS module cannot be loaded, 71 out of\n"
    "memory, 73 the output file exists or cannot be created, 74 reading or\n"
    "writing failed.\n"
    "\n"
    "Options:\n"
    "  --format=NAME          table (default), csv, jsonl, pnezd (point list for\n"
    "                         CAD), gpkg, geojson, kml or dxf (with -o); any case\n"
    "  --formats              list the formats and their extensions, and exit\n"
    "  --crs=CRS              the GIS file's coordinate system (EPSG:25833, WKT,\n"
    "                         PROJ); GeoJSON and KML need it (WGS 84 lon/lat);\n"
    "                         the plot and the report name it in their title block\n"
    "  -o FILE                write the output to FILE ('-': standard output)\n"
    "  --force                replace output files that exist (a symlink itself)\n"
    "  --station=NAME=E,N,H[,O]\n"
    "                         coordinates of station NAME, orientation O in gon\n"
    "                         (repeatable)\n"
    "  --stations=FILE        station coordinates from a CSV file with the header\n"
    "                         name,easting,northing,height[,orientation]\n"
    "  --control=FILE         known points from a CSV file with the header\n"
    "                         name,easting,northing,height: stations of those\n"
    "                         names take their coordinates, observations of them\n"
    "                         orient the station\n"
    "  --curvature            add the earth-curvature term to the point heights\n"
    "  --orientation-tolerance=MGON\n"
    "                         warn of a backsight this far from the others or from\n"
    "                         the given orientation (default 5)\n"
    "  --backsight-tolerance=MM\n"
    "                         warn of a backsight whose distance or height\n"
    "                         difference differs this much from the coordinates'\n"
    "                         (default 10)\n"
    "  --face-tolerance=MGON  warn of a pointing in both faces with c or i beyond\n"
    "                         (default 10)\n"
    "  --repeat-tolerance=MM  warn of a point determined again this far from its\n"
    "                         earlier determinations (default 10)\n"
    "  --station-report=FILE  one CSV row per station: coordinates, orientation,\n"
    "                         backsights\n"
    "  --adjust               adjust the whole job by least squares: the outputs\n"
    "                         get the adjusted coordinates and their SDs; error\n"
    "                         ellipses, global test, blunders named on their line\n"
    "  --sd-direction=MGON    SD of a direction for --adjust (default 1.0 mgon)\n"
    "  --sd-distance=A,B      SD of a distance, A mm + B ppm (default 3,2)\n"
    "  --sd-zenith=MGON       SD of a zenith angle (default 1.5 mgon)\n"
    "  --sd-centering=MM      SD of centring the instrument and each target, per\n"
    "                         axis (default 1 mm)\n"
    "  --sigma0=WHICH         a-priori (default) or a-posteriori: the SDs and\n"
    "                         ellipses scaled by the adjustment's sigma0\n"
    "  --refraction=K         heights with the term (1-K) D^2/2R (curvature and\n"
    "                         refraction)\n"
    "  --residuals=FILE.csv   with --adjust, one CSV row per observation: residual,\n"
    "                         SD, redundancy number, standardized residual, flag\n"
    "  --plot=FILE.svg        a plan view of the stations and points\n"
    "  --report=FILE.html     a self-contained report page: plan, stations,\n"
    "                         records\n"
    "  --keep-line-endings    hand the download over byte for byte, without\n"
    "                         giving LF line ends a CR\n"
    "  --limit=N              bounded import: the grid's line limit is N reads\n"
    "  --threads=1|2          2 (default): the survey and writers run beside the\n"
    "                         import; 1: all on one thread (the same output)\n"
    "  --plugin=PATH          the plug-in module to load (default: the installed\n"
    "                         one)\n"
    "  -q, --quiet            no notes, warnings or summary on stderr (errors\n"
    "                         still)\n"
    "  --strict               any warning about the download makes the exit code\n"
    "                         65 (the output is still written)\n"
    "  --check                write no records: the download's warnings and a\n"
    "                         summary, exit 0 when it is clean, 65 otherwise\n"
    "  -h, --help             show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --                     end of the options: what follows is FILE\n"
    "\n"
    "Examples:\n"
    "  $ r326-import --check site.txt\n"
    "  $ r326-import --control known.csv -o site.csv site.txt\n"
    "  $ r326-import --control known.csv -o a.dxf --plot a.svg a.txt\n"
    "  $ r326-import --control k.csv --crs EPSG:25833 -o a.gpkg a.txt\n";

const char* const kPlotExtensions[] = {".svg"};
const std::size_t kPlotExtensionCount = std::size(kPlotExtensions);

namespace {

Failure UsageError(const std::string& message)
{
    return Failure{ErrorKind::Usage, message};
}

bool ParseLimit(const std::string& text, std::uint32_t& limit)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, limit);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension of the last name in `path`, dot included, in lower case;
// empty when the name has none (or only a leading dot).
std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return {};
    return Lower(path.substr(dot));
}

// An output format: its --format name, the -o extension it is taken from
// (nullptr: none), further extensions it accepts, and what it writes.
struct FormatEntry {
    const char* name;
    OutputFormat format;
    GisFormat gisFormat;  // with OutputFormat::Gis
    const char* extension;
    std::vector<const char*> alsoAccepts;
    const char* what;
};

const std::vector<FormatEntry>& Formats()
{
    static const std::vector<FormatEntry> formats = {
        {"table", OutputFormat::Table, GisFormat::Gpkg, ".txt", {},
         "an aligned table for reading (default)"},
        {"csv", OutputFormat::Csv, GisFormat::Gpkg, ".csv", {},
         "RFC 4180 CSV, a .csvt of column types beside it"},
        {"jsonl", OutputFormat::Jsonl, GisFormat::Gpkg, ".jsonl", {},
         "one JSON object per record, every field exact"},
        {"pnezd", OutputFormat::Pnezd, GisFormat::Gpkg, nullptr, {".txt", ".csv"},
         "CAD point list P,N,E,Z,D"},
        {"gpkg", OutputFormat::Gis, GisFormat::Gpkg, ".gpkg", {},
         "GeoPackage: layers points and stations"},
        {"geojson", OutputFormat::Gis, GisFormat::GeoJson, ".geojson", {".json"},
         "GeoJSON points and stations; needs --crs"},
        {"kml", OutputFormat::Gis, GisFormat::Kml, ".kml", {},
         "KML folders points and stations; needs --crs"},
        {"dxf", OutputFormat::Gis, GisFormat::Dxf, ".dxf", {},
         "DXF drawing in metres: points, labels, stations"},
    };
    return formats;
}

// The format whose name is `name` in any case; nullptr for none.
const FormatEntry* FormatNamed(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const FormatEntry& entry : Formats())
        if (lower == entry.name) return &entry;
    return nullptr;
}

// The format that an -o extension (lower case) stands for; nullptr for none.
const FormatEntry* FormatOfExtension(const std::string& extension)
{
    for (const FormatEntry& entry : Formats())
        if (entry.extension != nullptr && extension == entry.extension) return &entry;
    return nullptr;
}

bool Accepts(const FormatEntry& entry, const std::string& extension)
{
    if (entry.extension != nullptr && extension == entry.extension) return true;
    for (const char* also : entry.alsoAccepts)
        if (extension == also) return true;
    return false;
}

std::string FormatNameList()
{
    std::string list;
    for (const FormatEntry& entry : Formats()) list += (list.empty() ? "" : ", ") + std::string(entry.name);
    return list;
}

// Suggestions are made for names at most this many edits away, and at most
// a third of the name (so that "-x" suggests nothing).
constexpr std::size_t kMostSuggestedEdits = 2;
constexpr std::size_t kNameCharsPerEdit = 3;

// " (did you mean 'X'?)" for the candidate nearest `given`, or empty when
// none is near enough.
std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates)
{
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(Lower(given), candidate);
        if (best == nullptr || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    const std::size_t allowed =
        std::min(kMostSuggestedEdits, std::max<std::size_t>(1, given.size() / kNameCharsPerEdit));
    if (best == nullptr || bestDistance == 0 || bestDistance > allowed) return {};
    return " (did you mean '" + *best + "'?)";
}

// The long options that take a value, and what a missing one means.
struct ValueOption {
    const char* name;
    const char* needs;
};
constexpr ValueOption kValueOptions[] = {
    {"--format", "--format needs a format name (r326-import --formats lists them)"},
    {"--crs", "--crs needs a coordinate system"},
    {"--control", "--control needs a file name"},
    {"--station-report", "--station-report needs a file name"},
    {"--plot", "--plot needs a file name"},
    {"--report", "--report needs a file name"},
    {"--station", "--station needs NAME=E,N,H[,ORIENT]"},
    {"--stations", "--stations needs a file name"},
    {"--limit", "--limit needs a number"},
    {"--threads", "--threads needs 1 or 2"},
    {"--orientation-tolerance", "--orientation-tolerance needs a number of mgon"},
    {"--backsight-tolerance", "--backsight-tolerance needs a number of mm"},
    {"--face-tolerance", "--face-tolerance needs a number of mgon"},
    {"--repeat-tolerance", "--repeat-tolerance needs a number of mm"},
    {"--plugin", "--plugin needs a path"},
    {"-o", "-o needs a file name"},
    {"--sd-direction", "--sd-direction needs a standard deviation in mgon"},
    {"--sd-distance", "--sd-distance needs A,B (mm and ppm)"},
    {"--sd-zenith", "--sd-zenith needs a standard deviation in mgon"},
    {"--sd-centering", "--sd-centering needs a standard deviation in mm"},
    {"--sigma0", "--sigma0 needs a-priori or a-posteriori"},
    {"--refraction", "--refraction needs a coefficient K"},
    {"--residuals", "--residuals needs a file name"},
};

// A number of an option: the whole text, finite; `positive` asks for > 0.
double ParseOptionNumber(const std::string& name, const std::string& text, bool positive)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value) ||
        (positive && !(value > 0.0)))
        throw Failure{ErrorKind::Usage, name + (positive ? " takes a number above 0" : " takes a number") +
                                            ", not '" + text + "'"};
    return value;
}

// The options without a value: a setting, or a command.
struct FlagOption {
    const char* name;
    bool Options::*setting;  // nullptr for a command
    Command command;
};
constexpr FlagOption kFlagOptions[] = {
    {"--help", nullptr, Command::Help},
    {"-h", nullptr, Command::Help},
    {"--version", nullptr, Command::Version},
    {"--formats", nullptr, Command::Formats},
    {"--force", &Options::force, Command::Import},
    {"--curvature", &Options::curvature, Command::Import},
    {"--adjust", &Options::adjust, Command::Import},
    {"--keep-line-endings", &Options::keepLineEndings, Command::Import},
    {"--quiet", &Options::quiet, Command::Import},
    {"-q", &Options::quiet, Command::Import},
    {"--strict", &Options::strict, Command::Import},
    {"--check", &Options::check, Command::Import},
};

std::vector<std::string> OptionNames()
{
    std::vector<std::string> names;
    for (const ValueOption& option : kValueOptions) names.emplace_back(option.name);
    for (const FlagOption& option : kFlagOptions) names.emplace_back(option.name);
    return names;
}

// The tolerance of a survey check an option sets; nullptr for other options.
double* CheckTolerance(const std::string& name, Options& options)
{
    if (name == "--orientation-tolerance") return &options.tolerances.orientationMgon;
    if (name == "--backsight-tolerance") return &options.tolerances.backsightMm;
    if (name == "--face-tolerance") return &options.tolerances.faceMgon;
    if (name == "--repeat-tolerance") return &options.tolerances.repeatMm;
    return nullptr;
}

// The --format value, as given; empty when there was none.
void SetFormat(const std::string& text, Options& options)
{
    const FormatEntry* entry = FormatNamed(text);
    if (entry == nullptr) {
        std::vector<std::string> names;
        for (const FormatEntry& format : Formats()) names.emplace_back(format.name);
        std::string suggestion = DidYouMean(text, names);
        if (suggestion.empty()) suggestion = " (" + FormatNameList() + ")";
        throw UsageError("unknown format '" + text + "'" + suggestion);
    }
    options.format = entry->format;
    options.gisFormat = entry->gisFormat;
}

// Takes the value `value` of the option `name`; `format` keeps --format.
void SetValue(const std::string& name, const std::string& value, const char* needs,
              Options& options, std::string& format)
{
    if (name == "--format") {
        SetFormat(value, options);
        format = value;
    } else if (name == "--station") {
        options.stationOptions.push_back(value);
    } else if (name == "--stations") {
        if (value.empty()) throw UsageError(needs);
        options.stationFiles.push_back(value);
    } else if (name == "--control") {
        if (value.empty()) throw UsageError(needs);
        options.controlFiles.push_back(value);
    } else if (name == "--crs") {
        if (value.empty()) throw UsageError(needs);
        options.crs = value;
    } else if (name == "--station-report" || name == "--plot" || name == "--report") {
        if (value.empty()) throw UsageError(needs);
        std::string& path = name == "--plot"     ? options.plotPath
                            : name == "--report" ? options.reportPath
                                                 : options.stationReportPath;
        path = value;
    } else if (double* tolerance = CheckTolerance(name, options)) {
        const double parsed = ParseOptionNumber(name, value, false);
        if (parsed < 0.0) throw UsageError(name + " takes a number of 0 or more, not '" + value + "'");
        *tolerance = parsed;
    } else if (name == "--limit") {
        if (!ParseLimit(value, options.limit))
            throw UsageError("--limit takes a count from 0 to 4294967295, not '" + value + "'");
        options.bounded = true;
    } else if (name == "--threads") {
        if (value == "1" || value == "2")
            options.threads = value == "1" ? 1u : 2u;
        else
            throw UsageError("--threads takes 1 or 2, not '" + value + "'");
    } else if (name == "--plugin") {
        if (value.empty()) throw UsageError(needs);
        options.pluginPath = value;
    } else if (name == "-o") {
        if (value.empty()) throw UsageError(needs);
        options.outputPath = value;
    } else if (name == "--sd-direction") {
        options.sdDirectionMgon = ParseOptionNumber(name, value, true);
    } else if (name == "--sd-zenith") {
        options.sdZenithMgon = ParseOptionNumber(name, value, true);
    } else if (name == "--sd-centering") {
        options.sdCenteringMm = ParseOptionNumber(name, value, false);
        if (options.sdCenteringMm < 0.0) throw UsageError("--sd-centering takes 0 mm or more");
    } else if (name == "--sigma0") {
        if (value != "a-priori" && value != "a-posteriori")
            throw UsageError("--sigma0 takes a-priori or a-posteriori, not '" + value + "'");
        options.sigma0APosteriori = value == "a-posteriori";
    } else if (name == "--sd-distance") {
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos) throw UsageError(needs);
        options.sdDistanceMm = ParseOptionNumber(name, value.substr(0, comma), true);
        options.sdDistancePpm = ParseOptionNumber(name, value.substr(comma + 1), false);
        if (options.sdDistancePpm < 0.0) throw UsageError("--sd-distance takes B of 0 or more");
    } else if (name == "--refraction") {
        options.refractionK = ParseOptionNumber(name, value, false);
        options.refraction = true;
    } else if (name == "--residuals") {
        if (value.empty()) throw UsageError(needs);
        options.residualsPath = value;
    }
}

// The format of an -o file: the one --format named (`given`, empty: none),
// which must not contradict the file's extension, or the one its extension
// stands for.
void ResolveFormat(const std::string& given, Options& options)
{
    if (!options.WritesToFile()) return;
    const std::string extension = ExtensionOf(options.outputPath);
    const FormatEntry* byExtension = FormatOfExtension(extension);
    if (!given.empty()) {
        const FormatEntry* named = FormatNamed(given);
        if (byExtension != nullptr && !Accepts(*named, extension))
            throw UsageError("-o '" + options.outputPath + "' names a " + byExtension->name +
                             " file but --format is " + named->name +
                             ": give the file the format's extension, or leave out --format");
        return;
    }
    if (byExtension == nullptr)
        throw UsageError("cannot tell the format of -o '" + options.outputPath +
                         "' from its extension: give --format (r326-import --formats lists them)");
    options.format = byExtension->format;
    options.gisFormat = byExtension->gisFormat;
}

// True when `path` names something that exists and is no regular file or
// folder: a device or a FIFO.
bool IsDevice(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Refuses a side output `path` of `option` whose extension is none of
// `extensions`: what is written there is of that kind whatever its name.
template <std::size_t N>
void CheckSideExtension(const char* option, const std::string& path, const char* what,
                        const char* const (&extensions)[N])
{
    // "-" is the standard output, and a device (/dev/null) needs no name of
    // its kind.
    if (path.empty() || path == "-" || IsDevice(path)) return;
    const std::string extension = ExtensionOf(path);
    std::string accepted;
    for (const char* allowed : extensions) {
        if (extension == allowed) return;
        accepted += (accepted.empty() ? "" : ", ") + std::string(allowed);
    }
    throw UsageError(std::string(option) + " '" + path + "': " + what + " is written as " +
                     accepted + "; give the file that extension");
}

// The report page's extensions, and those of the CSV side outputs.
const char* const kReportExtensions[] = {".html", ".htm"};
const char* const kCsvExtensions[] = {".csv"};

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b)
{
    // Three rows of the distance table: d[i][j] is the distance of the
    // first i characters of a and the first j of b.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::string VersionText()
{
    return std::string("r326-import ") + kProjectVersion + "\n";
}

std::string FormatsText()
{
    // Columns of the list: name, extensions, description.
    constexpr std::size_t kExtensionColumn = 11;
    constexpr std::size_t kWhatColumn = 31;
    std::string text = "Formats (--format NAME, or taken from the extension of -o FILE):\n";
    for (const FormatEntry& entry : Formats()) {
        std::string line = "  " + std::string(entry.name);
        line.resize(std::max(line.size() + 1, kExtensionColumn), ' ');
        if (entry.extension != nullptr) line += std::string(entry.extension) + " ";
        for (const char* also : entry.alsoAccepts) line += "(" + std::string(also) + ") ";
        line.resize(std::max(line.size(), kWhatColumn), ' ');
        text += line + entry.what + "\n";
    }
    text += "An extension in parentheses is accepted with --format, not taken alone.\n";
    return text;
}

Command ParseCommandLine(int argc, char** argv, Options& options)
{
    Command command = Command::Import;
    std::vector<std::string> operands;
    std::string format;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value", or "-oFILE" for the one short option with a value.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        if (arg.compare(0, 2, "--") == 0) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
        } else if (arg.compare(0, 2, "-o") == 0 && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
            inlineValue = true;
        }

        const ValueOption* valueOption = nullptr;
        for (const ValueOption& option : kValueOptions)
            if (name == option.name) valueOption = &option;
        const FlagOption* flag = nullptr;
        for (const FlagOption& option : kFlagOptions)
            if (name == option.name) flag = &option;
        if (valueOption != nullptr) {
            if (!inlineValue) {
                if (i + 1 >= argc) throw UsageError(valueOption->needs);
                value = argv[++i];
            }
            SetValue(name, value, valueOption->needs, options, format);
        } else if (flag != nullptr) {
            if (inlineValue) throw UsageError("option '" + name + "' takes no value");
            if (flag->setting != nullptr)
                options.*(flag->setting) = true;
            else
                command = flag->command;
        } else {
            throw UsageError("unknown option '" + arg + "'" + DidYouMean(name, OptionNames()));
        }
    }
    if (command != Command::Import) return command;
    if (operands.empty()) throw UsageError("no download file given");
    if (operands.size() > 1)
        throw UsageError("one download at a time: '" + operands[0] + "' and '" + operands[1] + "'");
    options.file = operands[0];
    if (options.check && !options.outputPath.empty())
        throw UsageError("--check writes no records: it takes no -o");
    ResolveFormat(format, options);
    CheckSideExtension("--plot", options.plotPath, "the plan", kPlotExtensions);
    CheckSideExtension("--report", options.reportPath, "the report", kReportExtensions);
    CheckSideExtension("--station-report", options.stationReportPath, "the station report",
                       kCsvExtensions);
    CheckSideExtension("--residuals", options.residualsPath, "the residuals table", kCsvExtensions);
    if (options.force && !options.WritesToFile() && options.stationReportPath.empty() &&
        options.residualsPath.empty() && !options.DrawsPlan())
        throw UsageError("--force needs -o FILE");
    if (options.curvature && !options.LocatesPoints())
        throw UsageError("--curvature needs coordinates (--station, --stations or --control)");
    if (options.format == OutputFormat::Pnezd && !options.LocatesPoints())
        throw UsageError("--format pnezd needs coordinates (--station, --stations or --control)");
    if (!options.crs.empty() && options.format != OutputFormat::Gis && !options.DrawsPlan())
        throw UsageError("--crs needs --format gpkg, geojson, kml or dxf, or --plot or --report");
    if (!options.residualsPath.empty() && !options.adjust)
        throw UsageError("--residuals needs --adjust");
    if (options.adjust && options.check)
        throw UsageError("--check writes nothing: it takes no --adjust");
    return Command::Import;
}

}  // namespace r326
