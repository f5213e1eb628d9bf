// The geometry unit per call, beside the bare mathematics-library calls
// each function makes, over the same 1,024 inputs in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

constexpr std::size_t kInputs = 1024;
// Must not exceed kInputs: both series benchmarks take their values from the front of the
// distances, 1,000 of the 1,024.
constexpr std::size_t kSeriesLength = 1000;
// pi/200, as the slope reduction converts gon to radians.
constexpr double kRadPerGon = 0.015707963267948967;

// Survey-sized inputs: distances 2 to 250, angles 0 to 400 gon.
struct Inputs {
    // Parallel arrays of kInputs values each, so one index is valid in all four.
    std::vector<double> distances, angles, firsts, seconds;
    Inputs()
    {
        unsigned long state = 326;
        // The shift leaves the upper 53 bits of the state, as many as a double holds exactly, and
        // the divisor is 2^53, so the result lies in [0, 1). The scaling below then gives, for
        // example, 2 + 248 * 0.5 = 126 for a distance and 500 * 0.5 - 250 = 0 for a coordinate
        // difference.
        auto next = [&state] {
            state = state * 6364136223846793005ul + 1442695040888963407ul;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (std::size_t i = 0; i < kInputs; ++i) {
            distances.push_back(2 + 248 * next());
            angles.push_back(400 * next());
            firsts.push_back(500 * next() - 250);
            seconds.push_back(500 * next() - 250);
        }
    }
};

// Builds the inputs on the first call and returns the same object afterwards. The benchmarks fetch
// it before their timed loop, so the generation is not counted.
const Inputs& TheInputs()
{
    static const Inputs inputs;
    return inputs;
}

// Turns the iteration count into single calls, so that the rates of loops with different numbers
// of calls can be compared. It belongs after the timed loop, when the iteration count is complete;
// `calls` must match what one pass of that loop really does.
void PerCall(benchmark::State& state, std::size_t calls)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * calls));
}

void BM_ReduceSlope(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kInputs; ++i) {
            double horizDist = 0.0;
            double vertDist = 0.0;
            ReduceSlope(horizDist, vertDist, in.distances[i], in.angles[i]);
            // Both results are handed to DoNotOptimize, otherwise the compiler could drop work
            // whose outcome nobody reads.
            benchmark::DoNotOptimize(horizDist);
            benchmark::DoNotOptimize(vertDist);
        }
    }
    PerCall(state, kInputs);
}

// Baseline for BM_ReduceSlope: one conversion, one sine and one cosine per input. At 100 gon the
// angle is pi/2, so the horizontal part is the whole distance and the vertical part is practically
// zero.
void BM_Libm_SinCos(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kInputs; ++i) {
            const double r = in.angles[i] * kRadPerGon;
            double horizDist = in.distances[i] * std::sin(r);
            double vertDist = in.distances[i] * std::cos(r);
            benchmark::DoNotOptimize(horizDist);
            benchmark::DoNotOptimize(vertDist);
        }
    }
    PerCall(state, kInputs);
}

void BM_BearingDistGon(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kInputs; ++i) {
            double distance = 0.0;
            double bearing = 0.0;
            benchmark::DoNotOptimize(BearingDistGon(in.firsts[i], in.seconds[i], distance, bearing));
            benchmark::DoNotOptimize(distance);
            benchmark::DoNotOptimize(bearing);
        }
    }
    PerCall(state, kInputs);
}

// Baseline for BM_BearingDistGon over the same pairs: one square root and one arc tangent. The
// angle stays in radians as atan2 returns it, from -pi to pi, with no conversion to gon and no
// shift into a positive range.
void BM_Libm_Atan2Sqrt(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kInputs; ++i) {
            double distance = std::sqrt(in.firsts[i] * in.firsts[i] + in.seconds[i] * in.seconds[i]);
            double angle = std::atan2(in.firsts[i], in.seconds[i]);
            benchmark::DoNotOptimize(distance);
            benchmark::DoNotOptimize(angle);
        }
    }
    PerCall(state, kInputs);
}

