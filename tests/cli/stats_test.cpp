// Per-cell statistics end to end: every statistic of small stacks (NODATA holes, ties, values
// just above NODATA, NODATA values that differ within 0.01) against a numpy reference cell by
// cell, the output names and their order, and the errors that end the run before anything is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;
using gmtest::folderNames;

// A 5 x 7 ASCII grid (not square) of values drawn from a small pool, so ties are common; the
// NODATA value of the header stands in some cells, and -9998.995 (not wet) in others.
void writeStackGrid(const std::string& path, unsigned seed, const std::string& nodataText) {
    std::mt19937 gen(seed);
    // "2.25" and "NODATA" each fill two of the ten slots, so a uniform pick lands on either with
    // chance 2 in 10, which makes ties and holes common in a 35-cell grid.
    const char* pool[] = {"1.5", "2.25", "2.25", "0", "7", "-3.125", "10.5", "-9998.995", "NODATA", "NODATA"};
    std::uniform_int_distribution<int> pick(0, 9);
    // The header's 7 columns and 5 rows must match the loops below. The NODATA line takes the
    // caller's text, so grid 2 can carry -9999.005 or -999.
    std::string text =
        "ncols 7\nnrows 5\nxllcorner 1000\nyllcorner 2000\ncellsize 5\nNODATA_value " + nodataText + "\n";
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 7; ++j) {
            const std::string v = pool[pick(gen)];
            if (j > 0) text += ' ';
            // The placeholder is replaced by this grid's own NODATA text, so its holes match its
            // header exactly, even where that differs from the other grids.
            text += v == "NODATA" ? nodataText : v;
        }
        text += "\n";
    }
    writeFile(path, text);
}

// "s<k>.asc"
std::string gridName(int k) {
    std::string name = "s";
    name += std::to_string(k);
    name += ".asc";
    return name;
}

// Writes s1.asc to s<n>.asc with seeds 101, 102 and so on, so every grid differs but each run
// writes the same cells. It returns bare file names, as the runs below pass them.
std::vector<std::string> stackOf(const TempDir& dir, int n) {
    std::vector<std::string> names;
    for (int k = 1; k <= n; ++k) {
        const std::string name = gridName(k);
        // Grid 2 has a NODATA value within 0.01 of the first one's.
        writeStackGrid(dir.file(name), 100u + unsigned(k), k == 2 ? "-9999.005" : "-9999");
        names.push_back(name);
    }
    return names;
}

// Positions of the writing lines in the console text, in the order given (-1 when absent).
std::vector<long> positions(const std::string& out, const std::vector<std::string>& lines) {
    // Only the first occurrence of each line counts. -1 lets the caller report a missing line
    // apart from a line out of order.
    std::vector<long> at;
    for (const std::string& l : lines) {
        const std::size_t p = out.find(l);
        at.push_back(p == std::string::npos ? -1 : long(p));
    }
    return at;
}

