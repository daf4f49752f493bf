// Runs that fail part way: outputs are written under temporary names and take their names only
// once they are complete, so a failed run leaves no half-written file (under an output's name or
// a temporary one), only the outputs it completed, and a complete result of an earlier run
// stays byte for byte. One case per operation that writes as it goes: the netCDF series,
// calibration points, trimmed grids, long profiles and breaklines. Also: a deflate level outside
// 0..9 is refused before any file exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::contains;
using gmtest::folderSnapshot;
using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace failed_run_test {
namespace {

// Collects the file names of a snapshot in the map's key order, which is sorted, so the list can
// be compared with a sorted list of expected names.
std::vector<std::string> names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> list;
    for (const auto& [name, bytes] : files) list.push_back(name);
    return list;
}

// Header of an ASCII grid of 6 columns by 4 rows of 10 m cells, so it spans x 1000 to 1060 and y
// 2000 to 2040.
const std::string kGridHead =
    "ncols 6\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
// Fills the grid with 1 to 24 row by row; its third row, 13 to 18, is what
// EarlierSeriesStaysReadable looks for in the kept netCDF file.
const std::string kGridRows = "1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n19 20 21 22 23 24\n";
// The same grid with a value that cannot be read in its third row.
const std::string kBadRows = "1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 x 16 17 18\n19 20 21 22 23 24\n";

// MIF header shared by the layers below; each case appends its own Columns section and objects
// after it.
const std::string kMifHead =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
    "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n";

// One region with a single ring of four vertices; callers close the ring by repeating the first
// vertex as the fourth.
std::string region(const std::string& vertices) { return "Region 1\n  4\n" + vertices; }

// A case writes `inputs` for the good run; the failed run overwrites only `broken` with
// `brokenContent`, and `completed` names the outputs written before the failure.
struct FailedRunCase {
    std::string name;
    std::map<std::string, std::string> inputs;  // the inputs of the good run
    std::string broken;                         // the input the failed run reads instead ...
    std::string brokenContent;                  // ... with this content
    std::vector<std::string> args;
    std::string message;                 // printed by the failed run
    std::vector<std::string> completed;  // outputs complete before the failure
};

// Each case breaks the second of two inputs or objects, so the first can finish before the run
// fails: both regions of dem.asc are trimmed before dem2.asc fails, and line A's profile is
// written before line B. The netCDF case must stay first, for EarlierSeriesStaysReadable takes
// `front()`.
std::vector<FailedRunCase> failedRunCases() {
    const std::string grid = kGridHead + kGridRows;
    const std::string lineColumns = "Columns 1\n  Label Char(10)\nData\n\n";
    const std::string zshColumns =
        "Columns 4\n  Z Float\n  dZ Float\n  Width Float\n  Options Char(20)\nData\n\n";
    // Two crossing two-vertex polylines that lie inside the grid's extent.
    const std::string twoLines = "Pline 2\n1005 2005\n1055 2035\nPline 2\n1005 2035\n1055 2005\n";
    return {
        {"netCDF series, second grid unreadable",
         {{"t1.asc", grid}, {"t2.asc", grid}},
         "t2.asc",
         kGridHead + kBadRows,
         {"-b", "-nc", "t1.asc", "t2.asc", "-out", "series"},
         "ERROR 2334 - Reading Grid file data.",
         {}},
        {"calibration points, second record unreadable",
         {{"dem.asc", grid},
          {"pts.mif",
           kMifHead + "Columns 2\n  Obs Float\n  Name Char(20)\nData\n\nPoint 1012 2012\nPoint 1042 2022\n"},
          {"pts.mid", "11.5,\"P1\"\n12,\"P2\"\n"}},
         "pts.mid",
         "11.5,\"P1\"\nabc,\"P2\"\n",
         {"-b", "-cp", "pts.mif", "dem.asc"},
         "ERROR - Reading the attributes of object 2 of GIS layer: pts.mif",
         {}},
        {"trimmed grids, second grid unreadable",
         {{"dem.asc", grid},
          {"dem2.asc", grid},
          {"cut.mif", kMifHead + "Columns 1\n  Name Char(20)\nData\n\n" +
                          region("1001.5 2001.5\n1038.5 2002.5\n1031.5 2033.5\n1001.5 2001.5\n") +
                          region("1021.5 2011.5\n1058.5 2012.5\n1051.5 2038.5\n1021.5 2011.5\n")},
          {"cut.mid", "\"R1\"\n\"R2\"\n"}},
         "dem2.asc",
         kGridHead + kBadRows,
         {"-b", "-trim", "cut.mif", "dem.asc", "dem2.asc"},
         "ERROR 2334 - Reading Grid file data.",
         {"R1_dem.asc", "R2_dem.asc"}},
        {"long profiles, second line a combined polyline",
         {{"dem.asc", grid},
          {"lines.mif", kMifHead + lineColumns + twoLines},
          {"lines.mid", "\"A\"\n\"B\"\n"}},
         "lines.mif",
         kMifHead + lineColumns +
             "Pline 2\n1005 2005\n1055 2035\n"
             "Pline Multiple 2\n2\n1005 2035\n1055 2005\n2\n1005 2025\n1055 2025\n",
         {"-b", "-lp", "lines.mif", "dem.asc", "-lpmd5", "-cpsd10", "-check"},
         "ERROR - Combined polylines not yet supported.",
         {"lines_A.csv"}},
        {"breaklines, second record unreadable",
         {{"dem.asc", grid},
          {"zsh.mif", kMifHead + zshColumns + twoLines},
          {"zsh.mid", "0,0,0,\"\"\n0,0.5,0,\"\"\n"}},
         "zsh.mid",
         "0,0,0,\"\"\n0,abc,0,\"\"\n",
         {"-b", "-brkline", "zsh.mif", "dem.asc", "-check"},
         "ERROR - Reading following line in classes file:\n\n0,abc,0,\"\"\n",
         {}},
    };
}

// Writes every good input, then, when `broken` is set, overwrites that one file; other files
// already in the folder, such as an earlier run's outputs, are left as they are.
void writeInputs(const TempDir& dir, const FailedRunCase& c, bool broken) {
    for (const auto& [name, content] : c.inputs) writeFile(dir.file(name), content);
    if (broken) writeFile(dir.file(c.broken), c.brokenContent);
}

TEST(FailedRun, LeavesOnlyTheOutputsItCompleted) {
    for (const FailedRunCase& c : failedRunCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeInputs(dir, c, true);
        // Taken after the broken input is written, so it lists exactly the input names; the
        // completed outputs are appended and the whole list sorted again to match `names`.
        std::vector<std::string> expected = names(folderSnapshot(dir));
        expected.insert(expected.end(), c.completed.begin(), c.completed.end());
        std::sort(expected.begin(), expected.end());
        auto r = runGridmorph(c.args, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_EQ(names(folderSnapshot(dir)), expected) << r.out;
    }
}

// A good run writes the outputs first, then the failed run runs in the same folder and must leave
// them byte for byte.
TEST(FailedRun, KeepsTheResultOfAnEarlierRun) {
    for (const FailedRunCase& c : failedRunCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeInputs(dir, c, false);
        auto good = runGridmorph(c.args, dir.str());
        ASSERT_EQ(good.status, 0) << good.out;
        auto results = folderSnapshot(dir);
        // Makes sure the good run wrote at least one output, so the later comparison covers
        // outputs and not only inputs.
        ASSERT_GT(results.size(), c.inputs.size()) << good.out;
        writeInputs(dir, c, true);
        // The snapshot compares bytes, so the expected map must hold the broken input's new
        // content.
        results[c.broken] = c.brokenContent;
        auto r = runGridmorph(c.args, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        // Same names (no temporary file left) and the same bytes.
        EXPECT_EQ(folderSnapshot(dir), results) << r.out;
    }
}

// ncdump reads the series the good run wrote: two time records, one per grid, and the third grid
// row, after a failed run over the same output name.
TEST(FailedRun, EarlierSeriesStaysReadable) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    TempDir dir;
    const FailedRunCase c = failedRunCases().front();
    writeInputs(dir, c, false);
    ASSERT_EQ(runGridmorph(c.args, dir.str()).status, 0);
    writeInputs(dir, c, true);
    ASSERT_EQ(runGridmorph(c.args, dir.str()).status, 1);
    auto dump = gmtest::runProgram(gmtest::toolPath("ncdump"), {"series.nc"}, dir.str(), 20);
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_TRUE(contains(dump.out, "\ttime = UNLIMITED ; // (2 currently)\n")) << dump.out;
    EXPECT_TRUE(contains(dump.out, " 13, 14, 15, 16, 17, 18,")) << dump.out;
}

// Both flags fall just outside 0..9, one on each side.
TEST(FailedRun, DeflateLevelOutsideZeroToNineIsRefused) {
    for (const std::string flag : {"-nc_comp10", "-nc_comp-1"}) {
        SCOPED_TRACE(flag);
        TempDir dir;
        writeFile(dir.file("t1.asc"), kGridHead + kGridRows);
        auto r = runGridmorph({"-b", "-nc", flag, "t1.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(
            contains(r.out, "\nERROR - The NetCDF compression level runs from 0 to 9: \"" + flag + "\"\n"))
            << r.out;
        // The refusal must come before the output file is opened.
        EXPECT_FALSE(contains(r.out, "Opening output netcdf file")) << r.out;
        // Only the input may be left in the folder: no output and no temporary file.
        EXPECT_EQ(names(folderSnapshot(dir)), std::vector<std::string>{"t1.asc"}) << r.out;
    }
}

}  // namespace
}  // namespace failed_run_test
