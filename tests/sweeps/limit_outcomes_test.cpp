// The same run at the same address-space limit ends the same way, and a run that goes through at
// one limit goes through at every higher one. Over grids large enough that each pass runs on
// several threads, runs are repeated at levels around the lowest limit at which the run goes
// through (its threshold): below it each ends with the allocation ERROR, above it each goes
// through, at every repeat. Malloc arenas of the threads' own, each reserving 64 MB of address
// space as the threads happen to meet, would have runs at one level end either way, up to some
// 120 MB above the threshold (seen on eight cores, in a third to most of the runs at a level from
// 30 to 90 MB above; on two the passes have too few threads to meet so, and the test passes
// either way).
//
// Each level is a test of its own, which finds the threshold anew: a bracket, a limit at which the
// run ends with the allocation ERROR and one at which it goes through, narrowed by runs at several
// limits between them at once, as many as the test has processors (kWorkers at most), until it
// is narrower than a quarter of the level's distance from the threshold. The run that goes
// through at the highest limit is watched for the most address space it holds: the threshold lies
// there as a rule (where memory is not given up for want of it, as threads that do not start), so
// the next runs bracket that first. A level below the threshold is counted down from the highest
// limit that ran out, a level above up from the lowest that went through, so that each is on its
// side of the threshold however wide the bracket. Then the level's repeats, as many at once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkers = GM_SWEEP_WORKERS;
constexpr long long kMB = 1024 * 1024;

// A run repeated around its threshold: its arguments (inputs in in/, outputs into out/).
struct Series {
    std::string name;
    std::vector<std::string> args;
};

// One test: a series and a level, in MB from the threshold.
struct SeriesLevel {
    Series series;
    int offsetMb;
};

void PrintTo(const SeriesLevel& p, std::ostream* os) { *os << p.series.name << " " << p.offsetMb << " MB"; }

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

// The time a run may take.
constexpr int kRunSeconds = 120;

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

// The most address space (bytes) the process has held, as it reads while it runs: the last
// reading before it ended, or before the time of a run was up (0 when none could be read).
long long peakWhileRunning(int pid) {
    long long peak = 0;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmPeak:", 0) == 0) peak = std::max(peak, std::atoll(line.c_str() + 7) * 1024);
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return peak;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return peak;
}

// Runs the series once under a limit of `bytes`, in a fresh folder whose in/ leads to the inputs;
// with peak, the most address space the run held.
RunResult runAt(const Series& s, const fs::path& folder, const fs::path& inputs, long long bytes,
                long long* peak = nullptr) {
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    fs::create_directory_symlink(inputs, folder / "in");
    RunOptions options;
    options.timeoutSeconds = kRunSeconds;
    options.addressSpaceLimit = static_cast<unsigned long long>(bytes);
    if (peak != nullptr) options.whileRunning = [peak](int pid) { *peak = peakWhileRunning(pid); };
    RunResult r = runGridmorph(s.args, folder.string(), options);
    fs::remove_all(folder);
    return r;
}

// Programs run at once: kWorkers, no more than the processors the test may use.
int workers() { return std::clamp(gm::platform::workerCount(), 1, kWorkers); }

// run(i, folder) for i from 0 to count - 1, workers() at once, each in a folder of its own under
// dir.
void runEach(std::size_t count, const fs::path& dir,
             const std::function<void(std::size_t, const fs::path&)>& run) {
    std::vector<std::thread> threads;
    const std::size_t at = std::size_t(workers());
    for (std::size_t w = 0; w < std::min(at, count); ++w) {
        threads.emplace_back([&, w] {
            const fs::path folder = dir / ("run" + std::to_string(w));
            for (std::size_t i = w; i < count; i += at) run(i, folder);
        });
    }
    for (std::thread& t : threads) t.join();
}

// Limits on either side of the threshold: the run ran out at `low` and went through at `high`.
struct Bracket {
    long long low;
    long long high;
};

// Runs the series once at each limit, all at once as far as workers() allows, and narrows the
// bracket to the highest limit that ran out and the lowest that went through. A run that ends
// neither way, or one that goes through below a limit that ran out, fails the test.
void probe(const Series& s, const fs::path& dir, const fs::path& inputs, const std::vector<long long>& limits,
           Bracket& b, long long* peak = nullptr) {
    std::vector<End> ends(limits.size());
    std::vector<std::string> outs(limits.size());
    runEach(limits.size(), dir, [&](std::size_t i, const fs::path& folder) {
        const RunResult r = runAt(s, folder, inputs, limits[i], i == 0 ? peak : nullptr);
        ends[i] = endOf(r);
        outs[i] = r.out;
    });
    long long ranOut = b.low, through = b.high;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        EXPECT_NE(ends[i], End::Fault) << limits[i] / 1024 << " KB:\n" << outs[i];
        if (ends[i] == End::OutOfMemory) ranOut = std::max(ranOut, limits[i]);
        if (ends[i] == End::Through) through = std::min(through, limits[i]);
    }
    EXPECT_LT(ranOut, through) << "ran out at " << ranOut / 1024 << " KB, went through at " << through / 1024
                               << " KB";
    b = Bracket{ranOut, through};
}