TEST(Statistics, EveryStatisticMatchesNumpyCellByCell) {
    const std::string py = gmtest::pythonWith("numpy");
    if (py.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    struct Case {
        int n;
        std::vector<std::string> flags;
        std::string ranks;
        int median;
        int outputs;  // grids compared
    };
    // The median column follows n/2 + 1 in integer division: 2 files give 2, 4 give 3, 5 give 3. A
    // rank flag given twice appears twice in the ranks text ("2,2"), and "-" means no rank at all.
    const Case cases[] = {
        {4, {"-statAll", "-statRankAll"}, "1,2,3,4", 3, 15},
        {5, {"-statMin", "-statMax", "-statMean", "-statFrac"}, "-", 0, 7},  // no ranks: straight passes
        {3, {"-statMin", "-statMax", "-statMean", "-statFrac", "-statRank2", "-statRank2"}, "2,2", 0, 9},
        {5, {"-statMedian", "-statRank1", "-statRank5"}, "1,5,3", 3, 6},
        {2, {"-statAll"}, "2", 2, 9},
        {10, {"-statRankAll", "-statMean"}, "1,2,3,4,5,6,7,8,9,10", 0, 22},
    };
    // Each case gets a fresh folder, so no output of one case can be read or counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TempDir dir;
        // "-out st" fixes the output prefix that the reference script is given as dir/st.
        std::vector<std::string> args{"-b", "-flt", "-out", "st"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const std::vector<std::string> grids = stackOf(dir, c.n);
        args.insert(args.end(), grids.begin(), grids.end());
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> pyArgs{gmtest::dataPath("../cli/scripts/stats_reference.py"), dir.file("st"),
                                        c.ranks, std::to_string(c.median)};
        for (const std::string& g : grids) pyArgs.push_back(dir.file(g));
        auto check = gmtest::runProgram(py, pyArgs, dir.str(), 60);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_FALSE(contains(check.out, "MISMATCH")) << check.out;
        // Each grid the script compares prints "OK _". Requiring exactly c.outputs of them stops a
        // skipped or missing output from passing unnoticed.
        int compared = 0;
        for (std::size_t at = check.out.find("OK _"); at != std::string::npos;
             at = check.out.find("OK _", at + 1))
            ++compared;
        EXPECT_EQ(compared, c.outputs) << check.out;
        // The legend lists every input in order.
        std::string legend = "\"Value in Grid\",\"Source Grid File\"\n";
        // The legend numbers grids from 1, so grid k is grids[k - 1].
        for (int k = 1; k <= c.n; ++k) legend += std::to_string(k) + "," + grids[std::size_t(k - 1)] + "\n";
        EXPECT_EQ(readFile(dir.file("st_Src_legend.csv")), legend);
    }
}

// Without -out the prefix comes from the first input, s1. With 3 files the median rank is 2, so
// rank 2 is written as Median rather than Rank2, between Rank1 and Rank3.
TEST(Statistics, OutputNamesAndTheirOrder) {
    TempDir dir;
    const std::vector<std::string> grids = stackOf(dir, 3);
    std::vector<std::string> args{"-b", "-statRankAll", "-statMedian"};
    args.insert(args.end(), grids.begin(), grids.end());
    auto r = runGridmorph(args, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nProcessing Grid Stats.\nProcessing stats from 3 grids.\nProcessing all 3 ranks\n"
                         "For 3 files the median rank is 2\n"))
        << r.out;
    // Three 35-cell grids come to well under a megabyte, so the count shows 0.
    EXPECT_TRUE(contains(r.out, "Allocating 0 Mb of memory for storing all grids."));
    EXPECT_TRUE(contains(r.out,
                         "\nFinished reading input grids.\nSetting output format based on input grids.  "
                         "To set use -asc or -flt.\n"));
    const std::vector<std::string> lines{
        "\nWriting legend for source file to: s1_Src_legend.csv\n",
        "\nWriting rank values to: s1_Rank1_Val\n",
        "\nWriting rank / median source file to: s1_Rank1_Src\n",
        "\nWriting rank values to: s1_Median_Val\n",
        "\nWriting rank / median source file to: s1_Median_Src\n",
        "\nWriting rank values to: s1_Rank3_Val\n",
        "\nWriting rank / median source file to: s1_Rank3_Src\n",
    };
    // Each line must be present and must start after the previous one, so this checks the writing
    // order, not only that the lines appear.
    const std::vector<long> at = positions(r.out, lines);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << lines[i];
        if (i > 0) {
            EXPECT_GT(at[i], at[i - 1]) << lines[i];
        }
    }
    // With no -asc or -flt given, the outputs take the inputs' .asc format.
    EXPECT_EQ(folderNames(dir),
              (std::vector<std::string>{"s1.asc", "s1_Median_Src.asc", "s1_Median_Val.asc",
                                        "s1_Rank1_Src.asc", "s1_Rank1_Val.asc", "s1_Rank3_Src.asc",
                                        "s1_Rank3_Val.asc", "s1_Src_legend.csv", "s2.asc", "s3.asc"}));
    // The source grid of rank 1 holds grid numbers; a cell without any wet grid holds NODATA.
    const std::string src = readFile(dir.file("s1_Rank1_Src.asc"));
    EXPECT_TRUE(contains(src, "NODATA_value -9999.0\n")) << src;
}

