// The cross-section generator on a large reach: 2000 cut lines across a branch of 10000 vertices
// snapped, sample points placed at 1 m along sections 200 m long (402000 points), and a
// 2000 x 2000 binary float DEM sampled by the point and the perpendicular method.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>

#include "core/units.h"
#include "grids/gridfiles.h"
#include "network/records.h"
#include "network/sampling.h"
#include "network/snapping.h"
#include "network/vertices.h"
#include "platform/console.h"

namespace {

using namespace gm;
using namespace gm::network;

constexpr int kSections = 2000;
constexpr int kBranchVertices = 10000;

struct Setup {
    std::filesystem::path folder;
    std::string dem;

    Setup() {
        // The process id in the folder name keeps runs of the benchmark at the same time from
        // writing into the same folder.
        folder = std::filesystem::temp_directory_path() / ("gm_bench_xs_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        // Messages printed while the grid is written go to the console's capture buffer and not
        // among the benchmark figures.
        platform::console().startCapture();
        grids::Grid grid;
        if (grid.allocate(2000, 2000) != 0) throw std::bad_alloc();
        // Rows and columns run from 1, and the value rises slowly with both, so every cell
        // differs: cell (1,1) holds 100.011 and cell (2000,2000) holds 100 + 20 + 2 = 122.
        for (int r = 1; r <= 2000; ++r)
            for (int c = 1; c <= 2000; ++c) grid(r, c) = 100.0f + 0.01f * float(r) + 0.001f * float(c);
        dem = (folder / "dem").string();
        // Format 2 writes the binary float form: 2000 columns by 2000 rows, origin (0,0), 1 m
        // cells, no-data -9999, 3 decimals.
        grids::WRITEGRID(2, dem, 2000, 2000, 0.0, 0.0, 1.0, -9999.0f, grid, "", 3);
        // WRITEGRID is given the name without an extension, while the sampler is given the path of
        // the data file itself.
        dem += ".flt";
        platform::console().stopCapture();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The function-local static builds the grid on first use only, so only BM_SampleGrid pays for it,
// and its destructor deletes the folder when the program ends.
Setup& setup() {
    static Setup s;
    return s;
}

// A branch along y = 1000 from x = 0 to 1999.8 and sections across it every 0.99 m.
void reach(BranchTable& branches, CrossSectionTable& sections) {
    BranchRecord b;
    b.name = "Reach";
    b.nvert = kBranchVertices;
    // At 0.2 m spacing the 10000 vertices reach x = 0.2 * 9999 = 1999.8.
    for (int i = 0; i < kBranchVertices; ++i) {
        b.x.push_back(0.2 * i);
        b.y.push_back(1000.0);
        // The branch starts at x = 0, so each vertex's chainage equals its x.
        b.chainage.push_back(0.2f * float(i));
    }
    boundingBox(b.x, b.y, b.nvert, b.xmin, b.ymin, b.xmax, b.ymax);
    // Both tables are reset before filling, so the function can rebuild the same reach before
    // every timed iteration.
    branches = BranchTable{};
    branches.branches.push_back(b);
    branches.count = 1;
    sections = CrossSectionTable{};
    for (int k = 0; k < kSections; ++k) {
        CrossSectionRecord s;
        s.nvert = 2;
        // Each section is a vertical 200 m line from y = 900 to 1100 that crosses the branch at y
        // = 1000. For example, k = 0 lies at x = 5.05, between vertices 25 (x = 5.0) and 26 (x =
        // 5.2), and k = 1999 lies at 1984.06, still inside the branch.
        s.x = {5.05 + 0.99 * k, 5.05 + 0.99 * k};
        s.y = {900.0, 1100.0};
        s.buffer_dist = 10.0f;
        boundingBox(s.x, s.y, 2, s.xmin, s.ymin, s.xmax, s.ymax);
        sections.sections.push_back(s);
    }
    sections.count = kSections;
}

void BM_SnapSections(benchmark::State& state) {
    BranchTable branches;
    CrossSectionTable sections;
    platform::console().startCapture();
    for (auto _ : state) {
        // Snapping changes the tables, so they are rebuilt with the timer paused and each timed
        // call starts from the same input.
        state.PauseTiming();
        reach(branches, sections);
        state.ResumeTiming();
        xs_snap_sections(branches, sections);
    }
    platform::console().stopCapture();
    // kIsIterationInvariantRate multiplies the counter by the number of iterations and divides by
    // the elapsed time, which gives sections per second.
    state.counters["sections/s"] =
        benchmark::Counter(kSections, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SnapSections)->Unit(benchmark::kMillisecond);

void BM_InsertVertices(benchmark::State& state) {
    BranchTable branches;
    CrossSectionTable sections;
    reach(branches, sections);
    platform::console().startCapture();
    for (auto _ : state) xs_insert_vertices(sections, 1.0f, false, 0.0f);
    platform::console().stopCapture();
    // The point count of one section times the number of sections gives the total: 201 points per
    // 200 m section at 1 m spacing, so 402000 in all.
    state.counters["points"] = sections.section(1).npts * double(kSections);
}
BENCHMARK(BM_InsertVertices)->Unit(benchmark::kMillisecond);

// Reading the 16 MB .flt is part of each sampling call.
void BM_SampleGrid(benchmark::State& state) {
    const std::string& dem = setup().dem;
    BranchTable branches;
    CrossSectionTable sections;
    reach(branches, sections);
    // Argument 0 keeps each section's default buffer method, and argument 1 switches every section
    // to the perpendicular method.
    if (state.range(0) == 1) {
        for (CrossSectionRecord& s : sections.sections) s.buffer_method = "perpendicular";
    }
    platform::console().startCapture();
    // The points are placed once before the loop, so only the sampling is timed.
    xs_insert_vertices(sections, 1.0f, false, 0.0f);
    for (auto _ : state) xs_sample_grid(dem, sections, false);
    platform::console().stopCapture();
    state.counters["points/s"] = benchmark::Counter(sections.section(1).npts * double(kSections),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SampleGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
