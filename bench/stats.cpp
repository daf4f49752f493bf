// Per-cell statistics over 10 ASCII grids of 2000 x 2000 cells: reading the stack alone, next
// to reading it and computing every statistic (minimum, maximum, all ten ranks, mean, fraction
// wet; no files written), and the whole program with its peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/platform/console.h"
#include "core/units.h"
#include "grids/gridfiles.h"
#include "grids/gridstats.h"

namespace {

using namespace gm;

// A failed allocation ends the benchmark.
void need(int status) {
    if (status != 0) std::abort();
}

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGrids = 10;
constexpr float kNodata = -9999.0f;

struct Setup {
    std::filesystem::path folder;
    std::vector<std::string> names;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_stats_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        core::console().startCapture();
        grids::Grid grid;
        need(grid.allocate(kRows, kCols));
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int k = 1; k <= kGrids; ++k) {
            // Flood levels of one event under different storms: 5 % dry cells.
            for (float& v : grid) v = noise(rng) < -0.45f ? kNodata : 10.0f + float(k) * 0.01f + noise(rng);
            std::string base = (folder / ("h_" + std::to_string(100 + k))).string();
            grids::WRITEGRID(1, base, kCols, kRows, 300000.0, 6000000.0, 5.0, kNodata, grid, "", 3);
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

std::vector<grids::Grid> readStack(const Setup& s) {
    std::vector<grids::Grid> stack(s.names.size());
    core::console().startCapture();
    for (std::size_t k = 0; k < s.names.size(); ++k) {
        grids::GridHeader h;
        grids::READGRIDHEADER(s.names[k], h);
        need(stack[k].allocate(h.nrows, h.ncols));
        grids::READGRIDDATA(s.names[k], h.unit, h.format, stack[k], h.ncols, h.nrows);
    }
    core::console().stopCapture();
    return stack;
}

void BM_ReadTenGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        std::vector<grids::Grid> stack = readStack(s);
        benchmark::DoNotOptimize(stack.data());
    }
}

// Reading, then every statistic of -statAll -statRankAll in the program's order.
void BM_ReadAndAllStatistics(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        std::vector<grids::Grid> stack = readStack(s);
        grids::Grid value, source;
        need(value.allocate(kRows, kCols));
        need(source.allocate(kRows, kCols));
        grids::statMinimum(stack, kNodata, value, source);
        grids::statMaximum(stack, kNodata, value, source);
        grids::StackOrder order;
        need(order.allocate(kGrids, value.size()));
        order.sort(stack, kNodata, &value);
        for (int r = 1; r <= kGrids; ++r) {
            order.rankSource(stack, r, kNodata, source);
            benchmark::DoNotOptimize(source.data());
        }
        order.meanSource(stack, kNodata, value, source);
        grids::statFractionWet(stack, kNodata, value);
        benchmark::DoNotOptimize(value.data());
    }
}

// The kernels alone on a stack in memory (the reading left out).
void BM_Kernel(benchmark::State& state) {
    Setup& s = setup();
    std::vector<grids::Grid> stack = readStack(s);
    grids::Grid value, source;
    need(value.allocate(kRows, kCols));
    need(source.allocate(kRows, kCols));
    grids::StackOrder order;
    need(order.allocate(kGrids, value.size()));
    const int which = int(state.range(0));
    for (auto _ : state) {
        switch (which) {
            case 0: grids::statMinimum(stack, kNodata, value, source); break;
            case 1: grids::statMaximum(stack, kNodata, value, source); break;
            case 2: grids::statMean(stack, kNodata, value, source); break;
            case 3: grids::statFractionWet(stack, kNodata, value); break;
            case 4: order.sort(stack, kNodata, &value); break;
            case 5: order.meanSource(stack, kNodata, value, source); break;
            default:
                for (int r = 1; r <= kGrids; ++r) order.rankSource(stack, r, kNodata, source);
        }
        benchmark::DoNotOptimize(value.data());
    }
    static const char* names[] = {"minimum", "maximum", "mean", "fraction", "sort with the mean", "mean source from the sorted stack", "10 rank sources"};
    state.SetLabel(names[which]);
}

// Runs the program in the grids' folder; returns its peak resident memory in kilobytes.
long runStats(const Setup& s, const std::vector<std::string>& flags) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(s.folder.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::vector<std::string> args{GM_EXE, "-b", "-flt", "-out", "out/st"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back("h_*.asc");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(GM_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return usage.ru_maxrss;
}

void programBench(benchmark::State& state, const std::vector<std::string>& flags) {
    Setup& s = setup();
    std::filesystem::create_directories(s.folder / "out");
    long peak = 0;
    for (auto _ : state) peak = runStats(s, flags);
    std::filesystem::remove_all(s.folder / "out");
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_bytes_per_cell"] = double(peak) * 1024.0 / (double(kRows) * kCols);
}

void BM_ProgramStatAll(benchmark::State& state) { programBench(state, {"-statAll"}); }
void BM_ProgramStatRankAll(benchmark::State& state) { programBench(state, {"-statRankAll"}); }

BENCHMARK(BM_ReadTenGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadAndAllStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Kernel)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramStatAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ProgramStatRankAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
