// The one-grid operations (cut-off filter, linear transform, flood extent, resize by 4) of the
// gridmorph program on a 4000 x 4000 ASCII grid, next to reading and writing that grid in one
// process, and resize by 4 next to gdalwarp -r average doing the same (ASCII in, ASCII out).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/platform/console.h"
#include "core/units.h"
#include "grids/gridfiles.h"
#include "grids/resample.h"
#include "grids/transforms.h"

namespace {

using namespace gm;

constexpr int kRows = 4000;
constexpr int kCols = 4000;
constexpr double kCell = 5.0;

// The depth grid in memory: about 3 % NODATA, the rest from -0.4 to 3 m.
grids::Grid& memoryGrid() {
    static grids::Grid g = [] {
        grids::Grid grid;
        grid.allocate(kRows, kCols);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> depth(-0.5f, 3.0f);
        for (float& v : grid) {
            const float d = depth(rng);
            v = d < -0.4f ? -9999.0f : d;
        }
        return grid;
    }();
    return g;
}

struct Setup {
    std::filesystem::path folder;
    std::string input;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_ops_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        core::console().startCapture();
        grids::WRITEGRID(1, (folder / "depth").string(), kCols, kRows, 300000.0, 6000000.0, kCell, -9999.0f,
                         memoryGrid(), "", 3);
        input = (folder / "depth.asc").string();
        core::console().stopCapture();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void removeOutputs() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename() != "depth.asc") std::filesystem::remove(entry.path());
        }
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Reading the grid and writing a grid of nrows x ncols (the whole grid, or the size that resize
// by 4 writes) in one process: what any operation on the grid has to do.
void BM_ReadAndWrite(benchmark::State& state) {
    Setup& s = setup();
    const int factor = static_cast<int>(state.range(0));
    for (auto _ : state) {
        core::console().startCapture();
        grids::GridHeader h;
        grids::READGRIDHEADER(s.input, h);
        grids::Grid g;
        g.allocate(h.nrows, h.ncols);
        grids::READGRIDDATA(s.input, h.unit, h.format, g, h.ncols, h.nrows);
        grids::Grid out;
        if (factor > 1) out.allocate(h.nrows / factor, h.ncols / factor, 1.5f);
        grids::WRITEGRID(1, (s.folder / "copy").string(), h.ncols / factor, h.nrows / factor, h.xllcorner,
                         h.yllcorner, kCell * factor, h.NODATA_value, factor > 1 ? out : g, "", 3);
        core::console().stopCapture();
        state.PauseTiming();
        s.removeOutputs();
        state.ResumeTiming();
    }
}

void BM_Program(benchmark::State& state, std::vector<std::string> flags) {
    Setup& s = setup();
    std::vector<std::string> args{GM_EXE};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"-b", "depth.asc"});
    double cpu = 0.0;
    for (auto _ : state) {
        cpu += gmbench::processorMs(gmbench::runInFolder(s.folder.string(), args));
        state.PauseTiming();
        s.removeOutputs();
        state.ResumeTiming();
    }
    state.counters["child_cpu_ms"] = cpu / double(state.iterations());
}

void BM_GdalwarpAverage4(benchmark::State& state) {
    Setup& s = setup();
    const std::string size = std::to_string(kCell * 4);
    double cpu = 0.0;
    for (auto _ : state) {
        cpu += gmbench::processorMs(gmbench::runInFolder(s.folder.string(), {"gdalwarp", "-q", "-overwrite", "-r", "average", "-tr", size, size, "-of", "AAIGrid",
                     "depth.asc", "warped.asc"}));
        state.PauseTiming();
        s.removeOutputs();
        state.ResumeTiming();
    }
    state.counters["child_cpu_ms"] = cpu / double(state.iterations());
}

// The cell rules alone, in memory, over the 16 million cells.
void BM_Rule(benchmark::State& state) {
    const grids::Grid& in = memoryGrid();
    grids::Grid out;
    out.allocate(kRows, kCols);
    std::span<const float> values(in.data(), static_cast<std::size_t>(in.size()));
    std::span<float> result(out.data(), static_cast<std::size_t>(out.size()));
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: grids::cutoffFilter(values, 0.5f, -9999.0f, result); break;
        case 1: grids::linearTransform(values, -9999.0f, 1.5f, -0.25f, result); break;
        default: grids::floodExtent(values, -9999.0f, result); break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells/s"] = benchmark::Counter(double(kRows) * kCols * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_Resample4(benchmark::State& state) {
    const grids::Grid& in = memoryGrid();
    grids::Grid out;
    out.allocate(kRows / 4, kCols / 4);
    const auto method = static_cast<grids::BlockMethod>(state.range(0));
    for (auto _ : state) {
        grids::resampleBlocks(in, 4, method, -9999.0f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells/s"] = benchmark::Counter(double(kRows) * kCols * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Rule)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Resample4)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_ReadAndWrite)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Program, cutoff, std::vector<std::string>{"-cd0.5"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Program, transform, std::vector<std::string>{"-trans_m1.5", "-trans_c-0.25"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Program, extent, std::vector<std::string>{"-fe"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Program, resize4, std::vector<std::string>{"-resize4"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Program, resize4max, std::vector<std::string>{"-resize4", "-rm_max"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GdalwarpAverage4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
