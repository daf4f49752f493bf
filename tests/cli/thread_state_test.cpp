// What a thread of the program keeps: nothing whose destructor must be registered with glibc at
// run time. The C++ runtime registers the destructor of a thread_local object at its first use in
// each thread, glibc allocates for that, and when the allocation fails it prints "Fatal glibc
// error: failed to register TLS destructor: out of memory" and aborts, leaving the temporary
// files of the run. tests/faults/thread_faults.c (LD_PRELOAD) refuses every such registration
// as glibc does then. With it, a run of each kind of work that goes to several cores (grids read
// and written, per-cell rules, statistics, rainfall) and the calibration-point searches end as
// without it, byte for byte, and every README example ends with status 0 or the allocation
// ERROR, never an abort.
//
// Several processors: the programs that the tests of RefusedThreadDestructors run spread their
// passes over every core the test may use, in bursts of a fraction of a second (about one core
// on average over a test of 1 to 3 s); the runs of a test follow one another.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/rainfall_fixture.h"
#include "support/readme_examples.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

#ifndef GM_THREAD_FAULTS
#define GM_THREAD_FAULTS ""  // not built under the sanitizers, whose runtime must be loaded first
#endif
// Whether a run can have its registrations refused.
constexpr bool kRefusable = !kAddressSanitizer && GM_THREAD_FAULTS[0] != '\0';
constexpr const char* kNoFaultLibrary = "the fault library is not built under the sanitizers";

// The environment of a run whose thread-local destructors are refused (the library linked in
// folder where its path holds a blank).
std::vector<std::string> refusingRegistrations(const fs::path& folder) {
    return {preloadEntry(GM_THREAD_FAULTS, folder), "GM_FAULT_TLS_DTOR=1"};
}

// Whether the runs may use more than one core (the passes then start threads of their own).
bool severalCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// Values of a surface with a scattering of no-data cells (-9999), north row first.
std::vector<float> surface(int ncols, int nrows, int seed) {
    std::vector<float> values;
    values.reserve(std::size_t(ncols) * std::size_t(nrows));
    for (int i = 0; i < nrows; ++i) {
        for (int j = 0; j < ncols; ++j) {
            const bool dry = (i * 3 + j + seed * 7) % 17 == 0;
            values.push_back(dry ? -9999.0f : float(10 + (i * 13 + j * 7 + seed * 5) % 997) * 0.0125f);
        }
    }
    return values;
}

void writeSurfaceAsc(const fs::path& path, int ncols, int nrows, int seed) {
    std::string rows;
    char number[32];
    for (std::size_t k = 0; const float v : surface(ncols, nrows, seed)) {
        std::snprintf(number, sizeof number, "%.4f", double(v));
        rows += number;
        rows += ++k % std::size_t(ncols) == 0 ? '\n' : ' ';
    }
    writeAscGrid(path.string(), ncols, nrows, rows);
}

void writeSurfaceFlt(const fs::path& base, int ncols, int nrows, int seed) {
    writeFltGrid(base.string(), ncols, nrows, surface(ncols, nrows, seed));
}

// An operation run in a folder that prepare fills.
struct Family {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    bool workers = true;  // its passes start threads (on a machine of several cores)
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// The IDW fixture on a grid of 370 x 530 cells of 1 m (some 6 million weights: many pieces).
void prepareRainfall(const fs::path& folder, const IdwCase& c) {
    writeIdwFixture(folder.string(), c);
    std::string control = readFile((folder / "rain.txt").string());
    const std::string small = "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 37, 53\n";
    ASSERT_EQ(control.find(small), 0u) << control;
    control.replace(0, small.size(), "RF GRID Cell Size == 1\nRF GRID Size (N,M) == 370, 530\n");
    writeFile((folder / "rain.txt").string(), control);
}

// Each kind of work that goes to several cores, on inputs past the sizes from which it does:
// ASCII text of 4 MB or more (read and written in blocks by pieces of lines), 2^21 cells or more
// (binary values, per-cell rules and value ranges by pieces of 2^20), a read of 32 MB or more (by
// pieces of 16 MB), statistics over more than 64 blocks of cells, the rainfall weights of more
// than 2^19 a piece; and the calibration-point searches of the README, on the run's own thread.
const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"CalibrationPointsOfTheReadme",
         [](const fs::path& folder) {
             fs::copy(dataPath("../../examples/data"), folder, fs::copy_options::recursive);
         },
         {"-b", "-cp", "flood_marks.mif", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv",
          "results_h.asc"},
         false},
        {"ConversionOfLargeGridsBothWays",
         [](const fs::path& folder) {
             writeSurfaceAsc(folder / "text.asc", 1000, 900, 1);
             writeSurfaceFlt(folder / "binary", 1500, 1400, 2);
         },
         {"-b", "-conv", "text.asc", "binary.flt"}},
        {"MaximumOfLargeGrids",
         [](const fs::path& folder) {
             writeSurfaceFlt(folder / "a", 1500, 1400, 3);
             writeSurfaceFlt(folder / "b", 1500, 1400, 4);
         },
         {"-b", "-max", "a.flt", "b.flt"}},
        {"CountOfAGridReadInPieces",
         [](const fs::path& folder) { writeSurfaceFlt(folder / "huge", 2900, 2900, 5); },
         {"-b", "-count", "huge.flt"}},
        {"StatisticsOverGrids",
         [](const fs::path& folder) {
             for (int k = 1; k <= 3; ++k)
                 writeSurfaceFlt(folder / ("level_" + std::to_string(k)), 700, 500, k);
         },
         {"-b", "-statAll", "-statRank1", "-flt", "-out", "event", "level_1.flt", "level_2.flt",
          "level_3.flt"}},
        {"RainfallFromAllGauges",
         [](const fs::path& folder) { prepareRainfall(folder, idwCases()[0]); },
         {"-b", "-rf", "rain.txt"}},
        {"RainfallFromTheNearestGauges",
         [](const fs::path& folder) { prepareRainfall(folder, idwCases()[5]); },
         {"-b", "-rf", "rain.txt"}},
    };
    return all;
}

