// Runs that must end by themselves. Memory: grids and tables that cannot be held together are
// refused at once, before anything is allocated, with the allocation error and status 1, while
// sizes that fit still run. Batch mode (-b): with standard input an open pipe that nobody
// writes to, every pause and prompt ends as at the end of input, with the console text and
// status of a run whose input is closed; without -b such a run still waits.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::contains;
using gmtest::kAddressSanitizer;
using gmtest::runGridmorph;
using gmtest::RunOptions;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

// Runs the program with standard input an open, silent pipe or /dev/null, under an
// address-space limit (bytes; 0 for none). A run that waits on its input shows as a time-out.
gmtest::RunResult runWith(const std::vector<std::string>& args, const std::string& dir, bool silentPipe,
                          unsigned long long addressSpace, double timeoutSeconds = 60.0) {
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.silentPipeInput = silentPipe;
    options.addressSpaceLimit = addressSpace;
    return runGridmorph(args, dir, options);
}

constexpr unsigned long long kGiB = 1ull << 30;
const std::string kAllocationError = "\nERROR - Could not allocate enough memory (RAM).\n";

// A .flt grid of ncols x nrows zeros whose values file is sparse (no disk blocks).
void writeSparseFlt(const TempDir& dir, const std::string& base, int ncols, int nrows) {
    writeFile(dir.file(base + ".hdr"), gmtest::gridHeader(ncols, nrows, "-9999") + "byteorder LSBFIRST\n");
    writeFile(dir.file(base + ".flt"), "");
    std::filesystem::resize_file(dir.file(base + ".flt"), std::uintmax_t(ncols) * std::uintmax_t(nrows) * 4);
}

// A rainfall control file for inverse distance over a grid of n x n cells of 1 m, two gauges.
void writeRainfall(const TempDir& dir, int n) {
    writeFile(dir.file("gauges.mif"),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
              "Bounds (0, 0) (100000, 100000)\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n"
              "Point 10 10\nPoint 40000 40000\n");
    writeFile(dir.file("gauges.mid"), "\"G1\",1,1\n\"G2\",1,1\n");
    writeFile(dir.file("g1.csv"), "Time,Rain\n0,0\n1,2\n");
    writeFile(dir.file("g2.csv"), "Time,Rain\n0,1\n1,3\n");
    writeFile(dir.file("storm.txt"),
              "RF GRID Cell Size == 1\nRF GRID Size (N,M) == " + std::to_string(n) + ", " +
                  std::to_string(n) +
                  "\nRF GRID Origin == 0, 0\nRead GIS RF Points == gauges.mif\n"
                  "Rainfall Hyetograph G1 == g1.csv\nRainfall Hyetograph G2 == g2.csv\n"
                  "RF Interpolation Method == IDW\nRF Grid Format == FLT\n");
}

// Everything the run left in the folder besides the inputs.
std::vector<std::string> outputsBeside(const TempDir& dir, const std::vector<std::string>& inputs) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) left.push_back(name);
    }
    return left;
}

TEST(MemoryLimit, GridsAndTablesThatCannotBeHeldTogetherAreRefusedBeforeAllocating) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer does not start under an address-space limit";
    const struct {
        const char* name;
        unsigned long long limit;  // RLIMIT_AS of the run
        std::vector<std::string> args;
        bool rainfall;         // else two 12000 x 12000 .flt grids (576 MB each)
        std::string lastStep;  // an allocation line the refusal follows
    } cases[] = {
        // 46341 x 46341 cells: 8.6 GB a grid. The step depth and the total fit 20 GiB (or are
        // refused on a machine with less), the step grids of inverse distance beside them do not.
        {"rainfall 46341 x 46341",
         20 * kGiB,
         {"-b", "-rf", "storm.txt"},
         true,
         "Allocating memory for rainfall depth and cumulative rainfall depth.."},
        // The input grid fits 1 GiB; the result grid beside it does not.
        {"-max over two 12000 x 12000 grids",
         kGiB,
         {"-b", "-max", "a.flt", "b.flt"},
         false,
         "storing maximum / minimum values data..."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.rainfall) {
            writeRainfall(dir, 46341);
        } else {
            writeSparseFlt(dir, "a", 12000, 12000);
            writeSparseFlt(dir, "b", 12000, 12000);
        }
        const std::vector<std::string> inputs = gmtest::folderNames(dir);
        const auto r = runWith(c.args, dir.str(), false, c.limit, 60.0);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, kAllocationError + "\nPress Enter to Close\n")) << c.name << "\n"
                                                                                    << r.out;
        EXPECT_TRUE(gmtest::inOrder(r.out, {c.lastStep, kAllocationError})) << c.name;
        // Nothing was written: the refusal came before any output was opened or filled.
        const std::vector<std::string> left = outputsBeside(dir, inputs);
        for (const std::string& name : left) {
            EXPECT_FALSE(name.ends_with(".flt") || name.ends_with(".asc")) << c.name << ": " << name;
        }
    }
}

