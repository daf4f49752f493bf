// The one-grid operations (cut-off filter, linear transform, flood extent, resize by 4) of the
// gridmorph program on a 4000 x 4000 ASCII grid, next to reading and writing that grid in one
// process, and resize by 4 next to gdalwarp -r average doing the same (ASCII in, ASCII out).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/units.h"
#include "gridops/resample.h"
#include "gridops/transforms.h"
#include "grids/gridfiles.h"
#include "platform/console.h"

namespace {

using namespace gm;

constexpr int kRows = 4000;
constexpr int kCols = 4000;
constexpr double kCell = 5.0;

// The depth grid in memory: about 3 % NODATA, the rest from -0.4 to 3 m.
grids::Grid& memoryGrid() {
    static grids::Grid g = [] {
        grids::Grid grid;
        if (grid.allocate(kRows, kCols) != 0) std::abort();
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
        platform::console().startCapture();
        grids::WRITEGRID(1, (folder / "depth").string(), kCols, kRows, 300000.0, 6000000.0, kCell, -9999.0f,
                         memoryGrid(), "", 3);
        input = (folder / "depth.asc").string();
        platform::console().stopCapture();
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

// Reading the grid and writing a grid of nrows / factor x ncols / factor (the whole grid, or
// the size that resize by 4 writes) in one process: what any operation on the grid must do.
void readAndWrite(const Setup& s, int factor) {
    platform::console().startCapture();
    grids::GridHeader h;
    grids::READGRIDHEADER(s.input, h);
    grids::Grid g;
    if (g.allocate(h.nrows, h.ncols) != 0) std::abort();
    grids::READGRIDDATA(s.input, h.unit, h.format, g, h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                        h.skipBytes);
    grids::Grid out;
    if (factor > 1 && out.allocate(h.nrows / factor, h.ncols / factor, 1.5f) != 0) std::abort();
    grids::WRITEGRID(1, (s.folder / "copy").string(), h.ncols / factor, h.nrows / factor, h.xllcorner,
                     h.yllcorner, kCell * factor, h.NODATA_value, factor > 1 ? out : g, "", 3);
    platform::console().stopCapture();
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// This process's user plus system time so far, in milliseconds.
double selfProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return gmbench::processorMs(usage);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The program, each run paired with its reference run right before it (reading and writing
// the grid in one process, or gdalwarp), so that both meet the same load of the machine. The
// time is the program's; "ratio" is the median of program time / reference time over the pairs,
// "cpu_ratio" the same for processor time (user plus system), which the load disturbs less.
enum class Reference { readWrite, readWriteQuarter, gdalwarp };

void BM_Program(benchmark::State& state, std::vector<std::string> flags, Reference reference) {
    Setup& s = setup();
    std::vector<std::string> args{GM_EXE};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"-b", "depth.asc"});
    const std::string size = std::to_string(kCell * 4);
    const std::vector<std::string> gdalwarp{"gdalwarp", "-q",      "-overwrite", "-r",
                                            "average",  "-tr",     size,         size,
                                            "-of",      "AAIGrid", "depth.asc",  "warped.asc"};
    std::vector<double> ratios, cpuRatios, references;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        double referenceCpu = 0.0;
        if (reference == Reference::gdalwarp) {
            referenceCpu = gmbench::processorMs(gmbench::runInFolder(s.folder.string(), gdalwarp));
        } else {
            const double before = selfProcessorMs();
            readAndWrite(s, reference == Reference::readWrite ? 1 : 4);
            referenceCpu = selfProcessorMs() - before;
        }
        const double referenceSeconds = secondsSince(t);
        s.removeOutputs();
        t = std::chrono::steady_clock::now();
        const double cpu = gmbench::processorMs(gmbench::runInFolder(s.folder.string(), args));
        const double seconds = secondsSince(t);
        s.removeOutputs();
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / referenceSeconds);
        cpuRatios.push_back(cpu / referenceCpu);
        references.push_back(referenceSeconds * 1e3);
    }
    state.counters["reference_ms"] = median(references);
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
}

// The cell rules alone, in memory, over the 16 million cells.
void BM_Rule(benchmark::State& state) {
    const grids::Grid& in = memoryGrid();
    grids::Grid out;
    if (out.allocate(kRows, kCols) != 0) std::abort();
    std::span<const float> values(in.data(), static_cast<std::size_t>(in.size()));
    std::span<float> result(out.data(), static_cast<std::size_t>(out.size()));
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: gridops::cutoffFilter(values, 0.5f, -9999.0f, result); break;
            case 1: gridops::linearTransform(values, -9999.0f, 1.5f, -0.25f, result); break;
            default: gridops::floodExtent(values, -9999.0f, result); break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kRows) * kCols * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Resample4(benchmark::State& state) {
    const grids::Grid& in = memoryGrid();
    grids::Grid out;
    if (out.allocate(kRows / 4, kCols / 4) != 0) std::abort();
    const auto method = static_cast<gridops::BlockMethod>(state.range(0));
    for (auto _ : state) {
        gridops::resampleBlocks(in, 4, method, -9999.0f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kRows) * kCols * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Rule)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Resample4)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK_CAPTURE(BM_Program, cutoff, std::vector<std::string>{"-cd0.5"}, Reference::readWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Program, transform, std::vector<std::string>{"-trans_m1.5", "-trans_c-0.25"},
                  Reference::readWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Program, extent, std::vector<std::string>{"-fe"}, Reference::readWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Program, resize4, std::vector<std::string>{"-resize4"}, Reference::readWriteQuarter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Program, resize4max, std::vector<std::string>{"-resize4", "-rm_max"},
                  Reference::readWriteQuarter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Program, resize4_vs_gdalwarp, std::vector<std::string>{"-resize4"}, Reference::gdalwarp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
