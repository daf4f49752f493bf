// Point searches on a 4000 x 4000 grid held in memory: the calibration-point searches (nearest
// valid cell inside the twelve-sided ring, lowest and highest cell of a second ring) and the
// long-profile search across a line (invert and banks at every vertex), at the default
// distances (search distance 1000, minimum/maximum distance 100, spacing along lines 100).
//
// The grid: a smooth terrain of 1 m cells (argument 0) or 10 m cells (argument 1) with blobs
// of NODATA cells (about 8 % of the grid, some several hundred cells across), so that some
// points lie in holes and search far. Points and lines lie at random over the grid, edges
// included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <new>
#include <random>
#include <vector>

#include "gridops/linesampling.h"
#include "gridops/longprofile.h"
#include "gridops/regionsample.h"
#include "grids/grid.h"

namespace {

using namespace gm::grids;
using namespace gm::gridops;

constexpr int kSize = 4000;
constexpr float kNodata = -9999.0f;
constexpr int kLines = 200;

struct Terrain {
    GridHeader h;
    Grid grid;
    explicit Terrain(double cellsize) {
        h.nrows = h.ncols = kSize;
        h.xllcorner = 300000.0;
        h.yllcorner = 6000000.0;
        h.cellsize = h.cellsize_y = static_cast<float>(cellsize);
        h.NODATA_value = kNodata;
        if (grid.allocate(kSize, kSize) != 0) throw std::bad_alloc();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (int r = 1; r <= kSize; ++r) {
            float* row = grid.row(r);
            for (int c = 1; c <= kSize; ++c) {
                const float x = float(c), y = float(r);
                const float hole =
                    std::sin(x / 211.0f) * std::cos(y / 173.0f) + 0.5f * std::sin((x + y) / 97.0f);
                row[c - 1] =
                    hole > 1.05f ? kNodata : 20.0f + 0.004f * x + 3.0f * std::sin(y / 59.0f) + noise(rng);
            }
        }
    }
    SampleFrame frame() const { return {h.nrows, h.ncols, h.xllcorner, h.yllcorner, double(h.cellsize)}; }
};

Terrain& terrain(int which) {
    static Terrain fine(1.0), coarse(10.0);
    return which == 0 ? fine : coarse;
}

// kPoints points at random over the grid.
struct Points {
    std::vector<double> x, y;
    Points(const GridHeader& h, unsigned seed, int kPoints) {
        std::mt19937 rng(seed);
        const double extent = double(kSize) * h.cellsize;
        std::uniform_real_distribution<double> u(0.0, extent);
        for (int k = 0; k < kPoints; ++k) {
            x.push_back(h.xllcorner + u(rng));
            y.push_back(h.yllcorner + u(rng));
        }
    }
};

// The nearest valid cell inside a ring of radius 500 (search distance 1000) at every point.
void BM_CalibrationNearest(benchmark::State& state) {
    const Terrain& t = terrain(static_cast<int>(state.range(0)));
    const int kPoints = static_cast<int>(state.range(1));
    const Points p(t.h, 17, kPoints);
    const SampleFrame f = t.frame();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (int k = 0; k < kPoints; ++k) {
            const FoundCell c = nearestRingCell(f, t.grid, kNodata, p.x[k], p.y[k], 1000.0f * 0.5f);
            found += c.found;
            benchmark::DoNotOptimize(c.value);
        }
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CalibrationNearest)->Args({0, 20000})->Args({1, 20000})->Unit(benchmark::kMillisecond);

// The lowest and highest valid cells inside a ring of radius 50 (minimum/maximum distance 100).
void BM_CalibrationExtremes(benchmark::State& state) {
    const Terrain& t = terrain(static_cast<int>(state.range(0)));
    const int kPoints = static_cast<int>(state.range(1));
    const Points p(t.h, 19, kPoints);
    const SampleFrame f = t.frame();
    RingExtremesScratch scratch;
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k) {
            FoundCell lo, hi;
            ringExtremes(f, t.grid, kNodata, p.x[k], p.y[k], 100.0f * 0.5f, lo, hi, scratch);
            benchmark::DoNotOptimize(lo.value);
            benchmark::DoNotOptimize(hi.value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CalibrationExtremes)->Args({0, 20000})->Args({1, 20000})->Unit(benchmark::kMillisecond);

// Long profiles: 200 straight lines between random points of the grid (some leaving it),
// densified at 100 m, searched with the default distance of 1000.
void BM_ProfileVertices(benchmark::State& state) {
    const Terrain& t = terrain(static_cast<int>(state.range(0)));
    std::mt19937 rng(23);
    const double extent = double(kSize) * t.h.cellsize;
    std::uniform_real_distribution<double> u(-0.05 * extent, 1.05 * extent);
    std::vector<ProfileLine> lines(kLines);
    std::size_t vertices = 0;
    for (ProfileLine& line : lines) {
        const std::vector<double> x{t.h.xllcorner + u(rng), t.h.xllcorner + u(rng)};
        const std::vector<double> y{t.h.yllcorner + u(rng), t.h.yllcorner + u(rng)};
        densifyProfile(x, y, 2, 100.0f, gridLinesOf(t.h).cellSize, line);
        if (allocateProfile(line) != 0) throw std::bad_alloc();
        measureProfile(line);
        vertices += line.x.size();
    }
    const SearchWidths w = searchWidths(1000.0f, t.h.cellsize);
    for (auto _ : state) {
        for (ProfileLine& line : lines) {
            searchProfile(line, t.h, t.grid, w);
            benchmark::DoNotOptimize(line.invert.data());
        }
    }
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(state.iterations() * int64_t(vertices));
}
BENCHMARK(BM_ProfileVertices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
