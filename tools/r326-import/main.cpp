// r326-import: the reference host. Loads the plug-in by its exported name,
// imports one Pentax R-326N download into a record grid and prints the
// records.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "plugin_loader.h"
#include "record_grid.h"
#include "record_output.h"

namespace {

// Exit codes, as sysexits.h numbers them.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;      // bad command line
constexpr int kExitNoInput = 66;    // the download cannot be opened
constexpr int kExitSoftware = 70;   // the plug-in cannot be loaded or resolved
constexpr int kExitIoError = 74;    // reading the download failed

// The value handed to SetHCurCdp: the reference host has one coordinate
// database, number 1.
constexpr std::uint32_t kReferenceHostCdp = 1;

constexpr const char* kVersion = "1.0.0";

constexpr const char* kUsage =
    "usage: r326-import [--limit N] [--format table|jsonl] [--plugin PATH] FILE\n"
    "Imports a Pentax R-326N download (CR LF line ends) through the r326_quorvane\n"
    "plug-in and prints its polar observation records.\n"
    "\n"
    "  --limit N        bounded import: the grid's line limit is N reads\n"
    "  --format table   an aligned table for reading (default)\n"
    "  --format jsonl   one JSON object per record, every field exact\n"
    "  --plugin PATH    the plug-in module to load (default: beside this program)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

enum class Format { Table, Jsonl };

struct Options {
    bool bounded = false;
    std::uint32_t limit = 0;
    Format format = Format::Table;
    std::string pluginPath;
    std::string file;
};

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "r326-import: %s\n", message.c_str());
    return code;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "r326-import: %s\n%s", message.c_str(), "Try 'r326-import --help'.\n");
    return kExitUsage;
}

bool ParseLimit(const std::string& text, std::uint32_t& limit)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, limit);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

// Parses the command line into `options`. Returns -1 to go on, otherwise the
// exit code to end with.
int ParseArguments(int argc, char** argv, Options& options)
{
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            if (!value(text)) return UsageError("--format needs table or jsonl");
            if (text == "table")
                options.format = Format::Table;
            else if (text == "jsonl")
                options.format = Format::Jsonl;
            else
                return UsageError("unknown format '" + text + "' (table or jsonl)");
        } else if (arg == "--plugin") {
            if (!value(options.pluginPath)) return UsageError("--plugin needs a path");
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
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The output is the same bytes as on Linux: no LF to CR LF translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Options options;
    if (const int code = ParseArguments(argc, argv, options); code >= 0) return code;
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

    TRecordGrid grid(options.limit);
    plugin.insertRecsFromTxt(kReferenceHostCdp, grid, stream, std::string(), options.bounded);
    if (stream.bad()) return Fail(kExitIoError, "error reading '" + options.file + "'");

    const std::string out = options.format == Format::Jsonl ? FormatJsonLines(grid.Rows())
                                                            : FormatTable(grid.Rows());
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return Fail(kExitIoError, "cannot write the output");
    return kExitOk;
}
