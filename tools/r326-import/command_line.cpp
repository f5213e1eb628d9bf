#include "tools/r326-import/command_line.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "reference_host/build_config.h"
#include "text/error_kind.h"

namespace r326 {

const char* const kPlotExtensions[] = {".svg"};
const std::size_t kPlotExtensionCount = std::size(kPlotExtensions);

namespace {

Failure UsageError(const std::string& message)
{
    return Failure{ErrorKind::Usage, message};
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

// Where the system keeps its devices (the null device, terminals).
constexpr const char* kDeviceFolder = "/dev/";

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
    // A device named without --format (-o /dev/null beside --plot) takes
    // the default table, as the standard output does.
    if (byExtension == nullptr && extension.empty() && options.outputPath.rfind(kDeviceFolder, 0) == 0)
        return;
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

// One argument that names an option: its name, and its value when it is
// joined to the name ("--name=value", "-oFILE").
struct OptionArgument {
    std::string name;
    std::string value;
    bool inlineValue = false;
};

OptionArgument SplitOption(const std::string& arg)
{
    OptionArgument split{arg, {}, false};
    if (arg.compare(0, 2, "--") == 0) {
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) split = {arg.substr(0, equals), arg.substr(equals + 1), true};
    } else if (const OptionRow* joined = JoinedShortOption(arg)) {
        const std::size_t length = std::strlen(joined->shortName);
        split = {arg.substr(0, length), arg.substr(length), true};
    }
    return split;
}

// Takes the option `arg` (argv[i]), its value from argv[i + 1] when it is
// not joined to it (moving i on); a command it names goes to `command`.
void TakeOption(const std::string& arg, int argc, char** argv, int& i, ParsedOptions& parsed,
                Command& command)
{
    OptionArgument given = SplitOption(arg);
    const OptionRow* row = FindOption(given.name);
    if (row == nullptr)
        throw UsageError("unknown option '" + arg + "'" + DidYouMean(given.name, SuggestedNames()));
    if (row->kind == OptionKind::Value) {
        if (!given.inlineValue) {
            if (i + 1 >= argc) throw UsageError(row->needs);
            given.value = argv[++i];
        }
        row->take(*row, given.value, parsed);
        return;
    }
    if (given.inlineValue) throw UsageError("option '" + given.name + "' takes no value");
    if (row->kind == OptionKind::Switch)
        parsed.options.*(row->setting) = true;
    else
        command = row->command;
}

// The --format name of `format` (not a GIS one).
std::string FormatNameOf(OutputFormat format)
{
    for (const FormatEntry& entry : Formats())
        if (entry.format == format) return entry.name;
    return "";
}

// The options that only go with others, and the file names of the kind
// their option writes.
void CheckCombinations(const std::string& format, Options& options)
{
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
    if ((options.format == OutputFormat::Pnezd || options.format == OutputFormat::Points ||
         options.format == OutputFormat::Landxml) &&
        !options.LocatesPoints())
        throw UsageError("--format " + FormatNameOf(options.format) +
                         " needs coordinates (--station, --stations or --control)");
    if (!options.residualsPath.empty() && !options.adjust)
        throw UsageError("--residuals needs --adjust");
    if (options.adjust && options.check)
        throw UsageError("--check writes nothing: it takes no --adjust");
    if (options.fitKind == FitKind::Rigid && options.fitToPath.empty())
        throw UsageError("--fit needs --fit-to");
    if (!options.fitToPath.empty() && options.check)
        throw UsageError("--check writes nothing: it takes no --fit-to");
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
    ParsedOptions parsed{options, {}};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-')
            operands.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else
            TakeOption(arg, argc, argv, i, parsed, command);
    }
    if (command != Command::Import) return command;
    if (operands.empty()) throw UsageError("no download file given");
    options.files = operands;
    CheckCombinations(parsed.format, options);
    return Command::Import;
}

}  // namespace r326
