// Grid from points end to end: lattices of several spacings rebuilt value for value (and as
// GDAL's XYZ driver reads the same files), gaps, files with blank lines and CRLF, the output
// name and format, and every error end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::contains;
using gmtest::readFile;
using gmtest::readFloats;
using gmtest::runGridmorph;
using gmtest::runProgram;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

// An ESRI ASCII grid as numbers: header values and the rows, north first.
struct AscGrid {
    int ncols = 0, nrows = 0;
    double xll = 0, yll = 0, cellsize = 0, nodata = -9999;
    std::vector<double> values;
    bool isNodata(std::size_t k) const { return values[k] == nodata; }
};

AscGrid parseAsc(const std::string& text) {
    AscGrid g;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "ncols")
            in >> g.ncols;
        else if (word == "nrows")
            in >> g.nrows;
        else if (word == "xllcorner")
            in >> g.xll;
        else if (word == "yllcorner")
            in >> g.yll;
        else if (word == "cellsize")
            in >> g.cellsize;
        else if (word == "NODATA_value")
            in >> g.nodata;
        else {
            g.values.push_back(std::stod(word));
            break;
        }
    }
    double v;
    while (in >> v) g.values.push_back(v);
    return g;
}

// A lattice of nrows x ncols points at the spacing, rows from the north (as GDAL wants them),
// each row west to east; z = 10 * row + column + 0.5 (row 1 south). `gap` (row, column) is
// left out when given.
std::string lattice(double spacing, double x0, double y0, int nrows, int ncols, int gapRow = 0,
                    int gapCol = 0, const char* lineEnd = "\n") {
    std::string text;
    char line[96];
    for (int r = nrows; r >= 1; --r) {
        for (int c = 1; c <= ncols; ++c) {
            if (r == gapRow && c == gapCol) continue;
            std::snprintf(line, sizeof line, "%.4f %.4f %.1f%s", x0 + (c - 1) * spacing,
                          y0 + (r - 1) * spacing, 10.0 * r + c + 0.5, lineEnd);
            text += line;
        }
    }
    return text;
}

TEST(Xyz, TheSpecimenLatticeOfSixPoints) {
    TempDir dir;
    writeFile(dir.file("pts.xyz"), "100 500 1\n110 500 2\n120 500 3\n100 510 4\n110 510 5\n120 510 6\n");
    gmtest::RunResult r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nProcessing \"-xyz\" option.\n\nOpening input .xyz file: pts.xyz\n"
                         "Scanning to determine size...\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "   Done.\n\nTotal number of points: 6\n\nAllocating memory for processing of "
                         "input...\n   Done.\n\nRewinding input file...\n   Done.\n   Done.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nDeterming extents...\n   Done\n\nX Minimum: 100.\nX Maximum: 120.\n"
                         "Y Minimum: 500.\nY Maximum: 510.\ndx:        10.\ndy:        10.\n"
                         "number rows: 1\nnumber cols: 2\n\nAllocating memory for output grid...\n   Done.\n"
                         "\nInitialising grids...\n\nSorting data into grid...\n\n   Done.\n"
                         "\nSetting output grid to .asc by default.  To set use -asc or -flt.\n"
                         "\nWriting output to: pts_xyz_to_grid\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("pts_xyz_to_grid.asc")),
              "ncols 3\nnrows 2\nxllcorner 95.\nyllcorner 495.\ncellsize 10.\nNODATA_value -999.0\n"
              "  4.000  5.000  6.000\n  1.000  2.000  3.000\n");
    EXPECT_FALSE(gmtest::fileExists(dir.file("pts_xyz_to_grid.prj")));

    // A point whose z is -999, the grid's NODATA value, is a value: the grid is written with
    // NODATA_value -9999, its empty cell as that.
    writeFile(dir.file("pts.xyz"), "100 500 1\n110 500 -999\n120 500 3\n100 510 4\n120 510 6\n");
    r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("pts_xyz_to_grid.asc")),
              "ncols 3\nnrows 2\nxllcorner 95.\nyllcorner 495.\ncellsize 10.\nNODATA_value -9999.0\n"
              "     4.000 -9999.000     6.000\n     1.000  -999.000     3.000\n");
    EXPECT_EQ(gmtest::warningLines(r.out),
              "WARNING - 1 value of pts_xyz_to_grid.asc would read as its NODATA_value -999.0: the grid is "
              "written with NODATA_value -9999.0 instead.\n");
}

