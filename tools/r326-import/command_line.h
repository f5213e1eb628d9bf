#pragma once
// The reference host's command line: GNU conventions (options before and
// between operands, "--" ends them, "--opt=value" and "--opt value" alike,
// "-" for the standard input or output).

#include <cstdint>
#include <string>
#include <vector>

namespace r326 {

enum class OutputFormat { Table, Csv, Jsonl };

// What the command line asks for.
enum class Command { Import, Help, Version };

struct Options {
    bool bounded = false;
    std::uint32_t limit = 0;
    OutputFormat format = OutputFormat::Table;
    std::string pluginPath;   // empty: the installed plug-in or the one beside the executable
    std::string outputPath;   // empty or "-": standard output
    bool force = false;       // replace an existing output file
    std::vector<std::string> stationOptions;  // NAME=E,N,H[,ORIENT], in order
    std::vector<std::string> stationFiles;
    bool curvature = false;
    bool keepLineEndings = false;
    bool quiet = false;
    std::string file;         // "-": standard input

    bool LocatesPoints() const { return !stationOptions.empty() || !stationFiles.empty(); }
    bool WritesToFile() const { return !outputPath.empty() && outputPath != "-"; }
};

// The help text: every option, one line each.
extern const char* const kUsage;

// "r326-import VERSION" and a line end, the version of the project.
std::string VersionText();

// Parses argv into `options`. Throws Failure (exit 64) on a usage error.
Command ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace r326
