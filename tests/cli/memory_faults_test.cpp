// Memory that runs out while a run writes its outputs, in the real program: malloc, calloc and
// realloc fail at the n-th call counted from the making of the first temporary output file, once
// or from then on (tests/faults/malloc_faults.c, loaded with LD_PRELOAD), for every n a run
// makes. Each run must end with status 0 and every output as a run without the fault writes it,
// or with the allocation ERROR and status 1, every grid either as it was before the run or
// wholly as the run without the fault writes it (a grid completed before the failure stays), and
// no hidden file left; never a crash, never a grid of files from two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

#ifdef GM_MALLOC_FAULTS
constexpr const char* kFaultLibrary = GM_MALLOC_FAULTS;
#else
constexpr const char* kFaultLibrary = "";
#endif

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Every file under folder (relative names), hidden ones included.
Files filesUnder(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

// The grid or table a file belongs to: its name without the extension.
std::string wholeOf(const std::string& name) { return fs::path(name).replace_extension().string(); }

struct Case {
    std::string name;
    std::vector<std::string> earlierArgs;  // the run that writes the earlier outputs
    std::vector<std::string> args;         // the run swept
};

// Shown by its name in the test list.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A small grid with a projection file, ASCII or binary; values shifted by offset.
void writeGrid(const fs::path& base, int offset, bool binary) {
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
    writeFile(base.string() + ".prj", "PROJCS[\"test\"]\n");
}

// The folder a run starts from: inputs in in/, the earlier outputs in out/.
void prepare(const fs::path& folder, const Case& c) {
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    writeGrid(folder / "in" / "a_2", 0, false);
    writeGrid(folder / "in" / "b", 5, false);
    writeGrid(folder / "in" / "lv_1", 1, true);
    writeGrid(folder / "in" / "lv_2", 9, true);
    writeGrid(folder / "in" / "lv_3", 14, true);
    const RunResult earlier = runGridmorph(c.earlierArgs, folder.string());
    ASSERT_EQ(earlier.status, 0) << earlier.out;
}

// A folder for one run: the inputs shared (in/ a link to those of start), the earlier outputs
// copied.
void prepareRun(const fs::path& folder, const fs::path& start) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_directory_symlink(start / "in", folder / "in");
    fs::copy(start / "out", folder / "out", fs::copy_options::recursive);
}

RunOptions faultAt(long long n, bool from) {
    RunOptions options;
    options.timeoutSeconds = 60;
    options.environment = {std::string("LD_PRELOAD=") + kFaultLibrary, "GM_FAULT_AT=" + std::to_string(n),
                           std::string("GM_FAULT_FROM=") + (from ? "1" : "0")};
    return options;
}

// What is wrong with the end of a run whose memory ran out (empty: nothing).
std::string judge(const RunResult& r, const fs::path& folder, const Files& earlier, const Files& fresh) {
    const Files now = filesUnder(folder / "out");
    for (const fs::path& part : {folder, folder / "in", folder / "out"})
        for (const auto& entry : fs::directory_iterator(part))
            if (entry.path().filename().string().find(".gm-") != std::string::npos)
                return "hidden file left: " + entry.path().string();
    if (r.status == 0)
        return now == fresh ? "" : "status 0 but the outputs differ from a run without the fault";
    if (r.status != 1) {
        return r.signal != 0 ? "ended by signal " + std::to_string(r.signal)
                             : (r.timedOut ? "timed out" : "status " + std::to_string(r.status));
    }
    if (!contains(r.out, "ERROR - Could not allocate enough memory (RAM).")) return "no allocation ERROR";
    // Each grid (or table) as it was, or wholly as the run without the fault writes it.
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

// A case, whether the calls fail from the n-th on (else only the n-th), and the half of the n
// swept (odd or even), so that each test stays short on a machine of two cores.
class MemoryFaults : public ::testing::TestWithParam<std::tuple<Case, bool, int>> {};

TEST_P(MemoryFaults, EveryAllocationFromTheFirstTemporaryFileEndsCleanly) {
    if (kAddressSanitizer || std::string(kFaultLibrary).empty())
        GTEST_SKIP() << "the fault library replaces malloc, which the sanitizers' allocator owns";
    const auto& [c, from, half] = GetParam();
    TempDir dir;
    const fs::path start = dir.path() / "start";
    prepare(start, c);
    const Files earlier = filesUnder(start / "out");

    // The outputs of a run without the fault, and the calls it makes after arming.
    const fs::path plain = dir.path() / "plain";
    prepareRun(plain, start);
    RunOptions counting;
    counting.environment = {std::string("LD_PRELOAD=") + kFaultLibrary,
                            "GM_FAULT_COUNT=" + (dir.path() / "count").string()};
    const RunResult clean = runGridmorph(c.args, plain.string(), counting);
    ASSERT_EQ(clean.status, 0) << clean.out;
    const Files fresh = filesUnder(plain / "out");
    ASSERT_NE(fresh, earlier);
    const long long calls = std::stoll(readFile((dir.path() / "count").string()));
    ASSERT_GT(calls, 10);

    // Every n of this half, a little past the last call (a run may make a few more than the one
    // counted).
    std::mutex lock;
    std::vector<std::string> faults;
    std::map<std::string, int> ends;
    const int workers = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (long long n = 1 + half + 2 * w; n <= calls + 4; n += 2 * workers) {
                const fs::path folder = dir.path() / ("run" + std::to_string(w));
                prepareRun(folder, start);
                const RunResult r = runGridmorph(c.args, folder.string(), faultAt(n, from));
                const std::string wrong = judge(r, folder, earlier, fresh);
                std::lock_guard<std::mutex> hold(lock);
                ++ends[r.status == 0 ? "status 0" : "allocation ERROR"];
                if (!wrong.empty()) faults.push_back("n=" + std::to_string(n) + ": " + wrong + "\n" + r.out);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::sort(faults.begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " runs ended badly; the first:\n" << faults.front();
    // Both ends were met: the sweep reached past the run's last allocation.
    EXPECT_GT(ends["status 0"], 0);
    EXPECT_GT(ends["allocation ERROR"], 0);
}

const Case kConversion{"ConversionWithRelativeNamesOverAnEarlierGrid",
                       {"-b", "-conv", "in/b.asc", "-out", "out/res"},
                       {"-b", "-conv", "in/a_2.asc", "-out", "out/res"}};
const Case kStatistics{
    "StatisticsIntoAFolder",
    {"-b", "-statAll", "-statRank1", "-flt", "-out", "out/event", "in/lv_1.flt", "in/lv_2.flt"},
    {"-b", "-statAll", "-statRank1", "-flt", "-out", "out/event", "in/lv_*.flt"}};

INSTANTIATE_TEST_SUITE_P(Runs, MemoryFaults,
                         ::testing::Combine(::testing::Values(kConversion, kStatistics), ::testing::Bool(),
                                            ::testing::Values(0, 1)),
                         [](const auto& param) {
                             return std::get<0>(param.param).name +
                                    (std::get<1>(param.param) ? "_FromThenOn" : "_Once") +
                                    (std::get<2>(param.param) == 0 ? "_OddCalls" : "_EvenCalls");
                         });

}  // namespace
}  // namespace gmtest
