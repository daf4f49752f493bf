// The netCDF time series of 10 ASCII grids of 2000 x 2000 cells (deflate level 1 and shuffle,
// the program's defaults), next to what zlib alone needs for the same bytes: the library
// stores each grid as one chunk (2000 x 2000), shuffled and deflated, so zlib alone is the
// shuffle and compress2 of the 10 grids and the maximum grid, 11 chunks of 16 MB. Also: the
// writing alone (grids already in memory), and reading the 10 grids.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "gridops/ncseries.h"

namespace {

using namespace gm;
using gmbench::need;

constexpr int kRows = 2000;
constexpr int kCols = 2000;
constexpr int kGrids = 10;
constexpr float kNodata = -9999.0f;

struct Setup {
    gmbench::ScratchFolder folder{"gm_bench_nc_"};
    std::vector<std::string> names = gmbench::writeLevelGrids(folder.path, kGrids, kRows, kCols, 5);
    std::vector<grids::Grid> grids = readAll();  // as read, row nrows first

    std::vector<grids::Grid> readAll() const {
        std::vector<grids::Grid> all(names.size());
        for (std::size_t k = 0; k < names.size(); ++k) gmbench::readGridFile(names[k], all[k]);
        return all;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_ReadTenGrids(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        std::vector<grids::Grid> all = s.readAll();
        benchmark::DoNotOptimize(all.data());
    }
}

// The shuffle filter: byte j of every value together, j = 0..3.
void shuffle(const float* values, std::size_t n, std::vector<unsigned char>& out) {
    out.resize(n * 4);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b) out[std::size_t(b) * n + i] = in[i * 4 + std::size_t(b)];
}

// zlib's compress2 at level 1 on the 11 chunks, shuffled beforehand (Arg 1, the shuffle not
// timed) or as they are (Arg 0).
void BM_ZlibAlone(benchmark::State& state) {
    Setup& s = setup();
    const bool withShuffle = state.range(0) != 0;
    const std::size_t n = std::size_t(kRows) * kCols;
    std::vector<std::vector<unsigned char>> chunks(kGrids + 1);
    for (int k = 0; k <= kGrids; ++k) {
        // The 10 grids and, as the 11th chunk, the first grid again in place of the maximum.
        const grids::Grid& g = s.grids[std::size_t(k % kGrids)];
        if (withShuffle) {
            shuffle(g.data(), n, chunks[std::size_t(k)]);
        } else {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(g.data());
            chunks[std::size_t(k)].assign(b, b + n * 4);
        }
    }
    std::vector<unsigned char> packed(compressBound(uLong(n * 4)));
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& chunk : chunks) {
            uLongf size = uLongf(packed.size());
            if (compress2(packed.data(), &size, chunk.data(), uLong(chunk.size()), 1) != Z_OK) std::abort();
            total += size;
        }
    }
    state.counters["compressed_MB"] = double(total) / 1e6;
    state.SetLabel(withShuffle ? "deflate 1 of shuffled bytes" : "deflate 1");
}

// The series written from grids in memory (the program's writing without its reading).
void BM_SeriesWriteOnly(benchmark::State& state) {
    Setup& s = setup();
    const std::string path = (s.folder.path / "mem.nc").string();
    grids::Grid work, maximum;
    need(work.allocate(kRows, kCols));
    for (auto _ : state) {
        gridops::GridSeriesFile f;
        f.create(path, grids::NcCompression{1, true});
        f.defineDimensions({kCols, kRows, 300000.0, 6000000.0, 5.0, kNodata});
        f.defineVariables();
        f.writeCoordinates();
        need(maximum.allocate(kRows, kCols, kNodata));
        for (int k = 1; k <= kGrids; ++k) {
            std::memcpy(work.data(), s.grids[std::size_t(k - 1)].data(), std::size_t(work.size()) * 4);
            f.putTime(k);
            gridops::prepareSeriesGrid(work, kNodata, kNodata, maximum);
            f.putGrid(k, work, false);
            f.sync();
        }
        f.putMaximum(maximum, false);
        f.sync();
        f.close();
    }
    std::filesystem::remove(path);
}

void BM_NetcdfProgram(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) gmbench::runGridmorphIn(s.folder.path, {"-b", "-nc", "-out", "series", "h_*.asc"});
    std::filesystem::remove(s.folder.path / "series.nc");
}

// zlib alone (level 1 on the shuffled chunks) and the program, taken in turn in each iteration
// so that both see the same load on a shared machine; the counter is their ratio.
void BM_ProgramRatioToZlib(benchmark::State& state) {
    Setup& s = setup();
    const std::size_t n = std::size_t(kRows) * kCols;
    std::vector<std::vector<unsigned char>> chunks(kGrids + 1);
    for (int k = 0; k <= kGrids; ++k)
        shuffle(s.grids[std::size_t(k % kGrids)].data(), n, chunks[std::size_t(k)]);
    std::vector<unsigned char> packed(compressBound(uLong(n * 4)));
    double zlib = 0.0, program = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& chunk : chunks) {
            uLongf size = uLongf(packed.size());
            if (compress2(packed.data(), &size, chunk.data(), uLong(chunk.size()), 1) != Z_OK) std::abort();
        }
        auto t1 = std::chrono::steady_clock::now();
        gmbench::runGridmorphIn(s.folder.path, {"-b", "-nc", "-out", "series", "h_*.asc"});
        auto t2 = std::chrono::steady_clock::now();
        zlib += std::chrono::duration<double>(t1 - t0).count();
        program += std::chrono::duration<double>(t2 - t1).count();
    }
    std::filesystem::remove(s.folder.path / "series.nc");
    state.counters["zlib_ms"] = 1000.0 * zlib / double(state.iterations());
    state.counters["program_ms"] = 1000.0 * program / double(state.iterations());
    state.counters["ratio"] = program / zlib;
}

BENCHMARK(BM_ReadTenGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ZlibAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SeriesWriteOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NetcdfProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProgramRatioToZlib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
