// Memory that runs out in the real program: malloc, calloc and realloc fail at the n-th call
// counted from the making of the first temporary output file, or from the start of main, once or
// from then on (tests/faults/malloc_faults.c, loaded with LD_PRELOAD), for every n a run makes.
// Each run must end with status 0 and every output as a run without the fault writes it, or with
// the allocation ERROR and status 1, every grid either as it was before the run or wholly as the
// run without the fault writes it (a grid completed before the failure stays), and no hidden
// file left; never a crash, never a grid of files from two runs. The netCDF writers (-nc, -rf)
// are swept over the program's own calls alone, every call after the refused one failing too,
// whoever makes it (GM_FAULT_OWN: memory gone for good, as a hard limit leaves it; the library's
// calls then must not be made at all). And an address-space limit at every level from 8 000 to
// 30 000 KB on the README's -statAll and -count examples, and from 60 000 to 110 000 KB on its
// netCDF series: status 0 with the outputs of a run without the limit, or the allocation ERROR;
// never a crash.
//
// Each sweep is shared out to parts, each a test of its own: part k of p runs every p-th n (or
// level) from the k-th on, so the parts of a sweep cost alike wherever its costly n lie. A test
// runs kWorkers programs at once, which tests/CMakeLists.txt gives ctest as the test's PROCESSORS
// (GM_SWEEP_WORKERS). A case's part count follows from what its whole sweep costs: give it one
// part, time it on two cores of an otherwise idle machine, as the smallest machine that runs the
// suite has,
//     taskset -c 0,1 build/tests/test_sweeps --gtest_filter='*/<case name>_*'
// and take the seconds of its longer test (a case has two: once, from then on) over 5, rounded up.
// Each test then takes some 5 s there, a sixtieth of ctest's 300 s limit, and stays within a third
// of it on a machine ten times busier (as two suites at once at ctest -j 8 on eight cores, with
// other work beside, made it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::memory_faults_test {
namespace {

#ifdef GM_MALLOC_FAULTS
constexpr const char* kFaultLibrary = GM_MALLOC_FAULTS;
#else
constexpr const char* kFaultLibrary = "";
#endif

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The grid or table a file belongs to: its name without the extension.
std::string wholeOf(const std::string& name) { return fs::path(name).replace_extension().string(); }

// Programs a test runs at once.
constexpr int kWorkers = GM_SWEEP_WORKERS;

struct Case {
    std::string name;
    std::vector<std::string> earlierArgs;  // the run that writes the earlier outputs
    std::vector<std::string> args;         // the run swept
    int parts;                             // tests the n of its sweep are shared out to
    bool ownCalls = false;                 // only the program's own calls counted (GM_FAULT_OWN)
    bool storm = false;                    // the example storm in out/rain, its earlier run gridded otherwise
};

// One test: what a sweep runs (a case, an example), whether the calls fail from the n-th on
// (else only the n-th; for a case) and the part of the n or levels swept.
template <class Swept>
struct Part {
    Swept swept;
    bool from;
    int part;
};

// Shown by its name in the test list.
template <class Swept>
void PrintTo(const Part<Swept>& p, std::ostream* os) {
    *os << p.swept.name;
}

// Every part of each, for each way the calls fail.
template <class Swept>
std::vector<Part<Swept>> partsOf(const std::vector<Swept>& all, std::initializer_list<bool> froms) {
    std::vector<Part<Swept>> parts;
    for (const Swept& swept : all)
        for (const bool from : froms)
            for (int part = 0; part < swept.parts; ++part) parts.push_back({swept, from, part});
    return parts;
}

std::string partName(int part, int parts) {
    return "_Part" + std::to_string(part + 1) + "of" + std::to_string(parts);
}

std::string nameOf(const ::testing::TestParamInfo<Part<Case>>& info) {
    const Part<Case>& p = info.param;
    return p.swept.name + (p.from ? "_FromThenOn" : "_Once") + partName(p.part, p.swept.parts);
}

// A small grid, ASCII or binary, with a projection file unless told otherwise; values shifted by
// offset.
void writeGrid(const fs::path& base, int offset, bool binary, bool projection = true) {
    std::string rows;
    std::vector<float> values;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 8; ++j) {
            const int value = 10 + (i * 7 + j * 3 + offset) % 23;
            rows += std::to_string(value) + ".5 ";
            values.push_back(float(value) + 0.5f);
        }
        rows += "\n";
    }
    if (binary) {
        writeFltGrid(base.string(), 8, 6, values);
    } else {
        writeAscGrid(base.string() + ".asc", 8, 6, rows);
    }
    if (projection) writeFile(base.string() + ".prj", "PROJCS[\"test\"]\n");
}

