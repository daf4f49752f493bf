// Start-up: gridmorph runs that need no netCDF (the help screen, a run that ends on a missing
// input) against the smallest C++ program, and that program linked with libnetcdf.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void runOnce(const std::vector<std::string>& command) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) std::abort();
}

void startup(benchmark::State& state, std::vector<std::string> command) {
    for (auto _ : state) runOnce(command);
}

// The minimal program, gridmorph (help screen, missing input) and the minimal program linked
// with libnetcdf run in turn, 100 times each per
// iteration, so that all see the same load on a shared machine; the counters are the ratios.
void BM_StartupRatio(benchmark::State& state) {
    const std::vector<std::string> minimal{GM_MINIMAL}, help{GM_EXE},
        missing{GM_EXE, "-b", "-max", "no_such_grid_*.asc"}, linked{GM_MINIMAL_NETCDF};
    double tMinimal = 0, tHelp = 0, tMissing = 0, tLinked = 0;
    auto timed = [](const std::vector<std::string>& command) {
        auto t0 = std::chrono::steady_clock::now();
        runOnce(command);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            tMinimal += timed(minimal);
            tHelp += timed(help);
            tMissing += timed(missing);
            tLinked += timed(linked);
        }
    }
    const double runs = 100.0 * double(state.iterations());
    state.counters["minimal_ms"] = 1000.0 * tMinimal / runs;
    state.counters["help_ratio"] = tHelp / tMinimal;
    state.counters["missing_input_ratio"] = tMissing / tMinimal;
    state.counters["linked_libnetcdf_ratio"] = tLinked / tMinimal;
}

BENCHMARK(BM_StartupRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(startup, minimal_cpp, {GM_MINIMAL})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(startup, minimal_cpp_with_libnetcdf, {GM_MINIMAL_NETCDF})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(startup, gridmorph_help, {GM_EXE})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(startup, gridmorph_missing_input, {GM_EXE, "-b", "-max", "no_such_grid_*.asc"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
