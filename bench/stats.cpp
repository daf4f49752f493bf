// Per-cell statistics over 10 ASCII grids of 2000 x 2000 cells: reading the stack alone, next
// to reading it and computing every statistic (minimum, maximum, all ten ranks, mean, fraction
// wet; no files written), each kernel alone, and the whole program with its peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "gridops/gridstats.h"

namespace {

using namespace gm;
using gmbench::need;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGrids = 10;
constexpr float kNodata = -9999.0f;

struct Setup {
    gmbench::ScratchFolder folder{"gm_bench_stats_"};
    // Setup is built once, through setup(), so the ten grids are written at first use and shared
    // by every benchmark here.
    std::vector<std::string> names = gmbench::writeLevelGrids(folder.path, kGrids, kRows, kCols, 11);
};

Setup& setup() {
    static Setup s;
    return s;
}

// Each call reads all the grids from disk again, one Grid per name in the same order.
std::vector<grids::Grid> readStack(const Setup& s) {
    std::vector<grids::Grid> stack(s.names.size());
    for (std::size_t k = 0; k < s.names.size(); ++k) gmbench::readGridFile(s.names[k], stack[k]);
    return stack;
}

void BM_ReadTenGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        std::vector<grids::Grid> stack = readStack(s);
        benchmark::DoNotOptimize(stack.data());
    }
}

// Reading, then every statistic of -statAll -statRankAll as the program computes them (through
// the sorted stack, since there are ranks). No files written.
void readAndAllStatistics(const Setup& s) {
    std::vector<grids::Grid> stack = readStack(s);
    grids::Grid value, source;
    need(value.allocate(kRows, kCols));
    need(source.allocate(kRows, kCols));
    gridops::StackOrder order;
    // The order holds kGrids entries for each of the 2000 x 2000 = 4000000 cells.
    need(order.allocate(kGrids, value.size()));
    // The sort comes first, since every minimum, maximum, rank, mean and fraction call below reads
    // the order it builds; value receives the mean.
    order.sort(stack, kNodata, &value);
    // Both forms of minimum and maximum are run, as -statAll asks for both.
    order.minimum(stack, kNodata, true, source);
    order.minimum(stack, kNodata, false, source);
    order.maximum(stack, kNodata, true, source);
    order.maximum(stack, kNodata, false, source);
    for (int r = 1; r <= kGrids; ++r) {
        // All ten ranks write to the same source grid, so DoNotOptimize follows each one and none
        // can be dropped.
        order.rankSource(r, kNodata, source);
        benchmark::DoNotOptimize(source.data());
    }
    order.meanSource(kNodata, source);
    order.fractionWet(kNodata, source);
    benchmark::DoNotOptimize(value.data());
    benchmark::DoNotOptimize(source.data());
}

void BM_ReadAndAllStatistics(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) readAndAllStatistics(s);
}

// Reading alone and reading with every statistic, taken in turn in each iteration so that both
// see the same load on a shared machine; the counter is their ratio.
void BM_RatioToReading(benchmark::State& state) {
    Setup& s = setup();
    double reading = 0.0, withStatistics = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            std::vector<grids::Grid> stack = readStack(s);
            benchmark::DoNotOptimize(stack.data());
        }
        auto t1 = std::chrono::steady_clock::now();
        readAndAllStatistics(s);
        auto t2 = std::chrono::steady_clock::now();
        // The second span includes reading too: a read of 400 ms and a read with statistics of
        // 1000 ms give a ratio of 2.5.
        reading += std::chrono::duration<double>(t1 - t0).count();
        withStatistics += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["reading_ms"] = 1000.0 * reading / double(state.iterations());
    state.counters["with_statistics_ms"] = 1000.0 * withStatistics / double(state.iterations());
    state.counters["ratio"] = withStatistics / reading;
}

// The kernels alone on a stack in memory (the reading left out).
void BM_Kernel(benchmark::State& state) {
    Setup& s = setup();
    // The stack and buffers are set up once, outside the timed loop, so only the kernels are
    // measured.
    std::vector<grids::Grid> stack = readStack(s);
    grids::Grid value, source;
    need(value.allocate(kRows, kCols));
    need(source.allocate(kRows, kCols));
    gridops::StackOrder order;
    need(order.allocate(kGrids, value.size()));
    // DenseRange(0, 6) runs each case; 6 reaches the default branch, the ten ranks.
    const int which = int(state.range(0));
    for (auto _ : state) {
        switch (which) {
            case 0: gridops::statMinimum(stack, kNodata, value, source); break;
            case 1: gridops::statMaximum(stack, kNodata, value, source); break;
            case 2: gridops::statMean(stack, kNodata, value, source); break;
            case 3: gridops::statFractionWet(stack, kNodata, value); break;
            case 4: order.sort(stack, kNodata, &value); break;
            case 5:
                order.minimum(stack, kNodata, true, source);
                order.minimum(stack, kNodata, false, source);
                order.maximum(stack, kNodata, true, source);
                order.maximum(stack, kNodata, false, source);
                order.meanSource(kNodata, source);
                order.fractionWet(kNodata, source);
                break;
            default:
                for (int r = 1; r <= kGrids; ++r) order.rankSource(r, kNodata, source);
        }
        benchmark::DoNotOptimize(value.data());
    }
    // The labels follow the case numbers of the switch above.
    static const char* names[] = {"minimum",
                                  "maximum",
                                  "mean",
                                  "fraction",
                                  "sort with the mean",
                                  "min, max, mean and fraction from the order",
                                  "10 rank sources"};
    state.SetLabel(names[which]);
}

void programBench(benchmark::State& state, const std::vector<std::string>& flags) {
    Setup& s = setup();
    // The -out value out/st needs this folder; it is removed after the loop.
    std::filesystem::create_directories(s.folder.path / "out");
    std::vector<std::string> args{"-b", "-flt", "-out", "out/st"};
    args.insert(args.end(), flags.begin(), flags.end());
    // The grid pattern comes last, after the flags.
    args.push_back("h_*.asc");
    long peak = 0;
    // Only the last iteration's peak is kept.
    for (auto _ : state) peak = gmbench::runGridmorphIn(s.folder.path, args);
    std::filesystem::remove_all(s.folder.path / "out");
    // The peak is in kilobytes: 800000 kB gives 781.25 MB and 800000 * 1024 / 4000000 = 204.8
    // bytes per cell.
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_bytes_per_cell"] = double(peak) * 1024.0 / (double(kRows) * kCols);
}

void BM_ProgramStatAll(benchmark::State& state) { programBench(state, {"-statAll"}); }
void BM_ProgramStatRankAll(benchmark::State& state) { programBench(state, {"-statRankAll"}); }

BENCHMARK(BM_ReadTenGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadAndAllStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// A fixed six iterations, each timing reading alone and then reading with statistics.
BENCHMARK(BM_RatioToReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_Kernel)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramStatAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ProgramStatRankAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