// The bracket of the threshold (limits to 4 KB), narrowed until it is no wider than `width`:
// first 32 MB, where the run must end with the allocation ERROR, and 1024 MB, where it must go
// through; then limits around the most address space that run held; then limits spread evenly
// over the bracket.
Bracket bracketOf(const Series& s, const fs::path& dir, const fs::path& inputs, long long width) {
    constexpr long long kPage = 4096;
    Bracket b{32 * kMB - kPage, 1024 * kMB + kPage};
    long long peak = 0;
    probe(s, dir, inputs, {1024 * kMB, 32 * kMB}, b, &peak);
    if (b.low != 32 * kMB || b.high != 1024 * kMB) {
        ADD_FAILURE() << "expected the allocation ERROR at 32 MB and a run through at 1024 MB";
        return b;
    }
    // Either side of the peak by half the width asked for (at least 256 KB), then, with more
    // workers, by three times that.
    const long long margin = std::max(width / 2, kMB / 4);
    const long long at = peak / kPage * kPage;
    std::vector<long long> limits;
    for (const long long m : {-margin, margin, 3 * margin, -3 * margin})
        if (peak > 0 && long(limits.size()) < workers() && at + m > b.low && at + m < b.high)
            limits.push_back(at + m);
    while (!::testing::Test::HasFailure()) {
        const long long spread = std::max<long long>(workers() - static_cast<long long>(limits.size()), 0);
        for (long long k = 1; k <= spread; ++k) {
            const long long between = (b.low + (b.high - b.low) * k / (spread + 1)) / kPage * kPage;
            if (between > b.low && between < b.high &&
                std::find(limits.begin(), limits.end(), between) == limits.end())
                limits.push_back(between);
        }
        if (limits.empty()) break;
        std::sort(limits.begin(), limits.end());
        probe(s, dir, inputs, limits, b);
        limits.clear();
        if (b.high - b.low <= width) break;
    }
    return b;
}

constexpr int kRepeats = 6;

class LimitOutcomes : public ::testing::TestWithParam<SeriesLevel> {};

TEST_P(LimitOutcomes, EveryLevelEndsOneWayShortBelowTheThresholdThroughAbove) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const Series& s = GetParam().series;
    const int offset = GetParam().offsetMb;
    TempDir dir;
    const fs::path inputs = dir.path() / "inputs";
    writeInputs(inputs);
    const Bracket b = bracketOf(s, dir.path(), inputs, std::abs(offset) * kMB / 4);
    if (HasFailure()) return;

    // The level's repeats.
    const long long level = offset < 0 ? b.low + offset * kMB : b.high + offset * kMB;
    std::mutex lock;
    std::vector<std::string> ends, faults;
    runEach(kRepeats, dir.path(), [&](std::size_t, const fs::path& folder) {
        const RunResult r = runAt(s, folder, inputs, level);
        const End e = endOf(r);
        std::lock_guard<std::mutex> hold(lock);
        ends.push_back(nameOf(e));
        if (e == End::Fault) faults.push_back(r.out);
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " runs ended neither way; the first:\n" << faults.front();
    const std::string expected = offset < 0 ? "allocation ERROR" : "through";
    EXPECT_EQ(std::count(ends.begin(), ends.end(), expected), kRepeats)
        << "ran out at " << b.low / 1024 << " KB, went through at " << b.high / 1024 << " KB; at "
        << level / 1024 << " KB expected " << kRepeats << " " << expected << ", ended "
        << testing::PrintToString(ends);
}

// Two below the threshold, then above from close by to where the arenas of the threads took their
// chance. The threshold itself is left out: a run there may fall either way.
const std::vector<int> kOffsetsMb = {-8, -2, 2, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

std::string levelNameOf(const ::testing::TestParamInfo<SeriesLevel>& info) {
    const int offset = info.param.offsetMb;
    return info.param.series.name + "_" + std::to_string(std::abs(offset)) + "MB" +
           (offset < 0 ? "Below" : "Above");
}

std::vector<SeriesLevel> levelsOf(const std::vector<Series>& all) {
    std::vector<SeriesLevel> levels;
    for (const Series& s : all)
        for (const int offset : kOffsetsMb) levels.push_back({s, offset});
    return levels;
}

const Series kStatistics{"AllStatisticsOfFiveGrids",
                         {"-b", "-statAll", "-flt", "-out", "out/event", "in/lv_*.flt"}};
const Series kNetcdfSeries{"NetcdfSeriesOfFiveGrids",
                           {"-b", "-nc", "-nc_comp4", "-out", "out/event_series", "in/lv_*.flt"}};

INSTANTIATE_TEST_SUITE_P(Runs, LimitOutcomes, ::testing::ValuesIn(levelsOf({kStatistics, kNetcdfSeries})),
                         levelNameOf);

}  // namespace
}  // namespace gmtest
