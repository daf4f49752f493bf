// Grid from points: a file of 4 million x y z points (a 2000 x 2000 lattice at 2 m, UTM-like
// coordinates with 2 decimals, levels with 3 decimals, 130 MB) turned into a grid by the
// gridmorph program, next to the two passes over the file alone and to GDAL's XYZ driver
// (gdal_translate) on the same file. The file lives in the temporary folder and is removed at
// the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/fixedfmt.h"
#include "gridops/xyzpoints.h"
#include "platform/files.h"

namespace {

using namespace gm;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr double kPoints = double(kRows) * kCols;

struct Setup {
    std::filesystem::path folder;
    std::string file;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_xyz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = (folder / "survey.xyz").string();
        // Rows from the north, each west to east (the order GDAL's driver needs).
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> level(2.0f, 80.0f);
        std::string text;
        text.reserve(std::size_t(kPoints) * 34);
        for (int r = kRows - 1; r >= 0; --r) {
            for (int c = 0; c < kCols; ++c) {
                core::appendFixed(text, 500000.0 + 2.0 * c, 0, 2);
                text += ' ';
                core::appendFixed(text, 6000000.0 + 2.0 * r, 0, 2);
                text += ' ';
                core::appendFixed(text, level(rng), 0, 3);
                text += '\n';
            }
        }
        platform::FileUnit f;
        platform::FileOpenSpec spec;
        spec.write = spec.create = spec.truncate = true;
        if (!f.open(file, spec)) std::abort();
        f.writeText(text);
        f.close();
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

// Runs a program in the folder (no shell), its output to /dev/null; returns its exit status.
int run(const Setup& s, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(s.folder.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void rates(benchmark::State& state) {
    state.counters["points/s"] =
        benchmark::Counter(kPoints * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["values/s"] =
        benchmark::Counter(3.0 * kPoints * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The counting and reading passes alone (in this process, page cache warm).
void BM_ReadPoints(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        platform::FileUnit f;
        if (!f.open(s.file, platform::FileOpenSpec{})) std::abort();
        grids::PointSetRecord points;
        const gridops::PointLinesRead counted = gridops::countPointLines(f);
        points.points.reserve(std::size_t(counted.points));
        f.rewind();
        if (gridops::readPointLines(f, points).badLine != 0) std::abort();
        f.close();
        benchmark::DoNotOptimize(points.points.data());
    }
    rates(state);
}

// The whole run: both passes, extent and spacing, placing, writing the ASCII grid (3 decimals).
void BM_XyzToAsc(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state)
        if (run(s, {GM_EXE, "-xyz", "-b", "-out", "gm_grid", "survey.xyz"}) != 0) std::abort();
    rates(state);
}

// The same to a binary float grid.
void BM_XyzToFlt(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state)
        if (run(s, {GM_EXE, "-xyz", "-b", "-flt", "-out", "gm_grid", "survey.xyz"}) != 0) std::abort();
    rates(state);
}

// GDAL's XYZ driver on the same file, to an ASCII grid and to a GeoTIFF.
void gdal(benchmark::State& state, const char* format, const char* out) {
    Setup& s = setup();
    for (auto _ : state) {
        if (run(s, {"gdal_translate", "-q", "-of", format, "survey.xyz", out}) != 0) {
            state.SkipWithError("gdal_translate is not available");
            break;
        }
    }
    rates(state);
}
void BM_GdalToAsc(benchmark::State& state) { gdal(state, "AAIGrid", "gdal_grid.asc"); }
void BM_GdalToTif(benchmark::State& state) { gdal(state, "GTiff", "gdal_grid.tif"); }

BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XyzToAsc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_XyzToFlt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GdalToAsc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_GdalToTif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