// Without any limit of its own the run is bounded by the machine's memory: on a machine that
// cannot hold the four tables of 8.6 GB the run is refused at once, never killed part way.
TEST(MemoryLimit, TheMachinesMemoryBoundsARunWithoutLimitsOfItsOwn) {
    struct sysinfo si {};
    ASSERT_EQ(sysinfo(&si), 0);
    const long double machine = (static_cast<long double>(si.totalram) + si.totalswap) * si.mem_unit;
    if (machine >= 4.0L * 46341 * 46341 * 4) GTEST_SKIP() << "this machine holds the whole run";
    TempDir dir;
    writeRainfall(dir, 46341);
    const auto r = runGridmorph({"-b", "-rf", "storm.txt"}, dir.str(), 60.0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, kAllocationError + "\nPress Enter to Close\n")) << r.out;
}

TEST(MemoryLimit, SizesThatFitTheLimitStillRun) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer does not start under an address-space limit";
    TempDir dir;
    writeSparseFlt(dir, "a", 500, 400);
    writeSparseFlt(dir, "b", 500, 400);
    auto r = runWith({"-b", "-max", "a.flt", "b.flt"}, dir.str(), false, kGiB);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "ERROR")) << r.out;
    writeRainfall(dir, 300);
    r = runWith({"-b", "-rf", "storm.txt"}, dir.str(), false, kGiB);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(gmtest::fileExists(dir.file("storm_total.flt"))) << r.out;
}

// Memory that runs out part way through a run, past the checks made before allocating: a points
// file of one line of 33 MiB (points separated by tabs, no line end), whose read buffer grows
// to 64 MiB beside 32 MiB, under a limit of 80 MB. The allocation error ends the run with status
// 1, the console text before it kept, no file left behind.
TEST(MemoryLimit, MemoryThatRunsOutPartWayEndsWithTheAllocationError) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer does not start under an address-space limit";
    TempDir dir;
    std::string line;
    while (line.size() < (std::size_t(33) << 20)) line += "1 2 3\t";
    writeFile(dir.file("cr.xyz"), line);
    const auto r = runWith({"-b", "-xyz", "cr.xyz"}, dir.str(), false, 80000000ull);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "\nOpening input .xyz file: cr.xyz\nScanning to determine size...\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, kAllocationError + "\nPress Enter to Close\n")) << r.out;
    EXPECT_EQ(outputsBeside(dir, {"cr.xyz"}), std::vector<std::string>{});
}

// The runs of the batch cases: an error end, a prompt for a missing table, the pause of a remap
// whose extent is not limited, and a command-line error before the -b that follows it.
struct BatchCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string shows;  // a part of the console text
};

void writeBatchInputs(const TempDir& dir) {
    gmtest::writeAscGrid(dir.file("g.asc"), 3, 2, "1 2 3\n4 5 6\n");
    // One coarse row of 30 cells of 10 m, only the easternmost wet, over two fine rows of 1 m.
    std::string wl = "ncols 30\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int j = 1; j <= 30; ++j) wl += j == 30 ? "8 " : "-9999 ";
    writeFile(dir.file("wl.asc"), wl + "\n");
    std::string dem = "ncols 250\nnrows 2\nxllcorner 50\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 250; ++j) dem += "5 ";
        dem += "\n";
    }
    writeFile(dir.file("dem.asc"), dem);
}

const std::vector<BatchCase>& batchCases() {
    static const std::vector<BatchCase> cases = {
        {"error end", {"-b", "-max", "missing.asc"}, 1, "\nPress Enter to Close"},
        {"prompt for a missing table",
         {"-b", "-classify", "missing.csv", "-grc", "g.asc"},
         1,
         "Check file exists and press enter or enter another file name: "},
        {"remap pause",
         {"-remap", "-idw_npt0", "-b", "-wl", "wl.asc", "-dem", "dem.asc"},
         0,
         "processing may be slow."},
        {"command-line error before -b", {"-cd", "-b", "g.asc"}, 1, "\nPress Enter to Close"},
    };
    return cases;
}

TEST(BatchMode, NothingWaitsOnAnOpenSilentInput) {
    for (const BatchCase& c : batchCases()) {
        TempDir closedDir, pipeDir;
        writeBatchInputs(closedDir);
        writeBatchInputs(pipeDir);
        const auto closed = runWith(c.args, closedDir.str(), false, 0);
        const auto piped = runWith(c.args, pipeDir.str(), true, 0);
        ASSERT_FALSE(closed.timedOut) << c.name;
        EXPECT_FALSE(piped.timedOut) << c.name << "\n" << piped.out;
        EXPECT_EQ(closed.status, c.status) << c.name << "\n" << closed.out;
        EXPECT_EQ(piped.status, c.status) << c.name << "\n" << piped.out;
        EXPECT_EQ(piped.out, closed.out) << c.name;
        EXPECT_TRUE(contains(piped.out, c.shows)) << c.name << "\n" << piped.out;
    }
}

// The run shows its pause and then sleeps reading its input; it ends only once the input is
// closed.
TEST(BatchMode, WithoutBatchModeAPauseStillWaitsForItsInput) {
    TempDir dir;
    RunOptions options;
    options.silentPipeInput = true;
    gmtest::ChildProcess run = gmtest::startGridmorph({"-max", "missing.asc"}, dir.str(), options);
    ASSERT_TRUE(run.waitForOutput("\nPress Enter to Close")) << run.output();
    EXPECT_TRUE(run.waitUntilReadingInput()) << run.output();
    run.closeInput();
    const auto r = run.finish();
    EXPECT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "\nPress Enter to Close")) << r.out;
}

}  // namespace