TEST(Xyz, LatticesOfAnySpacingRebuildEveryPoint) {
    const bool gdal = gmtest::haveTool("gdal_translate");
    struct Case {
        double spacing, x0, y0;
        int gapRow, gapCol;
    };
    const Case cases[] = {
        {0.6, 0.0, 1000.0, 0, 0},         {0.25, 500000.0, 6000000.0, 0, 0}, {0.5, -20.0, 33.5, 3, 4},
        {0.6, 312345.6, 5812345.6, 2, 2}, {10.0, 100.0, 500.0, 0, 0},        {0.1, 7.3, 7.3, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("spacing " + std::to_string(c.spacing) + " at " + std::to_string(c.x0));
        TempDir dir;
        const int nrows = 5, ncols = 7;
        writeFile(dir.file("pts.xyz"), lattice(c.spacing, c.x0, c.y0, nrows, ncols, c.gapRow, c.gapCol));
        auto r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const AscGrid g = parseAsc(readFile(dir.file("pts_xyz_to_grid.asc")));
        ASSERT_EQ(g.ncols, ncols);
        ASSERT_EQ(g.nrows, nrows);
        EXPECT_NEAR(g.cellsize, c.spacing, 1e-9);
        EXPECT_NEAR(g.xll, c.x0 - c.spacing / 2, 1e-6);
        EXPECT_NEAR(g.yll, c.y0 - c.spacing / 2, 1e-6);
        EXPECT_EQ(g.nodata, -999.0);
        ASSERT_EQ(g.values.size(), std::size_t(nrows * ncols));
        for (int row = nrows; row >= 1; --row) {
            for (int col = 1; col <= ncols; ++col) {
                const std::size_t k = std::size_t((nrows - row) * ncols + col - 1);
                const double expected =
                    (row == c.gapRow && col == c.gapCol) ? -999.0 : 10.0 * row + col + 0.5;
                EXPECT_EQ(g.values[k], expected) << "row " << row << " column " << col;
            }
        }
        if (!gdal) continue;
        // GDAL's XYZ driver on the same file: the same frame, the same value in every cell it
        // fills, its no-data cell where ours is.
        auto t = runProgram("/usr/bin/env", {"gdal_translate", "-q", "-of", "AAIGrid", "pts.xyz", "gdal.asc"},
                            dir.str());
        ASSERT_EQ(t.status, 0) << t.out;
        const AscGrid ref = parseAsc(readFile(dir.file("gdal.asc")));
        ASSERT_EQ(ref.ncols, g.ncols);
        ASSERT_EQ(ref.nrows, g.nrows);
        EXPECT_NEAR(ref.cellsize, g.cellsize, 1e-9);
        EXPECT_NEAR(ref.xll, g.xll, 1e-6);
        EXPECT_NEAR(ref.yll, g.yll, 1e-6);
        ASSERT_EQ(ref.values.size(), g.values.size());
        for (std::size_t k = 0; k < g.values.size(); ++k) {
            if (g.isNodata(k)) {
                EXPECT_TRUE(ref.isNodata(k)) << "cell " << k;
            } else {
                EXPECT_EQ(ref.values[k], g.values[k]) << "cell " << k;
            }
        }
    }
    if (!gdal) GTEST_SKIP() << "gdal_translate not installed: compared without GDAL";
}

TEST(Xyz, PointsOnCellEdgesTakeTheSameCellsAtAnySpacingAndOrigin) {
    // A lattice of points at cell centres and, after it, points on the edges between two centres
    // (halfway, as a GIS computes them from the same coordinates): each takes the cell east or
    // north of its edge, as at spacing 0.5 from origin 0 where every position is exact, and
    // replaces that cell's point. The header gives the corner and cell size as a GIS computes them.
    struct Case {
        double spacing, x0, y0;  // x0, y0: the south-west point (a cell centre)
        const char* written;
    };
    const Case cases[] = {
        {0.5, 0.25, 0.25, "xllcorner 0.\nyllcorner 0.\ncellsize 0.5\n"},
        {0.1, 271000.05, 5862000.05, "xllcorner 271000.\nyllcorner 5862000.\ncellsize 0.1\n"},
        {0.2, 500000.1, 6000000.1, "xllcorner 500000.\nyllcorner 6000000.\ncellsize 0.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("spacing " + std::to_string(c.spacing));
        TempDir dir;
        const int nrows = 5, ncols = 7;
        std::string text = lattice(c.spacing, c.x0, c.y0, nrows, ncols);
        char line[96];
        // (column, row) in steps from the south-west point, and z; no nearer than two steps and a
        // half to the first point (the north-west one), whose distances give the spacing.
        const double edges[][3] = {{2.5, 1.0, 1001}, {4.0, 1.5, 1002}, {5.5, 0.5, 1003}};
        for (const auto& e : edges) {
            std::snprintf(line, sizeof line, "%.4f %.4f %.1f\n", c.x0 + e[0] * c.spacing,
                          c.y0 + e[1] * c.spacing, e[2]);
            text += line;
        }
        writeFile(dir.file("pts.xyz"), text);
        auto r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string written = readFile(dir.file("pts_xyz_to_grid.asc"));
        EXPECT_TRUE(contains(written, "nrows 5\n" + std::string(c.written))) << written;
        const AscGrid g = parseAsc(written);
        ASSERT_EQ(g.values.size(), std::size_t(nrows * ncols));
        auto at = [&](int row, int col) { return g.values[std::size_t((nrows - row) * ncols + col - 1)]; };
        EXPECT_EQ(at(2, 4), 1001);  // row 2, between columns 3 and 4: column 4
        EXPECT_EQ(at(3, 5), 1002);  // column 5, between rows 2 and 3: row 3
        EXPECT_EQ(at(2, 7), 1003);  // between both: the north-east cell
        for (const auto& [row, col] : {std::pair{2, 3}, std::pair{2, 5}, std::pair{2, 6}, std::pair{1, 7}})
            EXPECT_EQ(at(row, col), 10.0 * row + col + 0.5) << row << " " << col;  // kept their points
    }
}

TEST(Xyz, BlankLinesAndCrlfGiveTheSameGrid) {
    TempDir dir;
    const std::string clean = lattice(0.25, 10.0, 20.0, 3, 4);
    writeFile(dir.file("a.xyz"), clean);
    writeFile(dir.file("b.xyz"),
              std::string(1, '\n') + lattice(0.25, 10.0, 20.0, 3, 4, 0, 0, "\r\n\r\n") + "\n  \n");
    ASSERT_EQ(runGridmorph({"-xyz", "-b", "a.xyz"}, dir.str()).status, 0);
    auto r = runGridmorph({"-xyz", "-b", "b.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nTotal number of points: 12\n")) << r.out;
    EXPECT_EQ(readFile(dir.file("b_xyz_to_grid.asc")), readFile(dir.file("a_xyz_to_grid.asc")));
}

TEST(Xyz, OutputNameAndFormat) {
    TempDir dir;
    writeFile(dir.file("pts.txt"), "0 0 1.5\n2.5 0 2.5\n0 2.5 3.5\n2.5 2.5 4.5\n");
    auto r = runGridmorph({"-xyz", "-b", "-out", "grid.flt", "pts.txt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nUsing specified output file name: \"grid\"\n"
                         "\nUsing output format .flt as specified.\n\nWriting output to: grid\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("grid.hdr")),
              "ncols 2\nnrows 2\nxllcorner -1.25\nyllcorner -1.25\ncellsize 2.5\nNODATA_value -999.0\n"
              "byteorder LSBFIRST\n");
    EXPECT_EQ(readFloats(dir.file("grid.flt")), (std::vector<float>{3.5f, 4.5f, 1.5f, 2.5f}));

    // A later point near the same lattice position wins its cell; -asc with -decimal.
    writeFile(dir.file("twice2.xyz"), "0 0 1\n10 0 2\n0 10 3\n10 10 4\n0.1 0.1 9\n");
    r = runGridmorph({"-xyz", "-b", "-asc", "-decimal1", "twice2.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output format .asc as specified.\n")) << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("twice2_xyz_to_grid.asc")), "\n  3.0  4.0\n  9.0  2.0\n"));

    // Spacings that differ within the threshold: a warning, and the grid goes on.
    writeFile(dir.file("rect.xyz"), "0 0 1\n0.25 0 2\n0 0.5 3\n0.25 0.5 4\n");
    r = runGridmorph({"-xyz", "-b", "rect.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\ndx:        0.25\ndy:        0.5\n"
                         "\nWARNING - dx and dy differ: the rows are 0.5 apart, the cells 0.25 high.\n"
                         "number rows: 1\n"))
        << r.out;

    // Points that never leave the first point's coordinates: one cell, the last point's value.
    writeFile(dir.file("one.xyz"), "5 5 1\n5 5 2\n");
    r = runGridmorph({"-xyz", "-b", "one.xyz"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\ndx:        9999.\ndy:        9999.\nnumber rows: 0\nnumber cols: 0\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("one_xyz_to_grid.asc")),
              "ncols 1\nnrows 1\nxllcorner -4994.5\nyllcorner -4994.5\ncellsize 9999.\nNODATA_value -999.0\n"
              "  2.000\n");
}

