// The same run at the same address-space limit ends the same way, and a run that goes through at
// one limit goes through at every higher one. Over grids large enough that each pass runs on
// several threads, the lowest limit at which the run goes through is found once (by halving, one
// run a level), then runs are repeated at levels around it: below it each ends with the allocation
// ERROR, above it each goes through, at every repeat. Malloc arenas of the threads' own, each
// reserving 64 MB of address space as the threads happen to meet, would have runs at one level end
// either way, up to some 120 MB above the lowest level that goes through (seen on eight cores; on
// two the passes have too few threads to meet so, and the test passes either way).
//
// The levels are shared out to parts, each a test of its own, as the memory-fault sweeps are, and
// every level's repeats are in one part, kWorkers programs at once. Each part finds the threshold
// again (some 14 runs), so a series has fewer parts than memory_faults_test.cpp's rule would give
// it: three keep each test near 10 s on two cores of an otherwise idle machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkers = GM_SWEEP_WORKERS;
constexpr long long kMB = 1024 * 1024;

// A run repeated around its threshold: its arguments (inputs in in/, outputs into out/) and the
// tests its levels are shared out to.
struct Series {
    std::string name;
    std::vector<std::string> args;
    int parts;
};

// One test: a series and the part of its levels.
struct SeriesPart {
    Series series;
    int part;
};

void PrintTo(const SeriesPart& p, std::ostream* os) { *os << p.series.name; }

// Five grids of 2000 x 2000 cells, binary (values that compress well, so that a netCDF series
// costs its memory and little time).
constexpr int kCells = 2000;
constexpr int kGrids = 5;

void writeInputs(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<float> values(std::size_t(kCells) * kCells);
    for (int g = 1; g <= kGrids; ++g) {
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j)
                values[std::size_t(i) * kCells + j] = float(10 + (i * 7 + j * 3 + g) % 23) + 0.5f;
        writeFltGrid((folder / ("lv_" + std::to_string(g))).string(), kCells, kCells, values);
    }
}

// How a run ended: went through, or ran out of memory with the allocation ERROR; anything else
// (a crash, another status, another error) is a fault of its own.
enum class End { Through, OutOfMemory, Fault };

End endOf(const RunResult& r) {
    if (r.status == 0) return End::Through;
    if (r.status == 1 && contains(r.out, "ERROR - Could not allocate enough memory (RAM)."))
        return End::OutOfMemory;
    return End::Fault;
}

const char* nameOf(End e) {
    return e == End::Through ? "through" : e == End::OutOfMemory ? "allocation ERROR" : "fault";
}

// Runs the series once under a limit of `bytes`, in a fresh folder whose in/ leads to the inputs.
RunResult runAt(const Series& s, const fs::path& folder, const fs::path& inputs, long long bytes) {
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    fs::create_directory_symlink(inputs, folder / "in");
    RunOptions options;
    options.timeoutSeconds = 120;
    options.addressSpaceLimit = static_cast<unsigned long long>(bytes);
    RunResult r = runGridmorph(s.args, folder.string(), options);
    fs::remove_all(folder);
    return r;
}

// The lowest limit (to 256 KB) at which one run goes through, by halving between a limit at which
// it runs out and one at which it goes through.
long long thresholdOf(const Series& s, const fs::path& work, const fs::path& inputs) {
    long long low = 32 * kMB;
    long long high = 1024 * kMB;
    const RunResult atLow = runAt(s, work, inputs, low);
    EXPECT_EQ(endOf(atLow), End::OutOfMemory) << atLow.out;
    const RunResult atHigh = runAt(s, work, inputs, high);
    EXPECT_EQ(endOf(atHigh), End::Through) << atHigh.out;
    while (high - low > 256 * 1024) {
        const long long middle = (low + high) / 2;
        const RunResult r = runAt(s, work, inputs, middle);
        EXPECT_NE(endOf(r), End::Fault) << middle / 1024 << " KB:\n" << r.out;
        (endOf(r) == End::Through ? high : low) = middle;
    }
    return high;
}

// The levels around the threshold, as offsets from it (MB): two below, then above from close by to
// where the arenas of the threads took their chance. The threshold itself is left out: a run
// there may fall either way.
const std::vector<int> kOffsetsMb = {-8, -2, 2, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
constexpr int kRepeats = 6;

class LimitOutcomes : public ::testing::TestWithParam<SeriesPart> {};

TEST_P(LimitOutcomes, EveryLevelEndsOneWayShortBelowTheThresholdThroughAbove) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const Series& s = GetParam().series;
    const int part = GetParam().part;
    TempDir dir;
    const fs::path inputs = dir.path() / "inputs";
    writeInputs(inputs);
    const long long threshold = thresholdOf(s, dir.path() / "probe", inputs);
    if (HasFailure()) return;

    // This part's levels, each with its repeats, shared out to the workers.
    struct Run {
        int offsetMb;
        long long bytes;
    };
    std::vector<Run> runs;
    for (std::size_t k = std::size_t(part); k < kOffsetsMb.size(); k += std::size_t(s.parts))
        for (int r = 0; r < kRepeats; ++r) runs.push_back({kOffsetsMb[k], threshold + kOffsetsMb[k] * kMB});

    std::mutex lock;
    std::map<int, std::map<std::string, int>> ends;  // offset: ends and their counts
    std::vector<std::string> faults;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            const fs::path folder = dir.path() / ("run" + std::to_string(w));
            for (std::size_t i = std::size_t(w); i < runs.size(); i += kWorkers) {
                const RunResult r = runAt(s, folder, inputs, runs[i].bytes);
                const End e = endOf(r);
                std::lock_guard<std::mutex> hold(lock);
                ++ends[runs[i].offsetMb][nameOf(e)];
                if (e == End::Fault)
                    faults.push_back(std::to_string(runs[i].bytes / 1024) + " KB:\n" + r.out);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " runs ended neither way; the first:\n" << faults.front();
    for (const auto& [offset, counts] : ends) {
        std::string seen;
        for (const auto& [end, count] : counts)
            seen.append(" ").append(std::to_string(count)).append(" ").append(end);
        const std::string expected = offset < 0 ? "allocation ERROR" : "through";
        EXPECT_TRUE(counts.size() == 1 && counts.begin()->first == expected)
            << "threshold " << threshold / 1024 << " KB " << (offset < 0 ? "" : "+") << offset
            << " MB: expected " << kRepeats << " " << expected << ", ended" << seen;
    }
}

std::string partNameOf(const ::testing::TestParamInfo<SeriesPart>& info) {
    return info.param.series.name + "_Part" + std::to_string(info.param.part + 1) + "of" +
           std::to_string(info.param.series.parts);
}

std::vector<SeriesPart> partsOf(const std::vector<Series>& all) {
    std::vector<SeriesPart> parts;
    for (const Series& s : all)
        for (int part = 0; part < s.parts; ++part) parts.push_back({s, part});
    return parts;
}

const Series kStatistics{
    "AllStatisticsOfFiveGrids", {"-b", "-statAll", "-flt", "-out", "out/event", "in/lv_*.flt"}, 3};
const Series kNetcdfSeries{
    "NetcdfSeriesOfFiveGrids", {"-b", "-nc", "-nc_comp4", "-out", "out/event_series", "in/lv_*.flt"}, 3};

INSTANTIATE_TEST_SUITE_P(Runs, LimitOutcomes, ::testing::ValuesIn(partsOf({kStatistics, kNetcdfSeries})),
                         partNameOf);

}  // namespace
}  // namespace gmtest
