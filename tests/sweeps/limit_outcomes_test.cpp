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
#include <cstdint>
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

// ---- Levels in small steps -----------------------------------------------------------------
//
// A run swept over limits in small steps through the bands where the threads a run starts took
// the room its work needed: the README's examples, whose thread for the signals (on a stack of
// 8 MB, once) fitted from some 3 MB above their lowest limit on, a conversion whose passes run on
// two threads, the statistics, and the rainfall's inverse-distance weights over 500 000 gauges,
// whose threads each take a scratch of 16 MB.
// Each sweep first finds the run's threshold, the lowest level at which it goes through, and
// then runs every level from a little below it to well above it twice, but for the threshold
// itself: so the sweep follows the run's footprint wherever the build puts it. Ordered by level, the ends
// never fall back (the loader's refusal, then the allocation ERROR, then through), each level ends the same
// way both times, and the sweep meets both ends.

// What a run's folder is given: files of the README's examples, or files the test writes once.
enum class StepInputs { readme, grids, gauges };

// A run and the levels (KB) it is swept over: from belowKb under its threshold to aboveKb over
// it, in steps of stepKb (every level a multiple of it); the levels of part k of `parts` are every
// parts-th from the k-th on (the head of memory_faults_test.cpp says how parts are counted).
struct Steps {
    std::string name;
    StepInputs from;
    std::string folder;               // readme: under examples/data, where `inputs` are
    std::vector<std::string> inputs;  // readme: files each run has in its folder
    std::vector<std::string> args;
    int belowKb;
    int aboveKb;
    int stepKb;
    int processors;  // the run on this many processors; 0: on all
    int parts;
};

struct StepsPart {
    Steps steps;
    int part;
};

void PrintTo(const StepsPart& p, std::ostream* os) { *os << p.steps.name << " part " << p.part + 1; }

// Two grids of 800 x 800 cells (g1.flt, g2.flt), whose ASCII text the writer formats on several
// threads.
constexpr int kStepCells = 800;

void writeStepGrids(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<float> values(std::size_t(kStepCells) * kStepCells);
    for (int g = 1; g <= 2; ++g) {
        for (int i = 0; i < kStepCells; ++i)
            for (int j = 0; j < kStepCells; ++j)
                values[std::size_t(i) * kStepCells + j] = float(10 + (i * 7 + j * 3 + g) % 23) + 0.5f;
        writeFltGrid((folder / ("g" + std::to_string(g))).string(), kStepCells, kStepCells, values);
    }
}

// 500 000 gauges over a grid of 10 x 10 cells, all on one hyetograph of three steps, and the
// control file all.txt, by which every gauge weighs in every cell.
constexpr int kStepGauges = 500000;

void writeStepGauges(const fs::path& folder) {
    fs::create_directories(folder);
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
        "Bounds (0, 0) (10000, 10000)\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n";
    std::string mid;
    mif.reserve(std::size_t(kStepGauges) * 20 + mif.size());
    mid.reserve(std::size_t(kStepGauges) * 10);
    for (int k = 0; k < kStepGauges; ++k) {
        const int x = int(std::int64_t(k) * 7919 % 1000), y = int(std::int64_t(k) * 104729 % 1000);
        mif += "Point " + std::to_string(100 + x / 10) + "." + std::to_string(x % 10) + " " +
               std::to_string(200 + y / 10) + "." + std::to_string(y % 10) + "\n";
        mid += "\"G1\",1,1\n";
    }
    writeFile((folder / "gauges.mif").string(), mif);
    writeFile((folder / "gauges.mid").string(), mid);
    writeFile((folder / "g1.csv").string(), "Time,Rain\n0,0\n0.5,3\n1,5\n");
    const std::string control = "Maximum RF Locations == " + std::to_string(kStepGauges) +
                                "\nRF GRID Cell Size == 10\nRF GRID Size (N,M) == 10, 10\n"
                                "RF GRID Origin == 100, 200\nRead GIS RF Points == gauges.mif\n"
                                "Rainfall Hyetograph G1 == g1.csv\nRF Interpolation Method == IDW\n"
                                "RF Grid Format == FLT\n";
    writeFile((folder / "all.txt").string(), control);
}

// A fresh folder with the inputs of s (linked from `generated` for the files the test writes).
void prepareSteps(const fs::path& folder, const Steps& s, const fs::path& generated) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (s.from != StepInputs::readme) {
        for (const fs::directory_entry& e : fs::directory_iterator(generated))
            fs::create_hard_link(e.path(), folder / e.path().filename());
        return;
    }
    for (const std::string& input : s.inputs)
        fs::copy_file(dataPath("../../examples/data/" + s.folder + "/" + input), folder / input);
}

