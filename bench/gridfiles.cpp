// Rates are per wall-clock second (file system included).
// Speed and memory of the grid file routines on a generated 4000 x 4000 grid: ASCII read end to
// end (header, allocation, values), ASCII write with 3 decimals, .flt read and write next to a
// plain read()/write() of the same bytes, and the peak memory of a read in a child process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/units.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "platform/console.h"
#include "platform/parallel.h"

namespace {

using namespace gm;

constexpr int kRows = 4000;
constexpr int kCols = 4000;
constexpr int64_t kCells = int64_t(kRows) * kCols;

struct Setup {
    std::filesystem::path folder;
    grids::Grid grid;
    std::string asc, flt;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_grids_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        quiet();
        // A terrain-like surface: levels 0..2000 m with 3 decimals and about 5 % no-data cells.
        (void)grid.allocate(kRows, kCols);
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::uniform_int_distribution<int> pick(0, 19);
        for (int i = 1; i <= kRows; ++i)
            for (int j = 1; j <= kCols; ++j)
                grid(i, j) = pick(rng) == 0 ? -9999.0f : float(i) * 0.3f + float(j) * 0.2f + noise(rng);
        asc = (folder / "dem").string();
        flt = (folder / "demf").string();
        write(1, asc);
        write(2, flt);
        asc += ".asc";
        flt += ".flt";
        grid.release();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The routines report on the console; keep the benchmark's own output readable.
    static void quiet() {
        platform::console().stopCapture();
        platform::console().startCapture();
    }
    void write(int format, const std::string& name) const {
        grids::WRITEGRID(format, name, kCols, kRows, 500000.0, 6000000.0, 2.0, -9999.0f, grid, "", 3);
        quiet();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

grids::Grid readGrid(const std::string& path) {
    grids::GridHeader h;
    grids::READGRIDHEADER(path, h);
    grids::Grid g;
    grids::CHECKALLOCATION(g.allocate(h.nrows, h.ncols));
    grids::READGRIDDATA(path, h.unit, h.format, g, h.ncols, h.nrows, h.NODATA_value, h.msbFirst, h.skipBytes);
    Setup::quiet();
    return g;
}

void cellRate(benchmark::State& state) {
    state.counters["cells/s"] =
        benchmark::Counter(double(kCells), benchmark::Counter::kIsIterationInvariantRate);
}

// The argument is the number of cores the grid routines may use.
struct UseCores {
    explicit UseCores(benchmark::State& state) { platform::setWorkerCount(int(state.range(0))); }
    ~UseCores() { platform::setWorkerCount(0); }
};

void BM_AsciiRead(benchmark::State& state) {
    const std::string path = setup().asc;
    UseCores cores(state);
    for (auto _ : state) {
        grids::Grid g = readGrid(path);
        benchmark::DoNotOptimize(g.data());
    }
    cellRate(state);
    state.counters["file MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void BM_AsciiWrite3Decimals(benchmark::State& state) {
    Setup& s = setup();
    grids::Grid g = readGrid(s.flt);
    const std::string name = (s.folder / "out_asc").string();
    UseCores cores(state);
    for (auto _ : state) {
        grids::WRITEGRID(1, name, kCols, kRows, 500000.0, 6000000.0, 2.0, -9999.0f, g, "", 3);
        Setup::quiet();
    }
    cellRate(state);
}

void BM_FltRead(benchmark::State& state) {
    const std::string path = setup().flt;
    for (auto _ : state) {
        grids::Grid g = readGrid(path);
        benchmark::DoNotOptimize(g.data());
    }
    state.SetBytesProcessed(state.iterations() * kCells * 4);
    cellRate(state);
}

void BM_FltWrite(benchmark::State& state) {
    Setup& s = setup();
    grids::Grid g = readGrid(s.flt);
    const std::string name = (s.folder / "out_flt").string();
    for (auto _ : state) {
        grids::WRITEGRID(2, name, kCols, kRows, 500000.0, 6000000.0, 2.0, -9999.0f, g, "", 3);
        Setup::quiet();
    }
    state.SetBytesProcessed(state.iterations() * kCells * 4);
    cellRate(state);
}

// The same bytes through plain read() into freshly allocated memory and write() from memory:
// the speed the .flt routines are measured against.
void BM_RawDiskRead(benchmark::State& state) {
    const std::string path = setup().flt;
    const size_t n = size_t(kCells) * 4;
    for (auto _ : state) {
        char* buf = static_cast<char*>(std::calloc(n, 1));
        const int fd = ::open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::read(fd, buf + done, n - done);
            if (r <= 0) break;
            done += size_t(r);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf);
        std::free(buf);
    }
    state.SetBytesProcessed(state.iterations() * kCells * 4);
}

void BM_RawDiskWrite(benchmark::State& state) {
    const std::string path = (setup().folder / "raw.bin").string();
    std::vector<char> buf(size_t(kCells) * 4, 1);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        while (done < buf.size()) {
            const ssize_t r = ::write(fd, buf.data() + done, buf.size() - done);
            if (r <= 0) break;
            done += size_t(r);
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kCells * 4);
}

// kB of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::strtol(line.c_str() + k.size(), nullptr, 10);
    return -1;
}

// Peak memory that a read adds, in bytes a cell: measured in a child process, from its resident
// size before the read to its high-water mark after it.
void peakMemory(benchmark::State& state, const std::string& path) {
    double perCell = 0.0;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) state.SkipWithError("pipe");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const long before = statusKb("VmRSS:");
            {
                grids::Grid g = readGrid(path);
                benchmark::DoNotOptimize(g.data());
            }
            const long peak = statusKb("VmHWM:");
            const double bytes = double(peak - before) * 1024.0 / double(kCells);
            (void)!::write(fds[1], &bytes, sizeof bytes);
            ::_exit(0);
        }
        ::close(fds[1]);
        if (::read(fds[0], &perCell, sizeof perCell) != sizeof perCell) state.SkipWithError("child");
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    state.counters["peak bytes/cell"] = perCell;
}

void BM_PeakMemoryAsciiRead(benchmark::State& state) { peakMemory(state, setup().asc); }
void BM_PeakMemoryFltRead(benchmark::State& state) { peakMemory(state, setup().flt); }

BENCHMARK(BM_AsciiRead)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_AsciiWrite3Decimals)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_FltRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RawDiskRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FltWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_RawDiskWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PeakMemoryAsciiRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PeakMemoryFltRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