// Points separated by tabs, without a line end, `bytes` long.
std::string longLine(std::size_t bytes) {
    std::string text = "0 0 1\t";
    while (text.size() < bytes) text += text;
    text.resize(bytes);
    return text;
}

TEST(Xyz, ErrorsEndWithStatusOne) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"text instead of numbers", "0 0 1\n\n1 0 2\nx y z\n",
         "\nERROR - Reading line number in .xyz file:4\n\nx y z\n(line 4 of pts.xyz)\n\n"},
        {"two values on a line", "0 0 1\n1 0\n0 1 3\n",
         "\nERROR - Reading line number in .xyz file:2\n\n1 0\n(line 2 of pts.xyz)\n\n"},
        // The line that holds no point is shown with its place: a header, a comment, an empty z.
        {"a header line", "x,y,z\r\n0,0,1\r\n1,0,2\r\n0,1,3\r\n",
         "\nERROR - Reading line number in .xyz file:1\n\nx,y,z\n(line 1 of pts.xyz)\n\n"},
        {"a comment line", "0 0 1\n  # survey of 2026\n1 0 2\n",
         "\nERROR - Reading line number in .xyz file:2\n\n# survey of 2026\n(line 2 of pts.xyz)\n\n"},
        {"an empty z", "0,0,1\n1,0,\n0,1,3\n",
         "\nERROR - Reading line number in .xyz file:2\n\n1,0,\n(line 2 of pts.xyz)\n\n"},
        {"dx and dy differ", "0 0 1\n10 0 2\n0 5 3\n10 5 4\n",
         "\nERROR - Detected dx and dy not the same.\n(file pts.xyz)\n"},
        {"one row of points", "0 0 1\n10 0 2\n20 0 3\n",
         "\nERROR - Detected dx and dy not the same.\n(file pts.xyz)\n"},
        // A decimal comma or a ";" would cut a number short: the line is shown with what it holds.
        {"decimal commas", "335000 6252000 24,780\n335005 6252000 24,810\n",
         "\nERROR - Reading line number in .xyz file:1\n   The line holds a decimal comma (24,780); items "
         "are "
         "separated by commas and blanks, so decimal commas are read as separators.\n\n"
         "335000 6252000 24,780\n(line 1 of pts.xyz)\n\n"},
        {"tab-separated decimal commas", "0\t0\t1.5\r\n1\t0\t2,5\r\n",
         "\nERROR - Reading line number in .xyz file:2\n   The line holds a decimal comma (2,5); items are "
         "separated by commas and blanks, so decimal commas are read as separators.\n\n"
         "1?0?2,5\n(line 2 of pts.xyz)\n\n"},
        {"decimal commas in the coordinates too", "335000,5 6252000,5 24,78\n",
         "\nERROR - Reading line number in .xyz file:1\n   The line holds a decimal comma (335000,5); items "
         "are separated by commas and blanks, so decimal commas are read as separators.\n\n"},
        {"semicolons", "335000;6252000;24,78\n",
         "\nERROR - Reading line number in .xyz file:1\n   The line holds \";\" outside quotes; items are "
         "separated by commas and blanks, so decimal commas are read as separators.\n\n"
         "335000;6252000;24,78\n(line 1 of pts.xyz)\n\n"},
        {"no points", "\n \n", "\nERROR - No points found in .xyz file: pts.xyz\n"},
        // A z that is no finite single-precision number would become a cell of the grid.
        {"z not a number", "0 0 1\n1 0 nan\n0 1 3\n",
         "\nERROR - Reading line number in .xyz file:2\n\n1 0 nan\n(line 2 of pts.xyz)\n\n"},
        {"z infinite", "0 0 1\n1 0 2\n0 1 -inf\n",
         "\nERROR - Reading line number in .xyz file:3\n\n0 1 -inf\n(line 3 of pts.xyz)\n\n"},
        {"z beyond single precision", "0 0 1e39\n1 0 2\n0 1 3\n",
         "\nERROR - Reading line number in .xyz file:1\n\n0 0 1e39\n(line 1 of pts.xyz)\n\n"},
        // No line end: one line, one byte longer than a line may be.
        {"a line of more than 64 MiB", longLine((std::size_t(64) << 20) + 1),
         "\nERROR - Line 1 longer than 67108864 bytes in .xyz file: pts.xyz\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("pts.xyz"), c.text);
        auto r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_TRUE(contains(r.out, "\nPress Enter to Close")) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("pts_xyz_to_grid.asc")));
    }
    // An output that would replace the points file itself.
    TempDir dir;
    writeFile(dir.file("pts.asc"), "0 0 1\n1 0 2\n0 1 3\n");
    auto r = runGridmorph({"-xyz", "-b", "-out", "pts", "pts.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file"));
    EXPECT_EQ(readFile(dir.file("pts.asc")), "0 0 1\n1 0 2\n0 1 3\n");
}

