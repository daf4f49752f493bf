// Resize end to end: output size, corner and cell size, partial tiles at the north and east
// edges, each method, console lines and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using namespace gmtest;

// A grid of nrows x ncols whose cell (i, j) (row 1 south) holds 100 i + j.
std::string numberedRows(int nrows, int ncols) {
    std::string rows;
    for (int i = nrows; i >= 1; --i) {
        for (int j = 1; j <= ncols; ++j) rows += std::to_string(100 * i + j) + (j < ncols ? " " : "\n");
    }
    return rows;
}

TEST(Resize, TenBySevenByThree) {
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 7, .nrows = 10, .cellsize = "0.1"}, numberedRows(10, 7));
    auto r = runGridmorph({"-resize3", "-b", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        inOrder(r.out, {"\nResizing grid.\n", "\nLoading grid data...\n",
                        "\nAllocating 0Kb memory for storing input grid...\n", "\nReading ASCII grid...\n",
                        "Current grid size =     0.1000\nResize factor     =          3\n"
                        "New cell size (c) =     0.3000\n",
                        "\nAllocating 0Kb memory for storing output grid...\n",
                        "\nProcessing Output Row:\nSetting output format based on input grids.",
                        "\nWriting resized grid to: g_resize3\n", "\nFinished.\n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Reading: "));
    // 4 rows by 3 columns from the input's corner; the cell size is three times the header's 0.1
    // as written, 0.3. The north row holds input row 10 alone, the east column input column 7 alone.
    EXPECT_EQ(readFile(dir.file("g_resize3.asc")),
              "ncols 3\nnrows 4\nxllcorner 100.\nyllcorner 200.\ncellsize 0.3\nNODATA_value -9999.0\n"
              "  1002.000  1005.000  1007.000\n"
              "   802.000   805.000   807.000\n"
              "   502.000   505.000   507.000\n"
              "   202.000   205.000   207.000\n");
}

TEST(Resize, MethodsOnPartialTilesAndNoData) {
    TempDir dir;
    // 3 x 3 with factor 2: tiles of 4, 2, 2 and 1 cells.
    writeAscGrid(dir.file("g.asc"), {.ncols = 3, .nrows = 3},
                 "-9999 150000 7\n"
                 "1 2 -20000\n"
                 "-9999 -9999 -3\n");
    struct Case {
        std::vector<std::string> flags;
        std::vector<float> expected;  // north row first
    };
    const std::vector<Case> cases = {
        // The north row's tiles hold row 3 alone: (NODATA, 150000) and (7). The minimum of a
        // tile above 100000 and the maximum of one below NODATA are their true extremes.
        {{}, {150000.0f, 7.0f, 1.5f, -10001.5f}},  // average (default)
        {{"-rm_avg"}, {150000.0f, 7.0f, 1.5f, -10001.5f}},
        {{"-rm_min"}, {150000.0f, 7.0f, 1.0f, -20000.0f}},
        {{"-rm_max"}, {150000.0f, 7.0f, 2.0f, -3.0f}},
        {{"-rm_min", "-rm_max"}, {150000.0f, 7.0f, 2.0f, -3.0f}},  // the last one wins
        {{"-rm_max", "-rm_min"}, {150000.0f, 7.0f, 1.0f, -20000.0f}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"-resize2", "-b", "-flt", "g.asc"});
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFloats(dir.file("g_resize2.flt")), c.expected)
            << (c.flags.empty() ? "" : c.flags.back());
    }
    EXPECT_EQ(readFile(dir.file("g_resize2.hdr")),
              "ncols 2\nnrows 2\nxllcorner 100.\nyllcorner 200.\ncellsize 20.\nNODATA_value -9999.0\n"
              "byteorder LSBFIRST\n");

    // A tile of NODATA cells alone is NODATA under every method; a NODATA value of 9999 does
    // not hide maxima below it.
    writeAscGrid(dir.file("n.asc"), {.ncols = 4, .nrows = 2, .nodata = "9999"},
                 "9999 9999 -3 -5\n9999 9999 -9999 9999\n");
    for (const std::string m : {"-rm_avg", "-rm_min", "-rm_max"}) {
        auto r = runGridmorph({m, "-resize2", "-b", "-flt", "n.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const float expected = m == "-rm_avg" ? -10007.0f / 3.0f : m == "-rm_min" ? -9999.0f : -3.0f;
        EXPECT_EQ(readFloats(dir.file("n_resize2.flt")), (std::vector<float>{9999.0f, expected})) << m;
    }
}

TEST(Resize, FactorOneKeepsTheGridAndNineByNineHasFullTiles) {
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 9, .nrows = 9, .cellsize = "2.5"}, numberedRows(9, 9));
    auto r = runGridmorph({"-resize1", "-b", "-out", "same.flt", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<float> input;
    for (int i = 9; i >= 1; --i)
        for (int j = 1; j <= 9; ++j) input.push_back(float(100 * i + j));
    EXPECT_EQ(readFloats(dir.file("same.flt")), input);
    EXPECT_TRUE(contains(readFile(dir.file("same.hdr")),
                         "ncols 9\nnrows 9\nxllcorner 100.\nyllcorner 200.\ncellsize 2.5\n"));

    r = runGridmorph({"-resize3", "-rm_max", "-b", "-flt", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFloats(dir.file("g_resize3.flt")),
              (std::vector<float>{903, 906, 909, 603, 606, 609, 303, 306, 309}));
    EXPECT_TRUE(contains(readFile(dir.file("g_resize3.hdr")),
                         "ncols 3\nnrows 3\nxllcorner 100.\nyllcorner 200.\ncellsize 7.5\n"));
}

TEST(Resize, RowNumbersOfTheOutputRows) {
    TempDir dir;
    std::string rows;
    for (int i = 0; i < 500; ++i) rows += "1\n";
    writeAscGrid(dir.file("g.asc"), {.ncols = 1, .nrows = 500}, rows);
    auto r = runGridmorph({"-resize2", "-b", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing Output Row:\n     100     200Setting output format")) << r.out;
}

TEST(Resize, ErrorsEndWithStatusOne) {
    TempDir dir;
    writeAscGrid(dir.file("a.asc"), {.ncols = 2, .nrows = 1}, "1 2\n");
    writeAscGrid(dir.file("b.asc"), {.ncols = 2, .nrows = 1}, "1 2\n");
    writeAscGrid(dir.file("big.asc"), {.ncols = 2, .nrows = 1, .cellsize = "3e38"}, "1 2\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-resize2", "a.asc", "b.asc"},
         "\nResizing grid.\n\nERROR - More than one grid file specified with the resize option.\n"},
        {{"-resize0", "a.asc"},
         "\nERROR - The resize factor must be a whole number of 1 or more: \"-resize0\"\n"},
        {{"-resize-3", "a.asc"},
         "\nERROR - The resize factor must be a whole number of 1 or more: \"-resize-3\"\n"},
        {{"-resize2.5", "a.asc"},
         "\nERROR - Unable to read the number given with the flag: \"-resize2.5\"\n"},
        {{"-resize2", "-out", "a.asc", "a.asc"}, "would replace the input file \"a.asc\""},
        // No float holds the coarse cell size.
        {{"-resize2", "big.asc"},
         "\nERROR - The cell size of the resized grid is too large for a grid file.\n"},
    };
    const std::string before = readFile(dir.file("a.asc"));
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-b");
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_FALSE(contains(r.out, "Finished."));
        EXPECT_EQ(readFile(dir.file("a.asc")), before);
    }
    EXPECT_FALSE(fileExists(dir.file("a_resize2.asc")));
}

}  // namespace
