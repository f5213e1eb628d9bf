#include "tools/r326-import/command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "reference_host/build_config.h"
#include "text/error_kind.h"

namespace r326 {

const char* const kUsage =
    "usage: r326-import [OPTIONS] FILE\n"
    "Imports a Pentax R-326N download through the r326_quorvane plug-in and\n"
    "prints its polar observation records. FILE '-' reads the standard input.\n"
    "\n"
    "  --format=table|csv|jsonl  an aligned table (default), RFC 4180 CSV, or JSON Lines\n"
    "  --format=gpkg|geojson|kml|dxf\n"
    "                            GIS and CAD files of the points with coordinates (with -o)\n"
    "  --crs=CRS                 the GIS file's coordinate system (EPSG:25833, WKT, PROJ);\n"
    "                            GeoJSON and KML need it: they are WGS 84 longitude/latitude\n"
    "                            the plot and the report name it in their title block\n"
    "  -o FILE                   write the output to FILE ('-': standard output)\n"
    "  --force                   with -o, replace FILE if it exists\n"
    "  --station=NAME=E,N,H[,O]  coordinates of station NAME, orientation O in gon (repeatable)\n"
    "  --stations=FILE           station coordinates from a CSV file with the header\n"
    "                            name,easting,northing,height[,orientation]\n"
    "  --control=FILE            known points from a CSV file with the header\n"
    "                            name,easting,northing,height: stations of those names take\n"
    "                            their coordinates, observations of them orient the station\n"
    "  --curvature               add the earth-curvature term to the point heights\n"
    "  --orientation-tolerance=MGON  warn of a backsight this far from the others or from\n"
    "                            the given orientation (default 5)\n"
    "  --backsight-tolerance=MM  warn of a backsight whose distance or height difference\n"
    "                            differs this much from the coordinates' (default 10)\n"
    "  --face-tolerance=MGON     warn of a pointing in both faces with c or i beyond (default 10)\n"
    "  --repeat-tolerance=MM     warn of a point determined again this far from its\n"
    "                            earlier determinations (default 10)\n"
    "  --station-report=FILE     one CSV row per station: coordinates, orientation, backsights\n"
    "  --adjust                  adjust the whole job by least squares: SDs, error ellipses,\n"
    "                            global test, blunders named on their line\n"
    "  --sd-direction=MGON       SD of a direction for --adjust (default 1.0 mgon)\n"
    "  --sd-distance=A,B         SD of a distance, A mm + B ppm (default 3,2)\n"
    "  --sd-zenith=MGON          SD of a zenith angle (default 1.5 mgon)\n"
    "  --refraction=K            heights with the term (1-K) D^2/2R (curvature and refraction)\n"
    "  --residuals=FILE.csv      with --adjust, one CSV row per observation: residual, SD,\n"
    "                            redundancy number, standardized residual, flag\n"
    "  --plot=FILE.svg           a plan view of the stations and points\n"
    "  --report=FILE.html        a self-contained report page: plan, stations, records\n"
    "  --keep-line-endings       hand the download over byte for byte, without\n"
    "                            giving LF line ends a CR\n"
    "  --limit=N                 bounded import: the grid's line limit is N reads\n"
    "  --threads=1|2             2 (default): the survey and writers run beside the\n"
    "                            import; 1: all on one thread (the same output)\n"
    "  --plugin=PATH             the plug-in module to load (default: the installed one)\n"
    "  --quiet                   no notes, warnings or summary on stderr (errors still)\n"
    "  --strict                  any warning about the download makes the exit code 65\n"
    "                            (the output is still written)\n"
    "  --check                   write no records: the download's warnings and a summary,\n"
    "                            exit 0 when it is clean, 65 otherwise\n"
    "  -h, --help                show this help and exit\n"
    "  --version                 show the version and exit\n"
    "  --                        end of the options: what follows is FILE\n"
    "\n"
    "Exit codes: 0 done, 64 usage error, 65 no point blocks, a bad station or\n"
    "control file row, or warnings with --strict or --check, 66 a file cannot be opened, 70 the plug-in cannot be loaded,\n"
    "73 the output file exists or cannot be created, 74 reading or writing failed.\n";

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

// The long options that take a value, and what a missing one means.
struct ValueOption {
    const char* name;
    const char* needs;
};
constexpr ValueOption kValueOptions[] = {
    {"--format", "--format needs table, csv, jsonl, gpkg, geojson, kml or dxf"},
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

void SetFormat(const std::string& text, Options& options)
{
    if (text == "table")
        options.format = OutputFormat::Table;
    else if (text == "csv")
        options.format = OutputFormat::Csv;
    else if (text == "jsonl")
        options.format = OutputFormat::Jsonl;
    else if (const std::optional<GisFormat> gis = ParseGisFormat(text)) {
        options.format = OutputFormat::Gis;
        options.gisFormat = *gis;
    } else
        throw UsageError("unknown format '" + text + "' (table, csv, jsonl, gpkg, geojson, kml or dxf)");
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

// Takes the value `value` of the option `name`.
void SetValue(const std::string& name, const std::string& value, const char* needs,
              Options& options)
{
    if (name == "--format") {
        SetFormat(value, options);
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

// Takes the option `name` that has no value; false when there is none of
// that name.
bool SetFlag(const std::string& name, Options& options, Command& command)
{
    if (name == "--help" || name == "-h")
        command = Command::Help;
    else if (name == "--version")
        command = Command::Version;
    else if (name == "--force")
        options.force = true;
    else if (name == "--curvature")
        options.curvature = true;
    else if (name == "--adjust")
        options.adjust = true;
    else if (name == "--keep-line-endings")
        options.keepLineEndings = true;
    else if (name == "--quiet")
        options.quiet = true;
    else if (name == "--strict")
        options.strict = true;
    else if (name == "--check")
        options.check = true;
    else
        return false;
    return true;
}

}  // namespace

std::string VersionText()
{
    return std::string("r326-import ") + kProjectVersion + "\n";
}

Command ParseCommandLine(int argc, char** argv, Options& options)
{
    Command command = Command::Import;
    std::vector<std::string> operands;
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
        if (valueOption != nullptr) {
            if (!inlineValue) {
                if (i + 1 >= argc) throw UsageError(valueOption->needs);
                value = argv[++i];
            }
            SetValue(name, value, valueOption->needs, options);
        } else if (SetFlag(name, options, command)) {
            if (inlineValue) throw UsageError("option '" + name + "' takes no value");
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    if (command != Command::Import) return command;
    if (operands.empty()) throw UsageError("no download file given");
    if (operands.size() > 1)
        throw UsageError("one download at a time: '" + operands[0] + "' and '" + operands[1] + "'");
    options.file = operands[0];
    if (options.check && !options.outputPath.empty())
        throw UsageError("--check writes no records: it takes no -o");
    if (options.force && !options.WritesToFile() && options.stationReportPath.empty() &&
        options.residualsPath.empty() && !options.DrawsPlan())
        throw UsageError("--force needs -o FILE");
    if (options.curvature && !options.LocatesPoints())
        throw UsageError("--curvature needs coordinates (--station, --stations or --control)");
    if (!options.crs.empty() && options.format != OutputFormat::Gis && !options.DrawsPlan())
        throw UsageError("--crs needs --format gpkg, geojson, kml or dxf, or --plot or --report");
    if (!options.residualsPath.empty() && !options.adjust)
        throw UsageError("--residuals needs --adjust");
    if (options.adjust && options.check)
        throw UsageError("--check writes nothing: it takes no --adjust");
    return Command::Import;
}

}  // namespace r326