// Eighty points of a 5 m lattice and one stray point far away: the grid would hold millions of
// cells for every point. The run ends before the grid is allocated, naming the extent, the point
// count and the point that stretches the extent.
TEST(Xyz, AStrayPointEndsTheRunBeforeTheGridIsAllocated) {
    struct Case {
        const char* stray;
        std::string message;
    };
    const Case cases[] = {
        {"1000000000 5 1\n",
         "\nERROR - The points span x 0. to 1000000000. and y 0. to 35.: 8 rows and 200000001 columns for 81 "
         "points, more than 1000 cells a point.\n"
         "        Point 81 (x 1000000000., y 5.) lies 999999955. beyond the extent of the others.\n"},
        {"10 -500000 1\n",
         "\nERROR - The points span x 0. to 45. and y -500000. to 35.: 100008 rows and 10 columns for 81 "
         "points, more than 1000 cells a point.\n"
         "        Point 81 (x 10., y -500000.) lies 500000. beyond the extent of the others.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stray);
        TempDir dir;
        writeFile(dir.file("pts.xyz"), lattice(5.0, 0.0, 0.0, 8, 10) + c.stray);
        auto r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "\nTotal number of points: 81\n")) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(contains(r.out, "Allocating memory for output grid")) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("pts_xyz_to_grid.asc")));
    }
    // A lattice with one point in each of its cells but a few reads as before.
    TempDir dir;
    writeFile(dir.file("pts.xyz"), lattice(5.0, 0.0, 0.0, 8, 10, 4, 4));
    auto r = runGridmorph({"-xyz", "-b", "pts.xyz"}, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
