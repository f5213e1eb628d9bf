// Import throughput against the physical baseline: a bare loop of
// istream::getline(buffer, 200) over the same file, in the same run.
// Sizes from 1,000 to 1,000,000 point blocks, 100 points to a station.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bench/null_grid.h"
#include "import/r326_quorvane.h"
#include "standin/record_grid.h"
#include "tests/support/download_writer.h"

namespace r326 {

namespace {

constexpr long kPointsPerStation = 100;
constexpr std::streamsize kLineBuffer = 200;

struct Download {
    std::string path;
    std::size_t bytes = 0;
};

// The generated download of `points` point blocks, written once per run.
const Download& DownloadOf(long points)
{
    static std::map<long, Download> downloads;
    Download& download = downloads[points];
    if (download.bytes == 0) {
        const char* folder = std::getenv("R326_BENCH_DIR");
        download.path = std::string(folder ? folder : "/tmp") + "/r326_bench_" +
                        std::to_string(points) + ".txt";
        download.bytes = WriteDownload(download.path, points, kPointsPerStation);
        if (download.bytes == 0) std::fprintf(stderr, "cannot write %s\n", download.path.c_str());
    }
    return download;
}

void SetRates(benchmark::State& state, const Download& download, long points)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * download.bytes));
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/point"] = benchmark::Counter(
        static_cast<double>(points),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GetlineBaseline(benchmark::State& state)
{
    const long points = state.range(0);
    const Download& download = DownloadOf(points);
    char line[kLineBuffer];
    for (auto _ : state) {
        std::ifstream stream(download.path, std::ios::binary);
        std::size_t lines = 0;
        while (stream.getline(line, kLineBuffer)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    SetRates(state, download, points);
}

void BM_Import(benchmark::State& state)
{
    const long points = state.range(0);
    const Download& download = DownloadOf(points);
    // One grid for all iterations, sized by an import before the timing:
    // its rows keep their room, so the figure holds the import and the copy
    // of each record, not the growth of the host's grid.
    TRecordGrid grid;
    {
        std::ifstream stream(download.path, std::ios::binary);
        InsertRecsFromTxt(1, grid, stream, std::string(), false);
    }
    for (auto _ : state) {
        grid.Clear();
        std::ifstream stream(download.path, std::ios::binary);
        InsertRecsFromTxt(1, grid, stream, std::string(), false);
        if (grid.Rows().size() != static_cast<std::size_t>(points)) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(grid.Rows().data());
    }
    SetRates(state, download, points);
}

// The same import into a grid that keeps nothing and checks nothing: the
// share of the figure above that goes to copying each record into the
// host's grid.
void BM_ImportNoCopy(benchmark::State& state)
{
    const long points = state.range(0);
    const Download& download = DownloadOf(points);
    for (auto _ : state) {
        std::ifstream stream(download.path, std::ios::binary);
        NullGrid grid;
        InsertRecsFromTxt(1, grid, stream, std::string(), false);
        if (grid.Records() != static_cast<std::size_t>(points)) state.SkipWithError("records lost");
    }
    SetRates(state, download, points);
}

void BM_ReferenceHostCsv(benchmark::State& state)
{
    const long points = state.range(0);
    const Download& download = DownloadOf(points);
    const char* host = std::getenv("R326_IMPORT");
    if (host == nullptr) {
        state.SkipWithError("R326_IMPORT names no reference host");
        return;
    }
    const std::string command = std::string(host) + " --quiet --format csv --force -o " +
                                download.path + ".csv " + download.path;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the reference host failed");
    SetRates(state, download, points);
}

#define R326_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_GetlineBaseline)->R326_SIZES;
BENCHMARK(BM_Import)->R326_SIZES;
BENCHMARK(BM_ImportNoCopy)->Arg(100000)->Unit(benchmark::kMillisecond);
// A whole process: wall-clock time, not this process's CPU time.
BENCHMARK(BM_ReferenceHostCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace r326

BENCHMARK_MAIN();