// The folder a run starts from: inputs in in/, the earlier outputs in out/ (and a depth grid
// there, whose count is written beside it).
void prepare(const fs::path& folder, const Case& c) {
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    writeAscGrid((folder / "out" / "depth.asc").string(), 4, 3,
                 "0.05 0.3 -9999 1.5\n2 -9999 0.1 0.7\n0 3.2 0.4 -9999\n");
    writeGrid(folder / "in" / "a_2", 0, false);
    writeGrid(folder / "in" / "b", 5, false);
    writeGrid(folder / "in" / "lv_1", 1, true);
    writeGrid(folder / "in" / "lv_2", 9, true);
    writeGrid(folder / "in" / "lv_3", 14, true);
    for (int k = 1; k <= 3; ++k) writeGrid(folder / "in" / ("st_" + std::to_string(k)), 4 * k, true, false);
    // The storm's outputs go beside its control file: in out/, which each run has a copy of. Its
    // earlier outputs are of another exponent.
    const std::string storm = (folder / "out" / "rain" / "storm.txt").string();
    std::string control;
    if (c.storm) {
        fs::copy(dataPath("../../examples/data/rain"), folder / "out" / "rain");
        control = readFile(storm);
        // The files it names, named from where the runs start.
        for (const char* name : {"gauges.mif", "bluegum_ck_al.csv", "ridge_rd.csv", "mill_st.csv"}) {
            const std::string named = std::string("== ") + name;
            const std::size_t at = control.find(named);
            ASSERT_NE(at, std::string::npos) << name;
            control.replace(at, named.size(), "== out/rain/" + std::string(name));
        }
        const std::string exponent = "IDW Exponent == 2";
        const std::size_t at = control.find(exponent);
        ASSERT_NE(at, std::string::npos);
        writeFile(storm, std::string(control).replace(at, exponent.size(), "IDW Exponent == 3"));
    }
    const RunResult earlier = runGridmorph(c.earlierArgs, folder.string());
    ASSERT_EQ(earlier.status, 0) << earlier.out;
    if (c.storm) writeFile(storm, control);
}

// A folder for one run: the inputs shared (in/ a link to those of start), the earlier outputs
// copied.
void prepareRun(const fs::path& folder, const fs::path& start) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_directory_symlink(start / "in", folder / "in");
    fs::copy(start / "out", folder / "out", fs::copy_options::recursive);
}

// Where the count of calls starts: at the first temporary output file, or at the start of main.
enum class Arm { AtFirstTemporaryFile, AtMain };

// The fault library loaded (through a link in folder where its path holds a blank).
RunOptions withFaultLibrary(const fs::path& folder, Arm arm, bool ownCalls) {
    RunOptions options;
    options.timeoutSeconds = 60;
    options.environment = {preloadEntry(kFaultLibrary, folder),
                           std::string("GM_FAULT_ARM=") + (arm == Arm::AtMain ? "main" : "tmp"),
                           std::string("GM_FAULT_OWN=") + (ownCalls ? "1" : "0")};
    return options;
}

RunOptions faultAt(const fs::path& folder, long long n, bool from, Arm arm, bool ownCalls) {
    RunOptions options = withFaultLibrary(folder, arm, ownCalls);
    options.environment.push_back("GM_FAULT_AT=" + std::to_string(n));
    options.environment.push_back(std::string("GM_FAULT_FROM=") + (from ? "1" : "0"));
    return options;
}

// What is wrong with the end of a run that met a fault (empty: nothing), its hidden files aside:
// status 0 with the outputs (now) of a run without the fault (fresh), or the allocation ERROR and
// status 1 with each grid or table either as it was (earlier) or wholly as fresh.
std::string judgeEnd(const RunResult& r, const Files& now, const Files& earlier, const Files& fresh) {
    if (r.status == 0)
        return now == fresh ? "" : "status 0 but the outputs differ from a run without the fault";
    if (r.status != 1) {
        return r.signal != 0 ? "ended by signal " + std::to_string(r.signal)
                             : (r.timedOut ? "timed out" : "status " + std::to_string(r.status));
    }
    if (!contains(r.out, "ERROR - Could not allocate enough memory (RAM).")) return "no allocation ERROR";
    std::set<std::string> wholes;
    for (const Files* files : {&earlier, &fresh, &now})
        for (const auto& [name, bytes] : *files) wholes.insert(wholeOf(name));
    for (const std::string& whole : wholes) {
        auto part = [&](const Files& files) {
            Files some;
            for (const auto& [name, bytes] : files)
                if (wholeOf(name) == whole) some[name] = bytes;
            return some;
        };
        const Files mine = part(now);
        if (mine != part(earlier) && mine != part(fresh))
            return "status 1 and \"" + whole + "\" mixed or changed";
    }
    return "";
}

