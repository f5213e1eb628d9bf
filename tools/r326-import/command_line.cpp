#include "command_line.h"

#include <charconv>
#include <cstdio>

#include "exit_codes.h"

namespace r326 {

const char* const kUsage =
    "usage: r326-import [OPTIONS] FILE\n"
    "Imports a Pentax R-326N download through the r326_quorvane plug-in and\n"
    "prints its polar observation records.\n"
    "\n"
    "  --format table|csv|jsonl  an aligned table (default), RFC 4180 CSV, or JSON Lines\n"
    "  -o FILE                   write the output to FILE instead of standard output\n"
    "  --force                   with -o, replace FILE if it exists\n"
    "  --station NAME=E,N,H[,O]  coordinates of station NAME, orientation O in gon (repeatable)\n"
    "  --stations FILE           station coordinates from a CSV file with the header\n"
    "                            name,easting,northing,height[,orientation]\n"
    "  --curvature               add the earth-curvature term to the point heights\n"
    "  --keep-line-endings       hand a file with LF line ends over unchanged\n"
    "  --limit N                 bounded import: the grid's line limit is N reads\n"
    "  --plugin PATH             the plug-in module to load (default: beside this program)\n"
    "  --quiet                   no notes and no summary on stderr (errors still)\n"
    "  --help                    show this help and exit\n"
    "  --version                 show the version and exit\n";

namespace {

constexpr const char* kVersion = "1.1.0";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "r326-import: %s\nTry 'r326-import --help'.\n", message.c_str());
    return kExitUsage;
}

bool ParseLimit(const std::string& text, std::uint32_t& limit)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, limit);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, Options& options)
{
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value of an option that takes one: the next argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("r326-import %s\n", kVersion);
            return kExitOk;
        } else if (arg == "--limit") {
            if (!value(text)) return UsageError("--limit needs a number");
            if (!ParseLimit(text, options.limit))
                return UsageError("--limit takes a count from 0 to 4294967295, not '" + text + "'");
            options.bounded = true;
        } else if (arg == "--format") {
            if (!value(text)) return UsageError("--format needs table, csv or jsonl");
            if (text == "table")
                options.format = OutputFormat::Table;
            else if (text == "csv")
                options.format = OutputFormat::Csv;
            else if (text == "jsonl")
                options.format = OutputFormat::Jsonl;
            else
                return UsageError("unknown format '" + text + "' (table, csv or jsonl)");
        } else if (arg == "-o") {
            if (!value(options.outputPath) || options.outputPath.empty())
                return UsageError("-o needs a file name");
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--station") {
            if (!value(text)) return UsageError("--station needs NAME=E,N,H[,ORIENT]");
            options.stationOptions.push_back(text);
        } else if (arg == "--stations") {
            if (!value(text)) return UsageError("--stations needs a file name");
            options.stationFiles.push_back(text);
        } else if (arg == "--curvature") {
            options.curvature = true;
        } else if (arg == "--keep-line-endings") {
            options.keepLineEndings = true;
        } else if (arg == "--plugin") {
            if (!value(options.pluginPath)) return UsageError("--plugin needs a path");
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else if (haveFile) {
            return UsageError("one download at a time: '" + options.file + "' and '" + arg + "'");
        } else {
            options.file = arg;
            haveFile = true;
        }
    }
    if (!haveFile) return UsageError("no download file given");
    if (options.force && options.outputPath.empty()) return UsageError("--force needs -o FILE");
    if (options.curvature && !options.LocatesPoints())
        return UsageError("--curvature needs station coordinates (--station or --stations)");
    return -1;
}

}  // namespace r326
