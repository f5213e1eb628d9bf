// import_pairs: the import against its baselines in back-to-back pairs, in
// one process. Each pair times the subject and its baseline one right after
// the other, the subject first in even pairs and second in odd ones, so
// both sides see the same state of a shared, noisy machine; the report
// takes the median of the per-pair ratios. Prints one JSON object a line:
//   {"figure": F, "points": N, "bytes": B, "repeats": K, "subject": [s...], "baseline": [s...]}
// with the seconds of one operation in every pair (the mean over K repeats
// of a sample, for sizes too small to time alone).
//
// usage: import_pairs [--pairs N] [--sizes A,B,...] [--host PATH --stations FILE] DIR
// DIR takes the generated downloads (and the reference host's output).

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/null_grid.h"
#include "import/r326_quorvane.h"
#include "standin/record_grid.h"
#include "tests/support/download_writer.h"

extern char** environ;

namespace r326 {

namespace {

constexpr long kPointsPerStation = 100;
// The reader's line buffer, as the plug-in reads: 200 bytes.
constexpr std::streamsize kLineBuffer = 200;
// A timed sample covers at least this many point blocks: a small download is
// imported several times over so that one sample is long enough to time.
constexpr long kPointsPerSample = 100000;
// The size the reference host and the grid that keeps nothing are measured at.
constexpr long kHostPoints = 100000;
// Pairs per figure unless --pairs says otherwise.
constexpr int kDefaultPairs = 21;
// The value handed to SetHCurCdp.
constexpr std::uint32_t kCdp = 1;

struct Options {
    int pairs = kDefaultPairs;
    std::vector<long> sizes{1000, 10000, 100000, 1000000};
    std::string host;
    std::string stations;
    std::string folder;
};

using Operation = std::function<bool()>;

double SecondsOf(const Operation& operation, long repeats, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < repeats; ++i) ok = operation() && ok;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(repeats);
}

void PrintSeries(const char* name, const std::vector<double>& seconds)
{
    std::printf("\"%s\": [", name);
    for (std::size_t i = 0; i < seconds.size(); ++i)
        std::printf("%s%.9g", i == 0 ? "" : ", ", seconds[i]);
    std::printf("]");
}

// Times `pairs` back-to-back pairs of `subject` and `baseline` after one
// untimed run of each, and prints the figure's line. False when an
// operation failed.
bool MeasurePairs(const char* figure, long points, std::size_t bytes, long repeats, int pairs,
                  const Operation& subject, const Operation& baseline)
{
    bool ok = subject() && baseline();
    std::vector<double> subjectSeconds;
    std::vector<double> baselineSeconds;
    for (int pair = 0; pair < pairs && ok; ++pair) {
        if (pair % 2 == 0) {
            subjectSeconds.push_back(SecondsOf(subject, repeats, ok));
            baselineSeconds.push_back(SecondsOf(baseline, repeats, ok));
        } else {
            baselineSeconds.push_back(SecondsOf(baseline, repeats, ok));
            subjectSeconds.push_back(SecondsOf(subject, repeats, ok));
        }
    }
    if (!ok) {
        std::fprintf(stderr, "import_pairs: %s at %ld points failed\n", figure, points);
        return false;
    }
    std::printf("{\"figure\": \"%s\", \"points\": %ld, \"bytes\": %zu, \"repeats\": %ld, ", figure,
                points, bytes, repeats);
    PrintSeries("subject", subjectSeconds);
    std::printf(", ");
    PrintSeries("baseline", baselineSeconds);
    std::printf("}\n");
    std::fflush(stdout);
    return true;
}

bool GetlineLoop(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    char line[kLineBuffer];
    std::size_t lines = 0;
    while (stream.getline(line, kLineBuffer)) ++lines;
    return lines > 0 && !stream.bad();
}

// The import into the host's grid, which keeps every record; the grid is
// sized before the timing, so its growth is not counted.
bool ImportKept(const std::string& path, TRecordGrid& grid, long points)
{
    grid.Clear();
    std::ifstream stream(path, std::ios::binary);
    InsertRecsFromTxt(kCdp, grid, stream, std::string(), false);
    return grid.Rows().size() == static_cast<std::size_t>(points);
}

bool ImportIntoNothing(const std::string& path, long points)
{
    std::ifstream stream(path, std::ios::binary);
    NullGrid grid;
    InsertRecsFromTxt(kCdp, grid, stream, std::string(), false);
    return grid.Records() == static_cast<std::size_t>(points);
}

// Runs the reference host as a whole process and waits for it.
bool RunProcess(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string DownloadPath(const Options& options, long points)
{
    return options.folder + "/r326_bench_" + std::to_string(points) + ".txt";
}

bool Measure(const Options& options)
{
    for (long points : options.sizes) {
        const std::string path = DownloadPath(options, points);
        const std::size_t bytes = WriteDownload(path, points, kPointsPerStation);
        if (bytes == 0) {
            std::fprintf(stderr, "import_pairs: cannot write %s\n", path.c_str());
            return false;
        }
        const long repeats = points >= kPointsPerSample ? 1 : kPointsPerSample / points;
        TRecordGrid grid;
        if (!ImportKept(path, grid, points)) return false;
        const Operation kept = [&] { return ImportKept(path, grid, points); };
        const Operation getline = [&] { return GetlineLoop(path); };
        if (!MeasurePairs("import/getline", points, bytes, repeats, options.pairs, kept, getline))
            return false;
        if (points != kHostPoints) continue;
        const Operation nothing = [&] { return ImportIntoNothing(path, points); };
        if (!MeasurePairs("import_keeping_nothing/getline", points, bytes, repeats, options.pairs,
                          nothing, getline))
            return false;
        if (options.host.empty()) continue;
        const std::vector<std::string> host{options.host, "--quiet", "--format", "csv",
                                            "--stations", options.stations, "--force", "-o",
                                            path + ".csv", path};
        const Operation process = [&] { return RunProcess(host); };
        if (!MeasurePairs("host_process/import", points, bytes, 1, options.pairs, process, kept))
            return false;
    }
    return true;
}

bool ParseSizes(const char* text, std::vector<long>& sizes)
{
    sizes.clear();
    const char* at = text;
    while (*at != '\0') {
        char* end = nullptr;
        const long size = std::strtol(at, &end, 10);
        if (end == at || size <= 0 || (*end != ',' && *end != '\0')) return false;
        sizes.push_back(size);
        at = *end == ',' ? end + 1 : end;
    }
    return !sizes.empty();
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: import_pairs [--pairs N] [--sizes A,B,...] [--host PATH --stations FILE] DIR\n");
    return EXIT_FAILURE;
}

}  // namespace

int RunImportPairs(int argc, char** argv)
{
    Options options;
    int at = 1;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        const std::string option = argv[at];
        const char* value = argv[at + 1];
        if (option == "--pairs") {
            options.pairs = std::atoi(value);
            if (options.pairs <= 0) return Usage();
        } else if (option == "--sizes") {
            if (!ParseSizes(value, options.sizes)) return Usage();
        } else if (option == "--host") {
            options.host = value;
        } else if (option == "--stations") {
            options.stations = value;
        } else {
            return Usage();
        }
    }
    if (at + 1 != argc || options.host.empty() != options.stations.empty()) return Usage();
    options.folder = argv[at];
    return Measure(options) ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::RunImportPairs(argc, argv);
}