// What is wrong with the end of a run whose memory ran out (empty: nothing).
std::string judge(const RunResult& r, const fs::path& folder, const Files& earlier, const Files& fresh) {
    const Files now = filesUnder(folder / "out");
    for (const fs::path& part : {folder, folder / "in"})
        for (const auto& entry : fs::directory_iterator(part))
            if (entry.path().filename().string().find(".gm-") != std::string::npos)
                return "hidden file left: " + entry.path().string();
    for (const auto& [name, bytes] : now)
        if (fs::path(name).filename().string().find(".gm-") != std::string::npos)
            return "hidden file left: out/" + name;
    return judgeEnd(r, now, earlier, fresh);
}

// Sweeps the n of one part (n = part + 1 modulo parts) of a case, the calls counted as arm says,
// failing from the n-th on (else only the n-th), a little past the last call (a run may make a
// few more than the one counted; each part reaches past it twice).
void sweep(const Case& c, bool from, int part, Arm arm) {
    TempDir dir;
    const fs::path start = dir.path() / "start";
    prepare(start, c);
    const Files earlier = filesUnder(start / "out");

    // The outputs of a run without the fault, and the calls it makes after arming.
    const fs::path plain = dir.path() / "plain";
    prepareRun(plain, start);
    RunOptions counting = withFaultLibrary(dir.path(), arm, c.ownCalls);
    counting.environment.push_back("GM_FAULT_COUNT=" + (dir.path() / "count").string());
    const RunResult clean = runGridmorph(c.args, plain.string(), counting);
    ASSERT_EQ(clean.status, 0) << clean.out;
    const Files fresh = filesUnder(plain / "out");
    ASSERT_NE(fresh, earlier);
    // A library the loader refused counts nothing: its line is in the output.
    const long long calls = numberInFile((dir.path() / "count").string());
    ASSERT_GE(calls, 0) << "the fault library counted no calls:\n" << clean.out;
    ASSERT_GT(calls, 10);

    std::mutex lock;
    std::vector<std::string> faults;
    std::map<std::string, int> ends;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (long long n = 1 + part + c.parts * w; n <= calls + 2 * c.parts; n += c.parts * kWorkers) {
                const fs::path folder = dir.path() / ("run" + std::to_string(w));
                prepareRun(folder, start);
                const RunResult r =
                    runGridmorph(c.args, folder.string(), faultAt(dir.path(), n, from, arm, c.ownCalls));
                const std::string wrong = judge(r, folder, earlier, fresh);
                std::lock_guard<std::mutex> hold(lock);
                ++ends[r.status == 0 ? "status 0" : "allocation ERROR"];
                if (!wrong.empty()) faults.push_back("n=" + std::to_string(n) + ": " + wrong + "\n" + r.out);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::sort(faults.begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << calls << " calls ended badly; the first:\n"
                                << faults.front();
    // Both ends were met: the sweep reached past the run's last allocation.
    EXPECT_GT(ends["status 0"], 0);
    EXPECT_GT(ends["allocation ERROR"], 0);
}

bool faultLibraryMissing() { return kAddressSanitizer || std::string(kFaultLibrary).empty(); }
constexpr const char* kSanitizersOwnMalloc =
    "the fault library replaces malloc, which the sanitizers' allocator owns";

class MemoryFaults : public ::testing::TestWithParam<Part<Case>> {};

TEST_P(MemoryFaults, EveryAllocationFromTheFirstTemporaryFileEndsCleanly) {
    if (faultLibraryMissing()) GTEST_SKIP() << kSanitizersOwnMalloc;
    sweep(GetParam().swept, GetParam().from, GetParam().part, Arm::AtFirstTemporaryFile);
}

// The same from the start of main: memory refused before any output exists (the console, the
// signal thread, the arguments, the folder listings, the unit tables) ends with the allocation
// ERROR too.
class MemoryFaultsFromMain : public ::testing::TestWithParam<Part<Case>> {};

TEST_P(MemoryFaultsFromMain, EveryAllocationFromTheStartOfMainEndsCleanly) {
    if (faultLibraryMissing()) GTEST_SKIP() << kSanitizersOwnMalloc;
    sweep(GetParam().swept, GetParam().from, GetParam().part, Arm::AtMain);
}

// Each case with its part count, chosen as the head of this file says.
const Case kConversion{"ConversionWithRelativeNamesOverAnEarlierGrid",
                       {"-b", "-conv", "in/b.asc", "-out", "out/res"},
                       {"-b", "-conv", "in/a_2.asc", "-out", "out/res"},
                       1};
const Case kStatistics{
    "StatisticsIntoAFolder",
    {"-b", "-statAll", "-statRank1", "-flt", "-out", "out/event", "in/lv_1.flt", "in/lv_2.flt"},
    {"-b", "-statAll", "-statRank1", "-flt", "-out", "out/event", "in/lv_*.flt"},
    16};

INSTANTIATE_TEST_SUITE_P(Runs, MemoryFaults,
                         ::testing::ValuesIn(partsOf<Case>({kConversion, kStatistics}, {false, true})),
                         nameOf);

// From main the statistics make some 1 800 calls (their inputs without a projection file, which
// each output would read and write).
const Case kCountFromMain{"CountOfTheReadmeOverAnEarlierCount",
                          {"-b", "-count", "-cd1", "out/depth.asc"},
                          {"-b", "-count", "out/depth.asc"},
                          1};
const Case kConversionFromMain{kConversion.name, kConversion.earlierArgs, kConversion.args, 1};
const Case kStatisticsFromMain{"AllStatisticsOverAnEarlierSet",
                               {"-b", "-statAll", "-flt", "-out", "out/event", "in/st_2.flt", "in/st_3.flt"},
                               {"-b", "-statAll", "-flt", "-out", "out/event", "in/st_*.flt"},
                               7};

// The netCDF series and the storm gridded into netCDF, the program's own calls alone counted.
const Case kNetcdfSeriesFromMain{
    "NetcdfSeriesOverAnEarlierSeries",
    {"-b", "-nc", "-nc_comp4", "-out", "out/event_series", "in/b.asc", "in/a_2.asc"},
    {"-b", "-nc", "-nc_comp4", "-out", "out/event_series", "in/a_2.asc", "in/b.asc"},
    5,
    true};
const Case kNetcdfRowsFromMain{
    "NetcdfSeriesByRowsOverAnEarlierSeries",
    {"-b", "-nc", "-nc_comp4", "-out", "out/event_series", "in/b.asc", "in/a_2.asc"},
    {"-b", "-nc", "-nc_comp4", "-nc_part1", "-out", "out/event_series", "in/a_2.asc", "in/b.asc"},
    3,
    true};
const Case kStormFromMain{"StormOfTheReadmeIntoNetcdf",
                          {"-b", "-rf", "out/rain/storm.txt"},
                          {"-b", "-rf", "out/rain/storm.txt"},
                          5,
                          true,
                          true};

INSTANTIATE_TEST_SUITE_P(Runs, MemoryFaultsFromMain,
                         ::testing::ValuesIn(partsOf<Case>({kCountFromMain, kConversionFromMain,
                                                            kStatisticsFromMain, kNetcdfSeriesFromMain,
                                                            kNetcdfRowsFromMain, kStormFromMain},
                                                           {false, true})),
                         nameOf);

// Levels of an address-space limit (KB), from lowest to highest in steps.
struct Levels {
    int lowestKb;
    int highestKb;
    int stepKb;
};

// The README's examples in a folder of their own: the files of examples/data they read, the
// command, the levels swept and the tests they are shared out to.
struct Example {
    std::string name;
    std::vector<std::string> inputs;
    std::vector<std::string> args;
    Levels levels;
    int parts;
};

// Each example with its levels and part count.
constexpr Levels kReadmeLevels{8000, 30000, 100};
const Example kStatisticsExample{"StatisticsOfTheReadme",
                                 {"levels_030min.asc", "levels_040min.asc", "levels_050min.asc",
                                  "levels_060min.asc", "levels_070min.asc", "levels_080min.asc"},
                                 {"-b", "-statAll", "-statRank1", "-flt", "-out", "event", "levels_*min.asc"},
                                 kReadmeLevels,
                                 2};
const Example kCountExample{
    "CountOfTheReadme", {"depth.asc"}, {"-b", "-count", "depth.asc"}, kReadmeLevels, 1};
// The netCDF library and those it loads take some 70 MB: the lowest levels cannot load it, the
// next ones leave it little room to work in.
const Example kNetcdfExample{"NetcdfSeriesOfTheReadme",
                             {"levels_030min.asc", "levels_040min.asc", "levels_050min.asc",
                              "levels_060min.asc", "levels_070min.asc", "levels_080min.asc"},
                             {"-b", "-nc", "-nc_comp4", "-out", "event_series", "levels_*min.asc"},
                             Levels{60000, 110000, 250},
                             2};
const Example kNetcdfRowsExample{
    "NetcdfSeriesByRowsOfTheReadme",
    kNetcdfExample.inputs,
    {"-b", "-nc", "-nc_comp4", "-nc_part1", "-out", "event_series", "levels_*min.asc"},
    kNetcdfExample.levels,
    2};

// A folder holding the inputs of an example and nothing else.
void prepareExample(const fs::path& folder, const Example& e) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& input : e.inputs)
        fs::copy_file(dataPath("../../examples/data/" + input), folder / input);
}