// The names of the files under a folder, hidden ones included.
std::set<std::string> namesUnder(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Whether two files hold the same bytes (read a block at a time: some are tens of MB).
bool sameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(std::size_t(1) << 20), q(p.size());
    while (x && y) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    return x.eof() && y.eof();
}

class RefusedThreadDestructors : public ::testing::TestWithParam<Family> {};

TEST_P(RefusedThreadDestructors, RunEndsAsWithoutTheRefusal) {
    if (!kRefusable) GTEST_SKIP() << kNoFaultLibrary;
    const Family& family = GetParam();
    TempDir dir;
    const fs::path plain = dir.path() / "plain", refused = dir.path() / "refused";
    fs::create_directories(plain);
    family.prepare(plain);
    fs::copy(plain, refused, fs::copy_options::recursive);
    RunOptions options;
    options.timeoutSeconds = 120;
    const RunResult clean = runGridmorph(family.args, plain.string(), options);
    ASSERT_EQ(clean.status, 0) << clean.out;

    options.environment = refusingRegistrations(dir.path());
    options.environment.push_back("GM_FAULT_THREADS=" + dir.file("threads"));
    const RunResult r = runGridmorph(family.args, refused.string(), options);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.signal, 0) << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, clean.out);
    const std::set<std::string> names = namesUnder(plain);
    ASSERT_EQ(namesUnder(refused), names);
    for (const std::string& name : names) EXPECT_TRUE(sameBytes(plain / name, refused / name)) << name;
    // The passes went to further threads: more than the signal thread and the console's.
    if (family.workers && severalCores()) {
        EXPECT_GT(numberInFile(dir.file("threads")), 2) << "the passes stayed on one core";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedThreadDestructors, ::testing::ValuesIn(families()),
                         [](const auto& param) { return param.param.name; });

class ReadmeExampleWithRefusedThreadDestructors : public ::testing::TestWithParam<Example> {};

TEST_P(ReadmeExampleWithRefusedThreadDestructors, EndsWithStatusZeroOrTheAllocationError) {
    if (!kRefusable) GTEST_SKIP() << kNoFaultLibrary;
    TempDir dir;
    const ExampleRun run = runExample(GetParam(), dir, refusingRegistrations(dir.path()));
    const RunResult& r = run.result;
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "failed to register TLS destructor")) << r.out;
    EXPECT_FALSE(contains(r.out, "cannot be preloaded")) << r.out;  // the loader refused the library
    if (r.status != 0) {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "ERROR - Could not allocate enough memory (RAM).")) << r.out;
    }
    for (const std::string& name : run.outputs)
        EXPECT_EQ(name.find(".gm-"), std::string::npos) << "hidden file left: " << name;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleWithRefusedThreadDestructors,
                         ::testing::ValuesIn(readmeExamples()), exampleName);

// Whichever path a run takes: neither the program nor its library calls the runtime's
// registration (which a thread_local object with a destructor would bring in).
TEST(ThreadState, NoCodeRegistersAThreadDestructor) {
    const std::string nm = toolPath("nm");
    if (nm.empty()) GTEST_SKIP() << "nm is not installed";
    for (const char* binary : {GM_EXE, GM_LIBRARY}) {
        const RunResult r =
            runProgram(nm, {"-D", "--undefined-only", binary}, fs::current_path().string(), 60.0);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "__cxa_thread_atexit")) << binary << ":\n" << r.out;
    }
}

}  // namespace
}  // namespace gmtest