// How a run ended, in the order the ends must come as the limit rises; -1: neither way (a fault).
int rankOf(const RunResult& r) {
    if (r.status == 127 && (contains(r.out, "error while loading shared libraries") ||
                            contains(r.out, "cannot allocate TLS data structures")))
        return 0;
    const End e = endOf(r);
    return e == End::OutOfMemory ? 1 : e == End::Through ? 2 : -1;
}

constexpr const char* kRankNames[] = {"not loaded", "allocation ERROR", "through"};

// Runs s once at each level (KB), as many at once as workers() allows: the rank of each, its
// output in outs; with peak, the most address space the first run held.
std::vector<int> runLevels(const Steps& s, const fs::path& dir, const fs::path& generated,
                           const std::vector<long long>& levels, std::vector<std::string>& outs,
                           long long* peak = nullptr) {
    std::vector<int> ranks(levels.size());
    outs.assign(levels.size(), std::string());
    runEach(levels.size(), dir, [&](std::size_t i, const fs::path& folder) {
        prepareSteps(folder, s, generated);
        RunOptions options;
        options.timeoutSeconds = 60;
        options.addressSpaceLimit = static_cast<unsigned long long>(levels[i]) * 1024;
        options.processors = s.processors;
        if (peak != nullptr && i == 0)
            options.whileRunning = [peak](int pid) { *peak = peakWhileRunning(pid); };
        const RunResult r = runGridmorph(s.args, folder.string(), options);
        ranks[i] = rankOf(r);
        outs[i] = r.out;
        fs::remove_all(folder);
    });
    return ranks;
}

// The run's threshold (KB, a multiple of s.stepKb): the lowest such level at which it goes
// through while the one a step below does not. As bracketOf finds a series' threshold: a run at
// 2 GB, which must go through and whose most address space held is where the threshold lies as a
// rule; then levels either side of that, then levels spread over the bracket, as many at once as
// workers(). A run that goes through below one that does not, or ends neither way, fails the test
// (0 is returned).
long long thresholdKbOf(const Steps& s, const fs::path& dir, const fs::path& generated) {
    const long long step = s.stepKb;
    long long low = 0, high = 2048 * 1024;
    long long peak = 0;
    std::vector<std::string> outs;
    if (runLevels(s, dir, generated, {high}, outs, &peak)[0] != 2) {
        ADD_FAILURE() << "no run through at 2 GB:\n" << outs[0];
        return 0;
    }
    const long long at = peak / 1024 / step * step;
    std::vector<long long> levels;
    for (const long long m : {-2 * step, 2 * step, 6 * step, -6 * step})
        if (peak > 0 && long(levels.size()) < workers() && at + m > low && at + m < high)
            levels.push_back(at + m);
    while (high - low > step) {
        const long long spread = std::max<long long>(workers() - static_cast<long long>(levels.size()), 0);
        for (long long k = 1; k <= spread; ++k) {
            const long long between = (low + (high - low) * k / (spread + 1)) / step * step;
            if (between > low && between < high &&
                std::find(levels.begin(), levels.end(), between) == levels.end())
                levels.push_back(between);
        }
        if (levels.empty()) levels.push_back(low + step);
        std::sort(levels.begin(), levels.end());
        const std::vector<int> ranks = runLevels(s, dir, generated, levels, outs);
        long long ranOut = low, through = high;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (ranks[i] < 0) {
                ADD_FAILURE() << levels[i] << " KB ended neither way:\n" << outs[i];
                return 0;
            }
            if (ranks[i] < 2) ranOut = std::max(ranOut, levels[i]);
            if (ranks[i] == 2) through = std::min(through, levels[i]);
        }
        if (ranOut >= through) {
            ADD_FAILURE() << "went through at " << through << " KB, ended " << kRankNames[ranks[0]]
                          << " or earlier at " << ranOut << " KB";
            return 0;
        }
        low = ranOut;
        high = through;
        levels.clear();
    }
    return high;
}

class LimitOutcomesInSteps : public ::testing::TestWithParam<StepsPart> {};

