// The remap operation through the gridmorph program: a 1000 x 1000 coarse water-level grid
// (10 m cells) onto DEMs of the same 10 km square with 2000, 3500 and 5000 cells a side, by
// triangulation and by inverse distance (12 points, buffer distance 20 m), next to the time it
// takes only to read the two input grids and write the two fine output grids, and the run's peak
// memory. Grids are binary float (.flt); the folder is removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/units.h"
#include "grids/gridfiles.h"
#include "platform/console.h"

namespace {

using namespace gm;

constexpr int kCoarse = 1000;
constexpr double kSide = 10000.0;
constexpr double kX0 = 300000.0, kY0 = 6000000.0;

double field(double x, double y) {
    return std::sin(x / 700.0) + std::sin(y / 900.0 + 1.3) + 0.5 * std::sin((x + y) / 300.0);
}
double surface(double x) { return 20.0 + 0.0005 * x; }

struct Setup {
    std::filesystem::path folder;
    Setup() {
        folder = std::filesystem::temp_directory_path() / ("gm_bench_remap_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        core::INITFILEUNITS(1000);
        platform::console().startCapture();
        // Coarse levels: wet (about half the cells) where the field is high.
        grids::Grid wl;
        if (wl.allocate(kCoarse, kCoarse) != 0) std::abort();
        const double cs = kSide / kCoarse;
        for (int i = 1; i <= kCoarse; ++i)
            for (int j = 1; j <= kCoarse; ++j) {
                const double x = (j - 0.5) * cs, y = (i - 0.5) * cs;
                wl(i, j) = field(x, y) > 0.2 ? float(surface(x)) : -9999.0f;
            }
        grids::WRITEGRID(2, (folder / "wl").string(), kCoarse, kCoarse, kX0, kY0, cs, -9999.0f, wl, "", 3);
        platform::console().stopCapture();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The DEM of n x n cells (written once): ground 1.5 m under the surface where the field is
    // 0.2, rising 2.5 m per unit of the field below that.
    std::string dem(int n) {
        auto it = dems.find(n);
        if (it != dems.end()) return it->second;
        // Only one DEM on disk at a time.
        for (auto& [size, name] : dems) std::filesystem::remove(folder / (name + ".flt"));
        dems.clear();
        const std::string name = "dem" + std::to_string(n);
        platform::console().startCapture();
        grids::Grid z;
        if (z.allocate(n, n) != 0) std::abort();
        const double cs = kSide / n;
        for (int i = 1; i <= n; ++i) {
            float* row = z.row(i);
            for (int j = 1; j <= n; ++j) {
                const double x = (j - 0.5) * cs, y = (i - 0.5) * cs;
                row[j - 1] = float(surface(x) - 1.5 + 2.5 * (0.2 - field(x, y)));
            }
        }
        grids::WRITEGRID(2, (folder / name).string(), n, n, kX0, kY0, cs, -9999.0f, z, "", 3);
        platform::console().stopCapture();
        dems[n] = name;
        return name;
    }
    void removeOutputs() {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string f = entry.path().filename().string();
            if (f.rfind("wl_", 0) == 0) std::filesystem::remove(entry.path());
        }
    }
    std::map<int, std::string> dems;
};

Setup& setup() {
    static Setup s;
    return s;
}

// Runs the program; returns its peak resident memory in kilobytes and adds its processor time
// (user and system) to cpuSeconds.
long runProgram(const Setup& s, const std::vector<std::string>& args, double& cpuSeconds) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(s.folder.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>(GM_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GM_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return usage.ru_maxrss;
}

// Reading the two inputs and writing two fine grids: the least a remap run must do.
void BM_ReadAndWrite(benchmark::State& state) {
    Setup& s = setup();
    const int n = int(state.range(0));
    const std::string dem = s.dem(n);
    for (auto _ : state) {
        platform::console().startCapture();
        grids::Grid g[2];
        const std::string names[2] = {"wl.flt", dem + ".flt"};
        for (int k = 0; k < 2; ++k) {
            const std::string path = (s.folder / names[k]).string();
            grids::GridHeader h;
            grids::READGRIDHEADER(path, h);
            if (g[k].allocate(h.nrows, h.ncols) != 0) std::abort();
            grids::READGRIDDATA(path, h.unit, h.format, g[k], h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                                h.skipBytes);
        }
        for (const char* out : {"wl_x_h", "wl_x_d"}) {
            grids::WRITEGRID(2, (s.folder / out).string(), n, n, kX0, kY0, kSide / n, -9999.0f, g[1], "", 3);
        }
        platform::console().stopCapture();
    }
    s.removeOutputs();
    state.counters["fine_cells"] = double(n) * n;
}

void runRemap(benchmark::State& state, bool idw) {
    Setup& s = setup();
    const int n = int(state.range(0));
    const std::string dem = s.dem(n) + ".flt";
    std::vector<std::string> args{"-remap", "-b", "-wl", "wl.flt", "-dem", dem};
    if (idw) args.insert(args.begin() + 1, {"-idw_npt12", "-bd20"});
    long peak = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        peak = runProgram(s, args, cpu);
        state.PauseTiming();
        s.removeOutputs();
        state.ResumeTiming();
    }
    state.counters["fine_cells"] = double(n) * n;
    state.counters["ns_per_fine_cell"] = benchmark::Counter(
        double(n) * n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["child_cpu_ms"] = 1000.0 * cpu / double(state.iterations());
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["peak_bytes_per_fine_cell"] = double(peak) * 1024.0 / (double(n) * n);
}

void BM_RemapTin(benchmark::State& state) { runRemap(state, false); }
void BM_RemapIdw(benchmark::State& state) { runRemap(state, true); }

// Sizes in turn, so that one DEM is on disk at a time.
BENCHMARK(BM_ReadAndWrite)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapTin)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapIdw)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadAndWrite)->Arg(3500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapTin)->Arg(3500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapIdw)->Arg(3500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadAndWrite)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapTin)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemapIdw)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
