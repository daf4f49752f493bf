// Sampling a grid along lines: a long profile searched across at every vertex and a breakline
// sampled by each of its four rules, on a 2000 x 2000 grid of 1 m cells held in memory.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "gridops/breakline.h"
#include "gridops/longprofile.h"
#include "grids/grid.h"

namespace {

using namespace gm::grids;
using namespace gm::gridops;

struct Setup {
    GridHeader h;
    Grid grid;
    Setup() {
        h.nrows = h.ncols = 2000;
        h.xllcorner = h.yllcorner = 0.0;
        h.cellsize = h.cellsize_y = 1.0f;
        h.NODATA_value = -9999.0f;
        if (grid.allocate(2000, 2000) != 0) throw std::bad_alloc();
        for (int r = 1; r <= 2000; ++r)
            for (int c = 1; c <= 2000; ++c)
                grid(r, c) = 100.0f + 0.01f * float(r) + 0.001f * float(c) - (r == c ? 5.0f : 0.0f);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// A diagonal line across the grid, 1 m between vertices: 2820 vertices.
void diagonal(std::vector<double>& x, std::vector<double>& y) {
    std::vector<double> vx{10.0, 1990.0}, vy{12.0, 1992.0};
    const DensifyRule rule{SegmentPoints::fractionTimesDelta, true, false};
    densifyLine(vx, vy, 2, 1.0f, rule, 1000000, x, y);
}

// The whole per-line work of -lp after reading: measuring, then the invert and bank search with
// a search distance of state.range(0) m (wi = d/2 + 1, wb = d + 1 samples).
void BM_ProfileSearch(benchmark::State& state) {
    Setup& s = setup();
    ProfileLine line;
    diagonal(line.x, line.y);
    if (allocateProfile(line) != 0) throw std::bad_alloc();
    const SearchWidths w = searchWidths(static_cast<float>(state.range(0)), 1.0f);
    for (auto _ : state) {
        measureProfile(line);
        searchProfile(line, s.h, s.grid, w);
        benchmark::DoNotOptimize(line.invert.data());
    }
    state.SetItemsProcessed(state.iterations() * line.m());
}
// 100 m; 1000 m (reaching beyond the grid near the line's ends); 1e9 m (clipped to the grid).
BENCHMARK(BM_ProfileSearch)->Arg(100)->Arg(1000)->Arg(1000000000)->Unit(benchmark::kMillisecond);

// Every vertex of the diagonal by one rule: 0 one cell, 1 four cells, 2 a 21-cell transect
// (width 20, "Perp Max"), 3 the twelve-sided buffer of width 20 ("Min").
void BM_BreaklineRule(benchmark::State& state) {
    Setup& s = setup();
    std::vector<double> x, y;
    diagonal(x, y);
    const float widths[] = {0.0f, 1.0f, 20.0f, 20.0f};
    const char* options[] = {"", "Max", "Perp Max", "Min"};
    const int rule = static_cast<int>(state.range(0));
    const int m = static_cast<int>(x.size());
    const gm::geometry::GridLines lines = gridLinesOf(s.h);
    for (auto _ : state) {
        for (int k = 1; k <= m; ++k) {
            BreaklineSample r =
                sampleBreaklineVertex(s.h, lines, s.grid, x, y, m, k, widths[rule], options[rule]);
            benchmark::DoNotOptimize(r.elevation);
        }
    }
    state.SetItemsProcessed(state.iterations() * m);
}
BENCHMARK(BM_BreaklineRule)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
