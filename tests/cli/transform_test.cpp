// The linear transform and the flood extent end to end: cell rules in single precision,
// console lines, output names and the open line of row numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using namespace gmtest;

constexpr float N = -9999.0f;

TEST(Transform, ValuesOfEachMultiplierAndAddValue) {
    struct Case {
        std::vector<std::string> flags;
        std::string multiplierLine, addLine;
        std::vector<float> expected;
    };
    // Cells: 1.25, NODATA, 1/3 (as a float), 4999.5, -2.
    const float third = 1.0f / 3.0f;
    const std::vector<Case> cases = {
        {{"-trans_m2", "-trans_c0.5"},
         "    2.0000",
         "    0.5000",
         {3.0f, N, 2.0f * third + 0.5f, 9999.5f, -3.5f}},
        // Only the add value: the multiplier stays 1.
        {{"-trans_c-1"}, "    1.0000", "   -1.0000", {0.25f, N, third - 1.0f, 4998.5f, -3.0f}},
        // The product is rounded before the sum: 1/3 x 3 is exactly 1 in single precision, so
        // the cell becomes 0 (a fused or double computation gives 2.98e-8).
        {{"-trans_m3", "-trans_c-1"}, "    3.0000", "   -1.0000", {2.75f, N, 0.0f, 14997.5f, -7.0f}},
        // A negative multiplier; a result equal to the NODATA value is that value, and the grid
        // is written with a NODATA value below it.
        {{"-trans_m-2"}, "   -2.0000", "    0.0000", {-2.5f, -10000.0f, -2.0f * third, N, 4.0f}},
    };
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 5, .nrows = 1},
                 "1.25 -9999 0.3333333432674407958984375 4999.5 -2\n");
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"-b", "-flt", "g.asc"});
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\nTransforming data (y = mx + c).\nMultiplier (m) = " +
                                        c.multiplierLine + "\nAdd Value  (c) = " + c.addLine + "\n"))
            << r.out;
        EXPECT_EQ(readFloats(dir.file("g_trans.flt")), c.expected) << c.flags[0];
    }
}

TEST(Transform, ConsoleLinesNamesAndAsciiForms) {
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 3, .nrows = 1}, "0.0001 0 -9999\n");
    writeAscGrid(dir.file("other.asc"), {.ncols = 1, .nrows = 1}, "5\n");
    // The transform takes one grid: a second name ends the run before any grid is read.
    auto r = runGridmorph({"-trans_m-1", "-b", "g.asc", "other.asc"}, dir.str());
    EXPECT_TRUE(
        gmtest::endedWithError(r, "\nERROR - Only a single grid file accepted for \"-trans_m\" option.\n"));
    EXPECT_FALSE(contains(r.out, "g.asc...OK"));
    EXPECT_FALSE(fileExists(dir.file("g_trans.asc")));
    // -0.0001 is written "-0.000" at 3 decimals.
    r = runGridmorph({"-trans_m-1", "-b", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\nAllocating 0Kb memory for storing input grid...\n",
                                "\nAllocating 0Kb memory for storing output grid...\n", "\nReading: g.asc\n",
                                "\nProcessing transformation....\n\nProcessing Row:\n\nDone\n"
                                "Setting output format based on input grids.  To set use -asc or -flt.\n",
                                "\nWriting transformed values to: g_trans\n", "\nFinished.\n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "other.asc...OK"));
    EXPECT_TRUE(
        contains(readFile(dir.file("g_trans.asc")), "NODATA_value -9999.0\n    -0.000     0.000 -9999.000\n"))
        << readFile(dir.file("g_trans.asc"));

    // -out names the output as given.
    r = runGridmorph({"-trans_c1", "-b", "-out", "shifted.flt", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "\nUsing output file name specified with -out switch: \"shifted\"\n"
                 "Using output format .flt as specified.\n\nWriting transformed values to: shifted\n"))
        << r.out;
    EXPECT_EQ(readFloats(dir.file("shifted.flt")), (std::vector<float>{1.0001f, 1.0f, N}));
}

TEST(FloodExtent, WetCellsBecomeOne) {
    TempDir dir;
    writeAscGrid(dir.file("d.asc"), {.ncols = 7, .nrows = 1}, "0 0.00005 -0.00005 0.0001 0.5 -0.2 -9999\n");
    auto r = runGridmorph({"-fe", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        inOrder(r.out, {"\nLoading grid data...\n", "\nAllocating 0Kb memory for storing input grid...\n",
                        "\nAllocating 0Kb memory for storing output grid...\n", "\nReading ASCII grid...\n",
                        "\nCreating flood extent.\n\nProcessing Row:\n"
                        "Setting output format based on input grids.  To set use -asc or -flt.\n",
                        "\nWriting transformed values to: d_extent\n", "\nFinished.\n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Reading: "));
    EXPECT_TRUE(contains(readFile(dir.file("d_extent.asc")),
                         "\n -9999.000 -9999.000 -9999.000     1.000     1.000     1.000 -9999.000\n"))
        << readFile(dir.file("d_extent.asc"));
}

TEST(FloodExtent, RowNumbersStayOnAnOpenLine) {
    TempDir dir;
    std::string rows;
    for (int i = 0; i < 250; ++i) rows += "1\n";
    writeAscGrid(dir.file("d.asc"), {.ncols = 1, .nrows = 250}, rows);
    // The extent has no closing line: the format line continues the row numbers.
    auto r = runGridmorph({"-fe", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nProcessing Row:\n     100     200Setting output format based on input grids."))
        << r.out;
    // The transform closes the line before "Done"; with -out the confirmation comes after an
    // empty line.
    r = runGridmorph({"-trans_m2", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing Row:\n     100     200\nDone\n")) << r.out;
    r = runGridmorph({"-fe", "-b", "-out", "e", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "     100     200\n\nUsing output file name specified with -out switch: \"e\"\n"))
        << r.out;
}

TEST(TransformAndExtent, OutputNamedAsAnInputIsRefused) {
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 1, .nrows = 1}, "2\n");
    const std::string before = readFile(dir.file("g.asc"));
    for (const std::string flag : {"-fe", "-trans_m2"}) {
        auto r = runGridmorph({flag, "-b", "-out", "g.asc", "g.asc"}, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file \"g.asc\""));
        EXPECT_EQ(readFile(dir.file("g.asc")), before);
    }
}

}  // namespace
