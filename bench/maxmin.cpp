// The maximum of 10 ASCII grids of 2000 x 2000 cells through the gridmorph program, next to the
// time it takes only to read those grids (header and values) in one process, and the program's
// peak memory against the size of one grid.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/platform/console.h"
#include "core/units.h"
#include "grids/gridfiles.h"

namespace {

using namespace gm;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGrids = 10;

struct Setup {
    std::filesystem::path folder;
    std::vector<std::string> names;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_max_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        core::console().startCapture();
        grids::Grid grid;
        (void)grid.allocate(kRows, kCols);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int k = 1; k <= kGrids; ++k) {
            for (float& v : grid) v = noise(rng) < -0.45f ? -9999.0f : 10.0f + float(k) * 0.01f + noise(rng);
            std::string base = (folder / ("h_" + std::to_string(100 + k))).string();
            grids::WRITEGRID(1, base, kCols, kRows, 300000.0, 6000000.0, 5.0, -9999.0f, grid, "", 3);
            names.push_back(base + ".asc");
        }
        core::console().stopCapture();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_ReadTenGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        core::console().startCapture();
        for (const std::string& name : s.names) {
            grids::GridHeader h;
            grids::READGRIDHEADER(name, h);
            grids::Grid g;
            (void)g.allocate(h.nrows, h.ncols);
            grids::READGRIDDATA(name, h.unit, h.format, g, h.ncols, h.nrows);
            benchmark::DoNotOptimize(g.data());
        }
        core::console().stopCapture();
    }
    state.counters["cells/s"] = benchmark::Counter(double(kGrids) * kRows * kCols * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

// Runs the program; returns its peak resident memory in kilobytes.
long runMax(const Setup& s) {
    return gmbench::runInFolder(s.folder.string(), {GM_EXE, "-max", "-b", "h_*.asc"}).ru_maxrss;
}

void BM_MaxProgram(benchmark::State& state) {
    Setup& s = setup();
    long peak = 0;
    for (auto _ : state) {
        // The outputs of the last run would match the input pattern: remove them first.
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(s.folder)) {
            if (entry.path().filename().string().find("(maxmax)") != std::string::npos)
                std::filesystem::remove(entry.path());
        }
        state.ResumeTiming();
        peak = runMax(s);
    }
    state.counters["cells/s"] = benchmark::Counter(double(kGrids) * kRows * kCols * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_in_grids"] = double(peak) * 1024.0 / (4.0 * kRows * kCols);
}

BENCHMARK(BM_ReadTenGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MaxProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
