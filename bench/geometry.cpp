// Speed of the region fill and the point-in-region test on a 2000-vertex region over a
// 4000 x 4000 grid (16 million cells), and of the cells along long segments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/gridlines.h"

namespace {

using namespace gm::geometry;

constexpr int kRows = 4000;
constexpr int kCols = 4000;
constexpr int kCorners = 2000;

// A jagged ring of 2000 corners around the grid's centre reaching almost to its edges, in the
// region layout (2002 entries, part end 2001).
struct Ring {
    std::vector<double> x, y;
    std::vector<float> fx, fy;
    std::vector<int> ends;
    Ring() {
        std::mt19937 rng(99);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < kCorners; ++k) {
            const double a = 2 * M_PI * k / kCorners;
            const double r = 1990 * (0.6 + 0.4 * u(rng));
            x.push_back(2000.3 + r * std::cos(a));
            y.push_back(2000.7 + r * std::sin(a));
        }
        x.push_back(x[0]);
        y.push_back(y[0]);
        x.push_back(x[1]);
        y.push_back(y[1]);
        fx.assign(x.begin(), x.end());
        fy.assign(y.begin(), y.end());
        ends = {static_cast<int>(x.size()) - 1};
    }
    int n() const { return static_cast<int>(x.size()); }
};

const Ring& ring() {
    static const Ring r;
    return r;
}

struct Arrays {
    std::vector<uint8_t> mask = std::vector<uint8_t>(std::size_t(kRows) * kCols);
    std::vector<int8_t> crossings = std::vector<int8_t>(mask.size());
    std::vector<float> reals = std::vector<float>(mask.size());
};

// Marks every cell whose centre lies inside the ring and writes a value into it.
void BM_FillRegion(benchmark::State& state) {
    const Ring& g = ring();
    Arrays a;
    const bool dbl = state.range(0) == 1;
    int r0, c0, r1, c1;
    int64_t count = 0;
    for (auto _ : state) {
        if (dbl) {
            GRID_INSIDE_POLYGON_8(a.mask, a.crossings, {}, a.reals, kRows, kCols, 1.0, 1.0, 0, 0, true, true,
                                  false, true, 2.5f, false, r0, c0, r1, c1, count, g.x, g.y, {}, g.n(),
                                  g.ends, 1);
        } else {
            GRID_INSIDE_POLYGON(a.mask, a.crossings, {}, a.reals, kRows, kCols, 1.0f, 1.0f, 0, 0, true, true,
                                false, true, 2.5f, false, r0, c0, r1, c1, count, g.fx, g.fy, {}, g.n(),
                                g.ends, 1);
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["cells_inside"] = static_cast<double>(count);
    state.counters["window_cells"] = double(r1 - r0 + 1) * double(c1 - c0 + 1);
}
BENCHMARK(BM_FillRegion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cells whose north-east corners the ring holds, marked in a cleared mask (the work of
// -trim and -na per region): /0 by GRID_INSIDE_POLYGON_8's crossing counts, /1 by cellsOfRegion
// on the grid's lines (the exact rule for corners on sides) and its runs.
void BM_RegionMask(benchmark::State& state) {
    const Ring& g = ring();
    Arrays a;
    const GridLines lines{0.0, 0.0, 1.0};
    std::vector<CellRun> runs;
    int64_t count = 0;
    for (auto _ : state) {
        std::fill(a.mask.begin(), a.mask.end(), uint8_t(0));
        if (state.range(0) == 0) {
            int r0, c0, r1, c1;
            GRID_INSIDE_POLYGON_8(a.mask, a.crossings, {}, {}, kRows, kCols, 1.0, 1.0, 0, 0, false, false,
                                  false, false, 0.0f, false, r0, c0, r1, c1, count, g.x, g.y, {}, g.n(),
                                  g.ends, 1);
        } else {
            runs.clear();
            cellsOfRegion(lines, kRows, kCols, TestPoint::NorthEastCorner, 1, kRows, 1, kCols, g.x, g.y,
                          g.n(), g.ends, 1, runs);
            count = 0;
            for (const CellRun& run : runs) {
                std::memset(a.mask.data() + run.first, 1, std::size_t(run.count));
                count += run.count;
            }
        }
        benchmark::DoNotOptimize(a.mask.data());
    }
    state.counters["cells_inside"] = static_cast<double>(count);
}
BENCHMARK(BM_RegionMask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One point-in-region test against the 2000 sides.
void BM_InsidePolygon8(benchmark::State& state) {
    const Ring& g = ring();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 4000.0);
    std::vector<std::array<double, 2>> pts(1024);
    for (auto& p : pts) p = {u(rng), u(rng)};
    std::size_t i = 0;
    int inside = 0;
    for (auto _ : state) {
        const auto& p = pts[i++ & 1023];
        inside += INSIDE_POLYGON_8(p[0], p[1], g.x, g.y, g.n(), 0.0, g.ends, 1);
    }
    benchmark::DoNotOptimize(inside);
}
BENCHMARK(BM_InsidePolygon8);

// The cells along a segment crossing 4000 columns.
void BM_GridLine(benchmark::State& state) {
    std::vector<int> rows(10000), cols(10000);
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0, count = 0;
    for (auto _ : state) {
        GRIDLINE_5(0.3f, 10.7f, 3999.6f, 2711.2f, false, 1.0f, 1.0f, r0, r1, c0, c1, count, rows, cols, 10000,
                   0, 0);
        benchmark::DoNotOptimize(count);
    }
    state.counters["cells"] = count;
}
BENCHMARK(BM_GridLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
