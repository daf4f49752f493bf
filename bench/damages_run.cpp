// The damages operation through the gridmorph program: 100000 region buildings (rings of 20
// corners, 5 to 11 m across, over an 8 km square) and five 4000 x 4000 ASCII water-level grids
// (2 m cells, 5 % NODATA cells), by the maximum and by the mean of the cells inside; beside it, the
// time it takes only to read the five grids in one process, and the run's peak memory. The folder
// (about 0.8 GB) is removed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "grids/gridfiles.h"
#include "platform/console.h"

namespace {

using namespace gm;

constexpr int kCells = 4000;
constexpr float kCellSize = 2.0f;
constexpr double kX0 = 300000.0, kY0 = 6000000.0;
constexpr int kBuildings = 100000;
constexpr int kCorners = 20;
constexpr int kGrids = 5;
const float kAeps[kGrids] = {20.0f, 10.0f, 5.0f, 2.0f, 1.0f};

double ground(double x, double y) { return 10.0 + std::sin(x / 700.0) + std::cos(y / 900.0); }

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
}

struct Setup {
    gmbench::ScratchFolder scratch{"gm_bench_damages_"};
    const std::filesystem::path& folder = scratch.path;
    Setup() {
        platform::console().startCapture();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Water levels: ground plus a depth that grows with the rarity of the event.
        grids::Grid wl;
        gmbench::need(wl.allocate(kCells, kCells));
        for (int k = 0; k < kGrids; ++k) {
            const float depth = 0.2f + 0.3f * float(k);
            std::mt19937 holes(5);
            for (int i = 1; i <= kCells; ++i) {
                float* row = wl.row(i);
                for (int j = 1; j <= kCells; ++j) {
                    const double x = (j - 0.5) * kCellSize, y = (i - 0.5) * kCellSize;
                    row[j - 1] = holes() % 20 == 0 ? -9999.0f : float(ground(x, y)) + depth;
                }
            }
            grids::WRITEGRID(1, (folder / ("wl" + std::to_string(k))).string(), kCells, kCells, kX0, kY0,
                             kCellSize, -9999.0f, wl, "", 3);
        }
        // Buildings: rings of 20 corners with radii 2.5 to 5.5 m, anywhere on the grid.
        std::string mif =
            "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
            "Bounds (0, 0) (10000000, 10000000)\nColumns 4\n  Type Char(20)\n  ID Char(20)\n"
            "  FFL Float\n  Mult Float\nData\n\n";
        std::string mid;
        char buf[128];
        const double side = kCells * double(kCellSize);
        for (int b = 0; b < kBuildings; ++b) {
            const double cx = 20.0 + (side - 40.0) * u(rng), cy = 20.0 + (side - 40.0) * u(rng);
            const double radius = 2.5 + 3.0 * u(rng);
            mif += "Region 1\n  21\n";
            for (int c = 0; c <= kCorners; ++c) {
                const double a = 2.0 * M_PI * (c % kCorners) / kCorners;
                std::snprintf(buf, sizeof buf, "%.2f %.2f\n", kX0 + cx + radius * std::cos(a),
                              kY0 + cy + radius * 0.8 * std::sin(a));
                mif += buf;
            }
            mif += "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n";
            std::snprintf(buf, sizeof buf, "\"%s\",\"B%d\",%.2f,1\n", b % 3 ? "Residential" : "Commercial",
                          b + 1, ground(cx, cy) + 0.3 * u(rng));
            mid += buf;
        }
        writeText(folder / "buildings.mif", mif);
        writeText(folder / "buildings.mid", mid);
        writeText(folder / "res.csv", "Depth,Damage\n-0.5,0\n0,1000\n0.5,4000\n1.0,9000\n3.0,15000\n");
        writeText(folder / "com.csv", "Depth,Damage\n-1,0\n0,3000\n1.5,20000\n4.0,35000\n");
        platform::console().stopCapture();
    }
    void control(const std::string& method) const {
        std::string t =
            "Maximum Buildings == 100000\nMaximum Vertices == 30\nRead Curve Residential == res.csv\n"
            "Read Curve Commercial == com.csv\nRead GIS Building == buildings.mif\n";
        for (int k = 0; k < kGrids; ++k) {
            t += "Read Result % " + std::to_string(int(kAeps[k])) + " == wl" + std::to_string(k) + ".asc\n";
        }
        t += "Region Inspection Method == " + method + "\n";
        writeText(folder / "run.dmg", t);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Reading the five grids, one at a time: the least a damages run must do.
void BM_ReadFiveGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (int k = 0; k < kGrids; ++k) {
            grids::Grid g;
            gmbench::readGridFile((s.folder / ("wl" + std::to_string(k) + ".asc")).string(), g);
        }
    }
}

void runDamages(benchmark::State& state, const std::string& method) {
    Setup& s = setup();
    s.control(method);
    long peak = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        const rusage usage = gmbench::runInFolder(s.folder.string(), {GM_EXE, "-b", "-damages", "run.dmg"});
        peak = usage.ru_maxrss;
        cpu += gmbench::processorMs(usage);
    }
    state.counters["child_cpu_ms"] = cpu / double(state.iterations());
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

void BM_DamagesMax(benchmark::State& state) { runDamages(state, "Max"); }
void BM_DamagesAvg(benchmark::State& state) { runDamages(state, "Avg"); }

BENCHMARK(BM_ReadFiveGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DamagesMax)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DamagesAvg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
