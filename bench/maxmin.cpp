// The maximum of 10 ASCII grids of 2000 x 2000 cells through the gridmorph program, next to the
// time it takes only to read those grids (header and values) in one process, and the program's
// peak memory against the size of one grid.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchsupport.h"

namespace {

using namespace gm;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGrids = 10;

struct Setup {
    gmbench::ScratchFolder folder{"gm_bench_max_"};
    std::vector<std::string> names = gmbench::writeLevelGrids(folder.path, kGrids, kRows, kCols, 7);
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_ReadTenGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (const std::string& name : s.names) {
            grids::Grid g;
            gmbench::readGridFile(name, g);
            benchmark::DoNotOptimize(g.data());
        }
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kGrids) * kRows * kCols * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MaxProgram(benchmark::State& state) {
    Setup& s = setup();
    long peak = 0;
    for (auto _ : state) {
        // The outputs of the last run would match the input pattern: remove them first.
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(s.folder.path)) {
            if (entry.path().filename().string().find("(maxmax)") != std::string::npos)
                std::filesystem::remove(entry.path());
        }
        state.ResumeTiming();
        peak = gmbench::runGridmorphIn(s.folder.path, {"-max", "-b", "h_*.asc"});
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kGrids) * kRows * kCols * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_in_grids"] = double(peak) * 1024.0 / (4.0 * kRows * kCols);
}

BENCHMARK(BM_ReadTenGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MaxProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