// The six gon functions call no mathematics function; their baseline is
// the bare difference.
void BM_GonFunctions(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        // Neighbouring angles form the pairs, so the loop ends one short of the inputs: 1,023
        // pairs.
        for (std::size_t i = 0; i + 1 < kInputs; ++i) {
            const double a = in.angles[i];
            const double b = in.angles[i + 1];
            bool side = false;
            benchmark::DoNotOptimize(GonDiffNear(a, b));
            benchmark::DoNotOptimize(GonDiff(a, b));
            benchmark::DoNotOptimize(GonSum(a, b));
            benchmark::DoNotOptimize(GonBetween(a, b, &side));
            benchmark::DoNotOptimize(GonDiffSigned(a, b));
            benchmark::DoNotOptimize(GonSumWrap(a, b));
            benchmark::DoNotOptimize(side);
        }
    }
    // Six calls for each of the 1,023 pairs make 6,138 items a pass; the rate is therefore an
    // average over the six functions, not the figure of any one of them.
    PerCall(state, 6 * (kInputs - 1));
}

// Walks the same neighbouring pairs as BM_GonFunctions with a single subtraction each, so one item
// here compares with one gon call there.
void BM_Bare_Difference(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < kInputs; ++i)
            benchmark::DoNotOptimize(in.angles[i] - in.angles[i + 1]);
    }
    PerCall(state, kInputs - 1);
}

void BM_ClosestPointsOfLines(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    for (auto _ : state) {
        // Each pass takes four consecutive inputs as points, overlapping with the next pass by
        // three. The bound gives 1,020 passes, the kInputs - 4 reported below, and the highest
        // index read is 1,022.
        for (std::size_t i = 0; i + 4 < kInputs; ++i) {
            const SpacePoint p1{in.firsts[i], in.seconds[i], in.distances[i]};
            const SpacePoint p2{in.firsts[i + 1], in.seconds[i + 1], in.distances[i + 1]};
            const SpacePoint p3{in.firsts[i + 2], in.seconds[i + 2], in.distances[i + 2]};
            const SpacePoint p4{in.firsts[i + 3], in.seconds[i + 3], in.distances[i + 3]};
            SpacePoint first;
            SpacePoint second;
            benchmark::DoNotOptimize(ClosestPointsOfLines(p1, p2, p3, p4, &first, &second));
            benchmark::DoNotOptimize(first);
            benchmark::DoNotOptimize(second);
        }
    }
    PerCall(state, kInputs - 4);
}

// Copies the first kSeriesLength distances into the array type that SeriesStdDev takes. The caller
// does this before timing, so filling the array is not part of the figure.
TDoubleArray SeriesOfReadings()
{
    TDoubleArray series;
    for (std::size_t i = 0; i < kSeriesLength; ++i) series.Add(TheInputs().distances[i]);
    return series;
}

void BM_SeriesStdDev(benchmark::State& state)
{
    const TDoubleArray series = SeriesOfReadings();
    for (auto _ : state) {
        double mean = 0.0;
        benchmark::DoNotOptimize(SeriesStdDev(series, mean));
        benchmark::DoNotOptimize(mean);
    }
    // One item is a whole series of 1,000 readings, not one reading; the baseline below counts the
    // same way.
    PerCall(state, 1);
}

// The same arithmetic as a bare loop over a plain array: the mean, the sum
// of squared deviations and one square root.
void BM_Libm_SeriesSqrt(benchmark::State& state)
{
    // The same 1,000 distances that SeriesOfReadings takes, copied before the loop so that both
    // sides work on equal values.
    const std::vector<double> values(TheInputs().distances.begin(),
                                     TheInputs().distances.begin() + kSeriesLength);
    for (auto _ : state) {
        double sum = 0.0;
        for (double v : values) sum += v;
        const double mean = sum / static_cast<double>(values.size());
        double squares = 0.0;
        for (double v : values) squares += (v - mean) * (v - mean);
        // Divides by one less than the number of values, 999 here, which is the sample form of the
        // standard deviation; a series of one value would divide by zero.
        benchmark::DoNotOptimize(std::sqrt(squares / static_cast<double>(values.size() - 1)));
        benchmark::DoNotOptimize(mean);
    }
    PerCall(state, 1);
}

// Benchmarks run in the order they are registered, so a baseline listed right after its function
// is timed right after it and appears next to it in the report.
BENCHMARK(BM_ReduceSlope);
BENCHMARK(BM_Libm_SinCos);
BENCHMARK(BM_BearingDistGon);
BENCHMARK(BM_Libm_Atan2Sqrt);
BENCHMARK(BM_GonFunctions);
BENCHMARK(BM_Bare_Difference);
BENCHMARK(BM_ClosestPointsOfLines);
BENCHMARK(BM_SeriesStdDev);
BENCHMARK(BM_Libm_SeriesSqrt);

}  // namespace

}  // namespace r326

// Expands to the program's main function, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