// Only the fraction is asked for, yet the source legend is written too.
TEST(Statistics, FractionAloneWritesTheLegendToo) {
    TempDir dir;
    const std::vector<std::string> grids = stackOf(dir, 2);
    auto r = runGridmorph({"-b", "-statFrac", "-asc", grids[0], grids[1]}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(
        r.out, "\nProcessing grid fraction wet...\nDone.\n\nWriting fraction values to: s1_Frac_Wet\n"))
        << r.out;
    EXPECT_EQ(folderNames(dir),
              (std::vector<std::string>{"s1.asc", "s1_Frac_Wet.asc", "s1_Src_legend.csv", "s2.asc"}));

    // Its names are CSV fields: one with a comma is quoted.
    std::filesystem::rename(dir.file(grids[1]), dir.file("s,2.asc"));
    // A new prefix gives a fresh legend file, so the first run's s1_Src_legend.csv cannot be read
    // by mistake.
    r = runGridmorph({"-b", "-statFrac", "-asc", "-out", "st", grids[0], "s,2.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("st_Src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1,s1.asc\n2,\"s,2.asc\"\n");
}

// The mean of values within range is written even where their single-precision sum is not
// (three cells of 3e38), straight and beside the ranks; ordinary cells keep their mean.
TEST(Statistics, MeanOfHugeValuesIsWritten) {
    for (const char* flag : {"-statMean", "-statAll"}) {
        SCOPED_TRACE(flag);
        TempDir dir;
        const std::pair<const char*, const char*> grids[] = {
            {"h1.asc", "1.5"}, {"h2.asc", "2.25"}, {"h3.asc", "7"}};
        for (const auto& [name, second] : grids)
            gmtest::writeAscGrid(dir.file(name), 2, 1, "3e38 " + std::string(second) + "\n");
        auto r = runGridmorph({"-b", flag, "-flt", "h1.asc", "h2.asc", "h3.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "WARNING")) << r.out;
        EXPECT_EQ(gmtest::readFloats(dir.file("h1_Mean_Val.flt")),
                  (std::vector<float>{3e38f, ((1.5f + 2.25f) + 7.0f) / 3.0f}));
        EXPECT_EQ(gmtest::readFloats(dir.file("h1_Mean_Src.flt")), (std::vector<float>{1.0f, 3.0f}));
    }
}

// Every error ends with status 1 before any output is written: no legend, no minimum.
TEST(Statistics, ErrorsLeaveNoOutput) {
    struct Case {
        int n;
        std::vector<std::string> flags;
        std::string message;
        // Only the last case overrides this default. Its -999 differs from -9999 by far more than
        // the 0.01 that stackOf's -9999.005 stays within.
        std::string secondNodata = "-9999";
    };
    const Case cases[] = {
        {2, {"-statMin", "-statRank3"}, "\nERROR - Unable to process rank 3 as only 2 input grids.\n"},
        {4,
         {"-statMin", "-statRank1", "-statRank2", "-statRank4", "-statRank4", "-statMedian"},
         "\nERROR - Number of ranks specified greater than number of input files.\n"},
        {3,
         {"-statMax", "-statRank0"},
         "\nERROR - Unable to process rank 0: ranks start at 1 (the lowest value).\n"},
        {3,
         {"-statMax", "-statRank-2"},
         "\nERROR - Unable to process rank -2: ranks start at 1 (the lowest value).\n"},
        {1, {"-statMin"}, "\nERROR - Expecting more than 1 grid for \"-stat\" option..\n"},
        {11, {"-statMin"}, "\nERROR - Expecting a maximum of 10 grids for \"-stat\" option..\n"},
        {2,
         {"-statMin"},
         "\nERROR - \"NODATA_value\" data does not match for grid s1.asc and s2.asc\n",
         "-999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        std::vector<std::string> args{"-b"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        std::vector<std::string> inputs;
        for (int k = 1; k <= c.n; ++k) {
            const std::string name = gridName(k);
            // These seeds differ from stackOf's, but the cells do not matter here because every
            // run must stop before reading any statistic.
            writeStackGrid(dir.file(name), unsigned(k), k == 2 ? c.secondNodata : "-9999");
            args.push_back(name);
            inputs.push_back(name);
        }
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        // The expected listing is sorted like folderNames'; with 11 inputs that order is s1, s10,
        // s11, s2 and so on, not the numeric order in which they were written.
        std::sort(inputs.begin(), inputs.end());
        // Only the inputs remain, so neither the legend nor any statistic grid was written before
        // the error.
        EXPECT_EQ(folderNames(dir), inputs);
    }
}

}  // namespace
