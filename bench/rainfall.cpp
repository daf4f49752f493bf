// Speed of inverse-distance rainfall gridding: 2000 x 2000 cells, 200 gauges, hyetographs of 100
// steps. The weights' set-up with the nearest 8 gauges and with all gauges, for the exponents 2
// and 2.5; one step of each; and, for comparison, writing one step grid (ASCII and binary float).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "grids/gridfiles.h"
#include "hydrology/rainfall.h"
#include "platform/console.h"

namespace {

using namespace gm::hydrology;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGauges = 200;
constexpr int kSteps = 100;

struct Inputs {
    // The grid is 2000 x 2000 cells of 25 m, which makes a square 50 km across with its lower-left
    // corner at (500000, 6000000).
    RainGrid grid{kRows, kCols, 500000.0, 6000000.0, 25.0f};
    RainfallPointList points;
    HyetographList hyetographs;
    Inputs() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> ux(grid.xOrigin, grid.xOrigin + kCols * 25.0);
        std::uniform_real_distribution<double> uy(grid.yOrigin, grid.yOrigin + kRows * 25.0);
        std::uniform_real_distribution<float> rain(0.0f, 12.0f);
        // The capacities are set before any gauge is added.
        points.capacity = hyetographs.capacity = kGauges;
        hyetographs.maxPoints = kSteps;
        for (int g = 1; g <= kGauges; ++g) {
            std::string name = std::to_string(g);
            // Gauge names run from "G1" to "G200". The same name is given to a hyetograph and to
            // its point.
            name.insert(name.begin(), 'G');
            Hyetograph& h = hyetographs.add(name);
            for (int k = 0; k < kSteps; ++k) {
                // The 100 steps lie 0.25 apart, from 0 to 24.75, and each holds a random depth
                // between 0 and 12.
                h.time.push_back(0.25f * float(k));
                h.value.push_back(rain(rng));
            }
            h.nPoints = kSteps;
            points.points.push_back({name, 1.0f, 1.0f, ux(rng), uy(rng), g, {}});
        }
        points.nLocations = kGauges;
    }
};

// The static builds the gauges once and shares them among all the benchmarks.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

// The constructor starts capturing the console output and the destructor stops it, so capture
// covers exactly the benchmark's scope.
struct QuietConsole {
    QuietConsole() { gm::platform::console().startCapture(); }
    ~QuietConsole() { gm::platform::console().stopCapture(); }
};

// Arguments: nearest n (0 = all gauges), exponent x 10.
IdwSetup makeSetup(int nearest, float exponent) {
    const Inputs& in = inputs();
    IdwSetup s;
    // With nearest set to 0, every gauge is used, which gives 200 weights per cell.
    s.useAllPoints = nearest == 0;
    s.nWeights = nearest == 0 ? kGauges : nearest;
    // The set-up cannot run without its per-cell arrays, so a failed allocation ends the program.
    if (s.allocate(in.grid.cells()) != 0) std::abort();
    rf_set_idw_weights(in.grid, in.points, -99.0f, exponent, s);
    return s;
}

void BM_IdwSetup(benchmark::State& state) {
    QuietConsole quiet;
    const int nearest = int(state.range(0));
    // The exponent comes in times ten, so argument 25 means 2.5.
    const float exponent = float(state.range(1)) / 10.0f;
    for (auto _ : state) {
        IdwSetup s = makeSetup(nearest, exponent);
        benchmark::DoNotOptimize(s.weightSum.get());
    }
}
// Each configuration builds the weights once per repetition, for two repetitions, because one
// build is costly.
BENCHMARK(BM_IdwSetup)
    ->Args({8, 20})
    ->Args({8, 25})
    ->Args({0, 20})
    ->Args({0, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);

void BM_IdwStep(benchmark::State& state) {
    QuietConsole quiet;
    const Inputs& in = inputs();
    // The weights are built with exponent 2 before the loop, so only the step is timed.
    IdwSetup s = makeSetup(int(state.range(0)), 2.0f);
    gm::grids::Grid depth, total;
    (void)depth.allocate(kRows, kCols, kRainNoData);
    (void)total.allocate(kRows, kCols, 0.0f);
    std::vector<float> pointValue;
    int k = 0;
    for (auto _ : state) {
        // The depth grid is reset to no-data before each step.
        depth.fill(kRainNoData);
        // k % kSteps + 1 cycles the step number through 1..100, so the five iterations use steps 1
        // to 5.
        rf_step_idw(in.points, in.hyetographs, k % kSteps + 1, s, pointValue, depth, total);
        ++k;
    }
}
BENCHMARK(BM_IdwStep)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// WRITEGRID of one step grid: state.range(0) 1 ASCII (3 decimals), 2 binary float.
void BM_WriteStep(benchmark::State& state) {
    QuietConsole quiet;
    gm::grids::Grid depth;
    (void)depth.allocate(kRows, kCols, 0.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> rain(0.0f, 12.0f);
    for (float& v : depth) v = rain(rng);
    const std::string name = (std::filesystem::temp_directory_path() / "gm_bench_rain_step").string();
    const int format = int(state.range(0));
    for (auto _ : state) {
        gm::grids::WRITEGRID(format, name, kCols, kRows, 500000.0, 6000000.0, 25.0, kRainNoData, depth, "",
                             3);
    }
    // This deletes every file that either format may have written. Removing a file that does not
    // exist only returns an error, which is ignored here.
    for (const char* ext : {".asc", ".flt", ".hdr"}) std::remove((name + ext).c_str());
}
BENCHMARK(BM_WriteStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