// The files of a folder that are not inputs of the example.
Files outputsIn(const fs::path& folder, const Example& e) {
    Files files = filesUnder(folder);
    for (const std::string& input : e.inputs) files.erase(input);
    return files;
}

// Whether the dynamic loader refused to start the program: the limit leaves no room to map its
// libraries, before any of its code runs.
bool refusedByTheLoader(const RunResult& r) {
    return r.status == 127 && (contains(r.out, "error while loading shared libraries") ||
                               contains(r.out, "cannot allocate TLS data structures"));
}

// What is wrong with the end of a run under an address-space limit (empty: nothing): as for a
// fault, in a folder that held no earlier outputs.
std::string judgeLimited(const RunResult& r, const fs::path& folder, const Example& e, const Files& fresh) {
    const Files now = outputsIn(folder, e);
    for (const auto& [name, bytes] : now)
        if (name.find(".gm-") != std::string::npos) return "hidden file left: " + name;
    return judgeEnd(r, now, Files{}, fresh);
}

class AddressSpaceLimits : public ::testing::TestWithParam<Part<Example>> {};

TEST_P(AddressSpaceLimits, EveryLevelEndsWithStatusZeroOrTheAllocationError) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const Example& e = GetParam().swept;
    const int part = GetParam().part;
    TempDir dir;
    const fs::path plain = dir.path() / "plain";
    prepareExample(plain, e);
    const RunResult clean = runGridmorph(e.args, plain.string());
    ASSERT_EQ(clean.status, 0) << clean.out;
    const Files fresh = outputsIn(plain, e);
    ASSERT_FALSE(fresh.empty());

    std::mutex lock;
    std::vector<std::string> faults;
    std::map<std::string, int> ends;
    const Levels& levels = e.levels;
    int lowestStarted = levels.highestKb + 1;
    int highestRefused = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            const fs::path folder = dir.path() / ("run" + std::to_string(w));
            for (int kb = levels.lowestKb + levels.stepKb * (part + e.parts * w); kb <= levels.highestKb;
                 kb += levels.stepKb * e.parts * kWorkers) {
                prepareExample(folder, e);
                RunOptions options;
                options.timeoutSeconds = 60;
                options.addressSpaceLimit = static_cast<unsigned long long>(kb) * 1024;
                const RunResult r = runGridmorph(e.args, folder.string(), options);
                const bool refused = refusedByTheLoader(r);
                const std::string wrong = refused ? "" : judgeLimited(r, folder, e, fresh);
                std::lock_guard<std::mutex> hold(lock);
                if (refused) {
                    highestRefused = std::max(highestRefused, kb);
                } else {
                    lowestStarted = std::min(lowestStarted, kb);
                }
                ++ends[refused ? "not loaded" : r.status == 0 ? "status 0" : "allocation ERROR"];
                if (!wrong.empty()) faults.push_back(std::to_string(kb) + " KB: " + wrong + "\n" + r.out);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::sort(faults.begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " levels ended badly; the first:\n" << faults.front();
    // The loader alone refuses, and only below every level at which the program started.
    EXPECT_LT(highestRefused, lowestStarted);
    EXPECT_GT(ends["status 0"], 0);
    EXPECT_GT(ends["allocation ERROR"], 0);
}

std::string limitNameOf(const ::testing::TestParamInfo<Part<Example>>& info) {
    return info.param.swept.name + partName(info.param.part, info.param.swept.parts);
}

INSTANTIATE_TEST_SUITE_P(Readme, AddressSpaceLimits,
                         ::testing::ValuesIn(partsOf<Example>({kStatisticsExample, kCountExample,
                                                               kNetcdfExample, kNetcdfRowsExample},
                                                              {false})),
                         limitNameOf);

}  // namespace
}  // namespace gmtest::memory_faults_test
