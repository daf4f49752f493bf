// Speed of the remap support on large grids: buffering the wet cells of a 4000 x 4000 grid,
// filling buffered dry cells by inverse distance, sampling a grid at points, and laying a
// triangulation over a 2000 x 2000 grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/gridcells.h"
#include "grids/gridvalue.h"
#include "grids/interpfactors.h"
#include "grids/remapsupport.h"
#include "platform/console.h"

namespace {

using namespace gm::grids;
using namespace gm::geometry;

constexpr int kRows = 4000;
constexpr int kCols = 4000;

// A flood-like wet pattern: a smooth field above a threshold (irregular wet areas with long
// edges, about 40 % of the cells) plus 0.1 % scattered single wet cells; levels 10..20.
struct WetGrid {
    std::vector<std::uint8_t> wet = std::vector<std::uint8_t>(std::size_t(kRows) * kCols);
    std::vector<float> levels = std::vector<float>(wet.size());
    WetGrid() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 1; i <= kRows; ++i) {
            for (int j = 1; j <= kCols; ++j) {
                const double field = std::sin(i * 0.011) + std::sin(j * 0.007 + 1.3) +
                                     0.5 * std::sin((i + j) * 0.031) + 0.3 * std::sin(i * 0.13 - j * 0.09);
                const std::size_t p = std::size_t(cellIndex(kRows, kCols, i, j));
                wet[p] = field > 0.3 || u(rng) < 0.001f;
                levels[p] = wet[p] ? 10.0f + 10.0f * u(rng) : -9999.0f;
            }
        }
    }
};

const WetGrid& wetGrid() {
    static const WetGrid g;
    return g;
}

// Output goes to a capture buffer so that the console lines do not mix with the figures.
struct QuietConsole {
    QuietConsole() { gm::platform::console().startCapture(); }
    ~QuietConsole() { gm::platform::console().stopCapture(); }
};

// BUFFERWETCELLS with a radius of state.range(0) / 10 cells.
void BM_BufferWetCells(benchmark::State& state) {
    const WetGrid& g = wetGrid();
    std::vector<std::uint8_t> out(g.wet.size());
    const float radius = static_cast<float>(state.range(0)) / 10.0f * 2.5f;
    QuietConsole quiet;
    for (auto _ : state) {
        BUFFERWETCELLS(kCols, kRows, 2.5f, g.wet, radius, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(g.wet.size()));
}

// REMAPVALUE with npt = state.range(0) for the buffered dry cells within 10 cells of a wet cell
// in the first 400 rows (the remap operation's inverse-distance fill).
void BM_RemapValue(benchmark::State& state) {
    const WetGrid& g = wetGrid();
    std::vector<std::uint8_t> flags(g.wet.size());
    {
        QuietConsole quiet;
        BUFFERWETCELLS(kCols, kRows, 1.0f, g.wet, 10.0f, flags);
    }
    std::vector<std::pair<int, int>> cells;
    for (int i = 1; i <= 400; ++i) {
        for (int j = 1; j <= kCols; ++j) {
            const std::size_t p = std::size_t(cellIndex(kRows, kCols, i, j));
            if (flags[p] && !g.wet[p]) cells.emplace_back(i, j);
        }
    }
    const int npt = static_cast<int>(state.range(0));
    std::vector<float> distances, candidates;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& [i, j] : cells) {
            sum += REMAPVALUE(npt, i, j, kRows, kCols, g.wet, g.levels, distances, candidates, 2.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(cells.size()));
}

// GRIDVALUEATPOINT at the centres of a grid five times finer than the 4000 x 4000 grid (first
// 100 coarse rows: 10 million points).
void BM_GridValueAtPoint(benchmark::State& state) {
    const WetGrid& g = wetGrid();
    const double size = 5.0, fine = 1.0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 1; i <= 500; ++i) {
            const double y = (i - 0.5) * fine;
            for (int j = 1; j <= 5 * kCols; ++j) {
                sum += GRIDVALUEATPOINT((j - 0.5) * fine, y, 0.0, 0.0, kCols, kRows, size, size, g.levels,
                                        -9999.0f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 500 * 5 * kCols);
}

// CALCREMAPFACTORS for a jittered lattice of 101 x 101 nodes (20000 triangles) over a grid of
// 2000 x 2000 cells.
void BM_CalcRemapFactors(benchmark::State& state) {
    constexpr int n = 2000;
    constexpr int lattice = 101;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(-4.0, 4.0);
    std::vector<double> x, y;
    for (int a = 0; a < lattice; ++a) {
        for (int b = 0; b < lattice; ++b) {
            const bool edge = a == 0 || b == 0 || a == lattice - 1 || b == lattice - 1;
            x.push_back(-10.0 + b * 20.2 + (edge ? 0.0 : jitter(rng)));
            y.push_back(-10.0 + a * 20.2 + (edge ? 0.0 : jitter(rng)));
        }
    }
    std::vector<std::int32_t> triangles;
    for (int a = 0; a + 1 < lattice; ++a) {
        for (int b = 0; b + 1 < lattice; ++b) {
            const int sw = a * lattice + b + 1, se = sw + 1, nw = sw + lattice, ne = nw + 1;
            triangles.insert(triangles.end(), {sw, se, ne, sw, ne, nw});
        }
    }
    const std::size_t cells = std::size_t(n) * n;
    std::vector<std::int32_t> crossings(cells), element(cells);
    std::vector<float> side(cells), ray(cells);
    QuietConsole quiet;
    for (auto _ : state) {
        CALCREMAPFACTORS(0.0, 0.0, 1.0, 1.0, crossings, element, side, ray, n, n, triangles,
                         static_cast<int>(triangles.size() / 3), x, y, static_cast<int>(x.size()));
        benchmark::DoNotOptimize(element.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(cells));
}

}  // namespace

BENCHMARK(BM_BufferWetCells)->Arg(15)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapValue)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridValueAtPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcRemapFactors)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