TEST_P(LimitOutcomesInSteps, EveryLevelAboveOneThatGoesThroughGoesThroughAndEndsOneWay) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const Steps& s = GetParam().steps;
    const int part = GetParam().part;
    TempDir dir;
    const fs::path generated = dir.path() / "generated";
    if (s.from == StepInputs::grids) writeStepGrids(generated);
    if (s.from == StepInputs::gauges) writeStepGauges(generated);
    const long long threshold = thresholdKbOf(s, dir.path(), generated);
    if (HasFailure()) return;
    std::vector<long long> levels;
    const long long lowest = (threshold - s.belowKb) / s.stepKb * s.stepKb;
    // The threshold itself is left out, as in LimitOutcomes: a run there may fall either way.
    for (long long kb = lowest + s.stepKb * part; kb <= threshold + s.aboveKb; kb += s.stepKb * s.parts)
        if (kb > 0 && kb != threshold) levels.push_back(kb);
    constexpr std::size_t kTimes = 2;
    std::vector<long long> each;
    for (const long long kb : levels) each.insert(each.end(), kTimes, kb);
    std::vector<std::string> outs;
    const std::vector<int> ranks = runLevels(s, dir.path(), generated, each, outs);
    // The ends in order of the levels, each level's runs side by side (0 not loaded, 1 the
    // allocation ERROR, 2 through, F a fault).
    std::string ends;
    std::vector<std::string> wrong;
    int highest = -1;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const int first = ranks[l * kTimes];
        ends += " " + std::to_string(levels[l]) + ":";
        for (std::size_t t = 0; t < kTimes; ++t) {
            const int rank = ranks[l * kTimes + t];
            ends += rank < 0 ? "F" : std::to_string(rank);
            if (rank < 0)
                wrong.push_back(std::to_string(levels[l]) + " KB ended neither way:\n" +
                                outs[l * kTimes + t]);
            if (rank != first) wrong.push_back(std::to_string(levels[l]) + " KB ended two ways");
        }
        if (first >= 0 && first < highest)
            wrong.push_back(std::to_string(levels[l]) + " KB: " + kRankNames[first] +
                            " above a level that ended " + kRankNames[highest]);
        highest = std::max(highest, first);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " faults; the first: " << wrong.front() << "\nthreshold "
                               << threshold << " KB; levels (KB):" << ends;
    // The sweep crosses the lowest level that goes through.
    EXPECT_EQ(highest, 2) << "no level went through; levels (KB):" << ends;
    EXPECT_NE(std::count(ranks.begin(), ranks.end(), 1), 0) << "no level ran out; levels (KB):" << ends;
}

std::string stepsNameOf(const ::testing::TestParamInfo<StepsPart>& info) {
    const Steps& s = info.param.steps;
    return s.name + "_Part" + std::to_string(info.param.part + 1) + "of" + std::to_string(s.parts);
}

std::vector<StepsPart> stepPartsOf(const std::vector<Steps>& all) {
    std::vector<StepsPart> parts;
    for (const Steps& s : all)
        for (int part = 0; part < s.parts; ++part) parts.push_back({s, part});
    return parts;
}

// From below the lowest level at which the README's runs go through to above where the stack
// of the signals' thread left them room again.
const Steps kDamagesSteps{"DamagesOfTheReadme",
                          StepInputs::readme,
                          "damages",
                          {"flood.dmg", "residential.csv", "commercial.csv", "buildings.mif", "buildings.mid",
                           "levels_10yr_5m.asc", "levels_50yr_5m.asc", "levels_100yr_5m.asc"},
                          {"-b", "-damages", "flood.dmg"},
                          4000,
                          12000,
                          500,
                          0,
                          1};
const Steps kCountSteps{"CountOfTheReadme",
                        StepInputs::readme,
                        ".",
                        {"depth.asc"},
                        {"-b", "-count", "depth.asc"},
                        4000,
                        12000,
                        500,
                        0,
                        1};
// On two processors: the ASCII writer formats each grid on two threads.
const Steps kConversionSteps{"ConversionOfTwoGridsOnTwoProcessors",
                             StepInputs::grids,
                             "",
                             {},
                             {"-b", "-conv", "g1.flt", "g2.flt"},
                             4000,
                             13000,
                             500,
                             2,
                             2};

// On four processors: the statistics' sort, its work arrays one set a thread.
const Steps kStatisticsSteps{"StatisticsOfTwoGridsOnFourProcessors",
                             StepInputs::grids,
                             "",
                             {},
                             {"-b", "-statAll", "-flt", "-out", "st", "g1.flt", "g2.flt"},
                             2000,
                             12000,
                             500,
                             4,
                             1};
// On two processors, the weights of 500 000 gauges, all of them in every cell (32 bytes of
// scratch a gauge for each thread, 16 MB): from the threshold up through the 16 MB above it,
// where a second thread started on less room than it takes would leave the run short.
const Steps kAllGaugesSteps{"RainfallOverAllOf500000GaugesOnTwoProcessors",
                            StepInputs::gauges,
                            "",
                            {},
                            {"-b", "-rf", "all.txt"},
                            2000,
                            16000,
                            2000,
                            2,
                            1};

INSTANTIATE_TEST_SUITE_P(Runs, LimitOutcomesInSteps,
                         ::testing::ValuesIn(stepPartsOf({kDamagesSteps, kCountSteps, kConversionSteps,
                                                          kStatisticsSteps, kAllGaugesSteps})),
                         stepsNameOf);

}  // namespace
}  // namespace gmtest
