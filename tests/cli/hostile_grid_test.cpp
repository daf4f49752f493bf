// Grids whose headers promise more values than their files hold end the run at once with
// status 1, before memory for the values is reserved or filled.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

TEST(HostileGrid, HugeRowCountInASmallGridEndsAtOnce) {
    TempDir dir;
    const std::string header = "ncols 3\nnrows 1000000000\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    writeFile(dir.file("a.asc"), header + "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
    writeFile(dir.file("b.hdr"), header + "byteorder LSBFIRST\n");
    writeFile(dir.file("b.flt"), std::string(48, '\0'));
    for (const char* grid : {"a.asc", "b.flt"}) {
        SCOPED_TRACE(grid);
        auto r = runGridmorph({"-b", "-max", grid, grid}, dir.str(), 20);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("ERROR 2334 - Reading Grid file data."), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Allocating"), std::string::npos) << r.out;
    }
}

}  // namespace

// A corner or cell size that is no finite number is refused with the header error, not carried
// into the outputs (a NaN corner wrote NaN coordinates with status 0).
TEST(HostileGrid, NonFiniteCornerOrCellSizeIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nan", "10"}, {"inf", "10"}, {"100", "inf"}, {"100", "nan"}};
    for (const auto& [corner, cell] : cases) {
        TempDir dir;
        writeFile(dir.file("a.asc"), "ncols 2\nnrows 1\nxllcorner " + corner + "\nyllcorner 0\ncellsize " +
                                         cell + "\nNODATA_value -9999\n1 2\n");
        auto r = runGridmorph({"-b", "-count", "a.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << corner << " " << cell << "\n" << r.out;
        EXPECT_NE(r.out.find("ERROR 2333"), std::string::npos) << r.out;
    }
}

namespace {

using gmtest::occurrences;

// Cells that are no finite single-precision number are no value: each becomes the grid's
// NODATA_value as it is read, with one warning for the grid giving the count, and no output
// holds NaN or an infinity. (The conversion writes every cell as it was read.)
TEST(HostileGrid, CellsThatAreNotFiniteAreNoValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what, asc;
        std::vector<float> flt;
        std::vector<float> expected;
        std::string warning;
        std::string marker = "-99";
    };
    const std::vector<Case> cases = {
        {"beyond single precision",
         "1e39 2 3\n-1e308 5 3.4e38\n",
         {},
         {-99, 2, 3, -99, 5, 3.4e38f},
         "\nWARNING - 2 values of g.asc not finite or beyond the single-precision range, taken as "
         "NODATA_value -99.0.\n"},
        {"words",
         "nan 2 Infinity\n4 -inf 6\n",
         {},
         {-99, 2, -99, 4, -99, 6},
         "\nWARNING - 3 values of g.asc not finite or beyond the single-precision range, taken as "
         "NODATA_value -99.0.\n"},
        {"flt",
         "",
         {nan, 2, inf, 4, 5, -inf},
         {-99, 2, -99, 4, 5, -99},
         "\nWARNING - 3 values of g.flt not finite or beyond the single-precision range, taken as "
         "NODATA_value -99.0.\n"},
        {"flt one",
         "",
         {1, 2, 3, 4, 5, nan},
         {1, 2, 3, 4, 5, -99},
         "\nWARNING - 1 value of g.flt not finite or beyond the single-precision range, taken as "
         "NODATA_value -99.0.\n"},
        {"all finite", "1 2 3\n4 5 6\n", {}, {1, 2, 3, 4, 5, 6}, ""},
        // A large marker is said as a header the program writes gives it, never as asterisks
        // (the extreme as "%g" prints it is the extreme).
        {"large marker",
         "nan 2 3\n4 5 6\n",
         {},
         {-3.4028235e38f, 2, 3, 4, 5, 6},
         "\nWARNING - 1 value of g.asc not finite or beyond the single-precision range, taken as "
         "NODATA_value -340282346638528859811704183484516925440.0.\n",
         "-3.40282e+38"},
        {"flt large marker",
         "",
         {1, 2, 3, 4, 5, nan},
         {1, 2, 3, 4, 5, 1e30f},
         "\nWARNING - 1 value of g.flt not finite or beyond the single-precision range, taken as "
         "NODATA_value 1000000015047466219876688855040.0.\n",
         "1e30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const bool flt = c.asc.empty();
        if (flt) {
            gmtest::writeFltGrid(dir.file("g"), 3, 2, c.flt, c.marker);
        } else {
            gmtest::writeAscGrid(dir.file("g.asc"), 3, 2, c.asc, c.marker);
        }
        auto r = runGridmorph({"-b", "-conv", flt ? "g.flt" : "g.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING"), c.warning.empty() ? 0 : 1) << r.out;
        if (!c.warning.empty()) {
            EXPECT_NE(r.out.find(c.warning), std::string::npos) << r.out;
        }
        if (flt) {
            const std::string body = gmtest::ascBody(dir.file("g.asc"));
            EXPECT_EQ(body.find("Inf"), std::string::npos) << body;
            EXPECT_EQ(body.find("NaN"), std::string::npos) << body;
            EXPECT_EQ(gmtest::readAscValues(dir.file("g.asc")), c.expected);
        } else {
            EXPECT_EQ(gmtest::readFloats(dir.file("g.flt")), c.expected);
        }
    }
}

// A large grid of bad cells, read on every core: still one warning with the whole count.
TEST(HostileGrid, ManyBadCellsGiveOneWarning) {
    TempDir dir;
    std::string row;
    for (int k = 0; k < 1000; ++k) row += k % 2 ? "nan " : "1e39 ";
    row += "\n";
    std::string rows;
    rows.reserve(row.size() * 1200);
    for (int k = 0; k < 1200; ++k) rows += row;
    gmtest::writeAscGrid(dir.file("big.asc"), 1000, 1200, rows);
    auto r = runGridmorph({"-b", "-conv", "big.asc"}, dir.str(), 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, "WARNING"), 1) << r.out.substr(0, 2000);
    EXPECT_NE(
        r.out.find("\nWARNING - 1200000 values of big.asc not finite or beyond the single-precision range, "
                   "taken as NODATA_value -9999.0.\n"),
        std::string::npos)
        << r.out.substr(0, 2000);
}

}  // namespace

namespace {

// A value past the single-precision range made by an operation's arithmetic (readers never
// store one) is written as NODATA_value, with one warning for the grid, in either format and on
// the one-core and many-core ASCII writers; the other cells are as before.
TEST(HostileGrid, ArithmeticPastTheFloatRangeIsWrittenAsNoValue) {
    struct Case {
        std::string what;
        std::vector<std::string> args;
        bool fltIn;
        std::string output;
        std::vector<float> expected;
        std::string warning;
        std::string marker = "-99";
    };
    const std::vector<Case> cases = {
        {"difference of huge values",
         {"-dif", "a.asc", "b.asc"},
         false,
         "a - b.asc",
         {-99, -1, 0, 3},
         "\nWARNING - 1 value for a - b.asc beyond the single-precision range or not a number, written as "
         "NODATA_value -99.0.\n"},
        {"product of huge values",
         {"-multiply", "a.flt", "b.flt", "p"},
         true,
         "p.flt",
         {-99, 2, 0, -99},
         "\nWARNING - 2 values for p.flt beyond the single-precision range or not a number, written as "
         "NODATA_value -99.0.\n"},
        {"difference of huge values under a large marker",
         {"-dif", "a.asc", "b.asc"},
         false,
         "a - b.asc",
         {1e30f, -1, 0, 3},
         "\nWARNING - 1 value for a - b.asc beyond the single-precision range or not a number, written as "
         "NODATA_value 1000000015047466219876688855040.0.\n",
         "1e30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.fltIn) {
            gmtest::writeFltGrid(dir.file("a"), 2, 2, {3e38f, 1, 0, -2e20f}, c.marker);
            gmtest::writeFltGrid(dir.file("b"), 2, 2, {2, 2, 5, 2e20f}, c.marker);
        } else {
            gmtest::writeAscGrid(dir.file("a.asc"), 2, 2, "3e38 1\n2 5\n", c.marker);
            gmtest::writeAscGrid(dir.file("b.asc"), 2, 2, "-3e38 2\n2 2\n", c.marker);
        }
        auto r = runGridmorph(
            [&] {
                std::vector<std::string> a{"-b"};
                a.insert(a.end(), c.args.begin(), c.args.end());
                return a;
            }(),
            dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "WARNING"), 1) << r.out;
        EXPECT_TRUE(gmtest::contains(r.out, c.warning)) << r.out;
        if (c.fltIn) {
            EXPECT_EQ(gmtest::readFloats(dir.file(c.output)), c.expected);
        } else {
            const std::string body = gmtest::ascBody(dir.file(c.output));
            EXPECT_FALSE(gmtest::contains(body, "Inf")) << body;
            EXPECT_EQ(gmtest::readAscValues(dir.file(c.output)), c.expected);
        }
    }
}

// A grid large enough for the ASCII writer on every core: the whole count in one warning, and
// the fields as wide as NODATA_value needs.
TEST(HostileGrid, ArithmeticPastTheFloatRangeInALargeGrid) {
    TempDir dir;
    std::string rowA, rowB;
    for (int k = 0; k < 1000; ++k) {
        rowA += k % 2 ? "3e38 " : "1 ";
        rowB += k % 2 ? "-3e38 " : "0.5 ";
    }
    rowA += "\n";
    rowB += "\n";
    std::string a, b;
    for (int k = 0; k < 1200; ++k) {
        a += rowA;
        b += rowB;
    }
    gmtest::writeAscGrid(dir.file("a.asc"), 1000, 1200, a, "-99999");
    gmtest::writeAscGrid(dir.file("b.asc"), 1000, 1200, b, "-99999");
    auto r = runGridmorph({"-b", "-dif", "a.asc", "b.asc"}, dir.str(), 120);
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    EXPECT_EQ(gmtest::occurrences(r.out, "WARNING"), 1) << r.out.substr(0, 2000);
    EXPECT_TRUE(
        gmtest::contains(r.out, "\nWARNING - 600000 values for a - b.asc beyond the single-precision range"))
        << r.out.substr(0, 2000);
    const std::vector<float> values = gmtest::readAscValues(dir.file("a - b.asc"));
    ASSERT_EQ(values.size(), 1200000u);
    for (std::size_t k = 0; k < values.size(); k += 1777) {
        EXPECT_EQ(values[k], k % 2 ? -99999.0f : 0.5f) << k;
    }
    // Every field holds NODATA_value whole, with a blank before it.
    const std::string body = gmtest::ascBody(dir.file("a - b.asc"));
    EXPECT_EQ(body.substr(0, 22), "      0.500 -99999.000");
}

}  // namespace
