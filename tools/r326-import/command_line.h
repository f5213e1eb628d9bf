#pragma once
// The reference host's command line.

#include <cstdint>
#include <string>
#include <vector>

namespace r326 {

enum class OutputFormat { Table, Csv, Jsonl };

struct Options {
    bool bounded = false;
    std::uint32_t limit = 0;
    OutputFormat format = OutputFormat::Table;
    std::string pluginPath;   // empty: the plug-in beside the executable
    std::string outputPath;   // empty: standard output
    bool force = false;       // replace an existing output file
    std::vector<std::string> stationOptions;  // NAME=E,N,H[,ORIENT], in order
    std::vector<std::string> stationFiles;
    bool curvature = false;
    bool keepLineEndings = false;
    bool quiet = false;
    std::string file;

    bool LocatesPoints() const { return !stationOptions.empty() || !stationFiles.empty(); }
};

// The help text: every option, one line each.
extern const char* const kUsage;

// Parses argv into `options`. Returns -1 to go on with the import, or the
// exit code to end with at once (after --help, --version or a usage error,
// which it reports on stderr).
int ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace r326
