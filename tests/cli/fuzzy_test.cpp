// Fuzzy map end to end: the fraction of grids in which each cell holds a value, each grid's own
// NODATA value, 0.0 as a value, names, the console lines of its two row loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

TEST(Fuzzy, FractionOfGridsWithAValue) {
    TempDir dir;
    // Four grids of 1 x 5 cells: values in 3, 4, 0 and 2 of them, a cell of 0.0 and a cell
    // holding another grid's NODATA value.
    writeAscGrid(dir.file("g1.asc"), 5, 1, "1 0 -9999 -9999 -999\n");
    writeFltGrid(dir.file("g2"), 5, 1, {2.0f, 0.0f, -999.0f, 3.0f, -9999.0f}, "-999");
    writeAscGrid(dir.file("g3.asc"), 5, 1, "-9999 0 -9999 -9999 -999\n");
    writeAscGrid(dir.file("g4.asc"), 5, 1, "4 0 0.5 -9999 0.5\n", "0.5");
    auto r = runGridmorph({"-fuzzy", "-b", "g1.asc", "g2.flt", "g3.asc", "g4.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAscValues(dir.file("g1_fuzzy.asc")),
              (std::vector<float>{0.75f, 1.0f, -9999.0f, 0.5f, 0.75f}));
    EXPECT_TRUE(contains(r.out, "\nLoading header info...\n")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nAllocating 0Kb memory for storing input grid...\n\n"
                         "Allocating 0Kb memory for storing output grid...\n\nProcessing: g1.asc\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing: g2.flt\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing row:\n\n   Done.\n\nProcessing: g4.asc\n")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nScaling by number of files...\n\nProcessing row:\n"
                         "Setting output format based on input grids.  To set use -asc or -flt.\n\n"
                         "Writing fuzzy values to: g1_fuzzy\n"))
        << r.out;

    // One grid: 1.0 wherever it holds a value; -out and -flt.
    r = runGridmorph({"-fuzzy", "-b", "-flt", "-out", "one", "g2.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"one\"\n")) << r.out;
    EXPECT_EQ(readFloats(dir.file("one.flt")), (std::vector<float>{1, 1, -999, 1, 1}));  // its own NODATA

    // One grid in three with the default 3 decimals.
    r = runGridmorph({"-fuzzy", "-b", "g1.asc", "g3.asc", "g3.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ascBody(dir.file("g1_fuzzy.asc")), "     0.333     1.000 -9999.000 -9999.000     1.000\n");
}

TEST(Fuzzy, RowNumbersAndErrors) {
    TempDir dir;
    const int ncols = 3, nrows = 120;
    std::string rows;
    for (int i = 0; i < nrows; ++i) rows += i % 2 ? "1 -9999 2\n" : "-9999 -9999 0\n";
    writeAscGrid(dir.file("a.asc"), ncols, nrows, rows);
    writeAscGrid(dir.file("b.asc"), ncols, nrows, rows);
    auto r = runGridmorph({"-fuzzy", "-b", "a.asc", "b.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    // The scaling loop has no closing line: the format line continues the row numbers.
    EXPECT_TRUE(contains(r.out, "\nProcessing row:\n     100\n   Done.\n")) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nScaling by number of files...\n\nProcessing row:\n     100Setting output format"))
        << r.out;
    const std::vector<float> v = readAscValues(dir.file("a_fuzzy.asc"));
    ASSERT_EQ(v.size(), std::size_t(ncols * nrows));
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 6),
              (std::vector<float>{-9999, -9999, 1, 1, -9999, 1}));

    // A grid of other dimensions ends the run before anything is written.
    writeAscGrid(dir.file("c.asc"), ncols, 2, "1 2 3\n4 5 6\n");
    r = runGridmorph({"-fuzzy", "-b", "-out", "bad", "a.asc", "c.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "ERROR"));
    EXPECT_FALSE(fileExists(dir.file("bad.asc")));
}

}  // namespace
}  // namespace gmtest
