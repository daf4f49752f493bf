// Points files and their lattice: the counting and reading passes (blank lines, CRLF, lines
// that are not three numbers), the extent and spacing found, and points on lattices of many
// spacings each landing on a cell of its own.
#include "gridops/xyzpoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::gridops {
namespace {

using gmtest::TempDir;
using gmtest::writeFile;

class XyzPointsTest : public core::MessageFixture {
protected:
    // Both passes over a file holding `text`, as the operation runs them.
    struct Passes {
        PointLinesRead counted, read;
        grids::PointSetRecord points;
    };
    Passes passes(const std::string& text) {
        const std::string path = dir.file("p.xyz");
        writeFile(path, text);
        return passesOver(path);
    }
    // Both passes over the file at path.
    Passes passesOver(const std::string& path) {
        platform::FileUnit f;
        EXPECT_TRUE(f.open(path, platform::FileOpenSpec{}));
        Passes p;
        p.counted = countPointLines(f);
        p.points.points.reserve(std::size_t(p.counted.points));
        f.rewind();
        p.read = readPointLines(f, p.points);
        f.close();
        return p;
    }
    TempDir dir;
};

TEST_F(XyzPointsTest, BlankLinesAndLineEndsNeitherLoseNorInventPoints) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "1 2 3\n4 5 6\n7 8 9\n"},
        {"no last line end", "1 2 3\n4 5 6\n7 8 9"},
        {"CRLF", "1 2 3\r\n4 5 6\r\n7 8 9\r\n"},
        {"CRs alone", "1 2 3\r4 5 6\r7 8 9\r"},
        {"CRs alone, blank lines and no last line end", "\r1 2 3\r\r \t\r4 5 6\r7 8 9"},
        {"each line end in turn", "1 2 3\n4 5 6\r\n7 8 9\r"},
        {"CR CR LF and CR CR CR LF", "1 2 3\r\r\n4 5 6\r\r\r\n\r\r\n7 8 9\r\r\n"},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "1 2 3\r\n4 5 6\r\n7 8 9\r\n"},
        {"a byte-order mark at each line's start, two on one",
         "\xEF\xBB\xBF"
         "1 2 3\r\n\xEF\xBB\xBF"
         "4 5 6\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
         "7 8 9\r\n"},
        {"lines of marks alone, after CRs alone",
         "1 2 3\r\xEF\xBB\xBF\r4 5 6\r\xEF\xBB\xBF\xEF\xBB\xBF\n7 8 9\n\xEF\xBB\xBF"},
        {"trailing blank lines", "1 2 3\n4 5 6\n7 8 9\n\n \r\n\t\n"},
        {"blank lines inside, commas, tabs, extra values", "\n1,2,3\n\n4\t5\t6 99 x\n   \n7 , 8 , 9,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Passes p = passes(c.text);
        EXPECT_EQ(p.counted.points, 3);
        EXPECT_EQ(p.counted.badLine, 0);
        EXPECT_EQ(p.read.badLine, 0);
        ASSERT_EQ(p.points.count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p.points.points[k].x, 3.0 * k + 1);
            EXPECT_EQ(p.points.points[k].y, 3.0 * k + 2);
            EXPECT_EQ(p.points.points[k].z, 3.0f * k + 3);
        }
    }
}

TEST_F(XyzPointsTest, ALineThatIsNotThreeNumbersGivesItsLineNumber) {
    struct Case {
        const char* what;
        std::string text;
        std::int64_t badLine;
    };
    const Case cases[] = {
        {"text", "1 2 3\n\nx y z\n4 5 6\n", 3},
        {"two values (the third is not taken from the next line)", "1 2 3\n4 5\n6 7 8\n", 2},
        {"two values on the last line", "1 2 3\n4 5", 2},
        {"an empty item", "1,,3\n", 1},
        {"a slash", "1 2 /\n", 1},
        {"a number glued to text", "1 2 3abc\n", 1},
        {"x not finite", "1 2 3\nnan 5 6\n", 2},
        {"y infinite", "1 2 3\n\n4 -inf 6\n", 3},
        {"after CR CR LF line ends, each one line", "1 2 3\r\r\n\r\r\r\nx\r\r\n", 3},
        {"after two CRs alone, an empty line between", "1 2 3\r\rx\r", 3},
        {"after a byte-order mark, which is no item",
         "\xEF\xBB\xBF"
         "1 2 3\nx\n",
         2},
        {"a byte-order mark inside a line (one at a line's start is passed over)",
         "1 2 3\n\xEF\xBB\xBF"
         "4 5 6\n7 \xEF\xBB\xBF"
         "8 9\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Passes p = passes(c.text);
        EXPECT_EQ(p.read.badLine, c.badLine);
    }
    // A z that is no finite single-precision number is refused like x and y: the grid would
    // hold it as a cell.
    for (const char* z : {"nan", "inf", "-Infinity", "1e39", "-1e300"}) {
        SCOPED_TRACE(z);
        Passes p = passes("1 2 3\n1 3 " + std::string(z) + "\n");
        EXPECT_EQ(p.read.badLine, 2);
    }
    EXPECT_EQ(passes("1 2 3.4e38\n").read.badLine, 0);

    // A decimal comma (values separated by blanks or tabs) or a ";" would be read as a separator,
    // cutting a number short: the line is refused with what it holds. Commas as separators are not.
    struct Held {
        const char* what;
        std::string text;
        std::int64_t badLine;
        const char* holds;
    };
    const Held held[] = {
        {"a decimal comma in z", "1 2 3\n4 5 24,780\n", 2, "a decimal comma (24,780)"},
        {"tab-separated", "1\t2\t3,5\r\n", 1, "a decimal comma (3,5)"},
        {"in the coordinates too", "1 2 3\n\n1,5 2,5 3,5\n", 3, "a decimal comma (1,5)"},
        {"after z", "1 2 3 4,5\n", 1, "a decimal comma (4,5)"},
        {"semicolons", "1 2 3\n1;2;3\n", 2, "\";\" outside quotes"},
        {"a semicolon after z", "1 2 3 ;\n", 1, "\";\" outside quotes"},
        {"commas as separators", "1,2,3\n4, 5, 6\n7 ,8 ,9\n", 0, ""},
        {"no comma", "1.5 2.5 3.5\n", 0, ""},
    };
    for (const Held& h : held) {
        SCOPED_TRACE(h.what);
        Passes p = passes(h.text);
        EXPECT_EQ(p.read.badLine, h.badLine);
        EXPECT_EQ(p.read.badHolds, h.holds);
    }
}

// A line longer than kMaxPointLineBytes (a file without line ends) stops both passes at its
// number, at a line feed or at the end of the file; a line of exactly that length is read.
TEST_F(XyzPointsTest, ALineLongerThanTheLimitStopsBothPasses) {
    // One file holds a first line and the longest line, written once; each case writes its own
    // end after them.
    const std::string path = dir.file("p.xyz");
    const std::string first = "1 2 3\n";
    {
        std::string longest = "1 2 3\t";
        while (longest.size() < std::size_t(kMaxPointLineBytes)) longest += longest;
        longest.resize(std::size_t(kMaxPointLineBytes));
        writeFile(path, first + longest);
    }
    struct Case {
        const char* what;
        std::string end;  // after the longest line
        std::int64_t longLine;
        std::int64_t points;  // points counted (before the long line)
    };
    const Case cases[] = {
        {"the longest line", "\n4 5 6\n", 0, 3},
        {"a byte more", "3\n4 5 6\n", 2, 1},
        {"a byte more, the last line without its line feed", "3", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::resize_file(path, first.size() + std::size_t(kMaxPointLineBytes));
        std::ofstream(path, std::ios::binary | std::ios::app) << c.end;
        Passes p = passesOver(path);
        EXPECT_EQ(p.counted.longLine, c.longLine);
        EXPECT_EQ(p.counted.points, c.points);
        EXPECT_EQ(p.counted.badLine, 0);
        EXPECT_EQ(p.read.longLine, c.longLine);
        EXPECT_EQ(p.read.badLine, 0);
        EXPECT_EQ(p.points.count, c.points);
    }
}

TEST_F(XyzPointsTest, LongFilesAcrossBlocks) {
    // More than one read block, lines of several lengths, a blank line every 1000 lines.
    std::string text;
    const int n = 300000;
    char line[64];
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, "%d.25 %d.5 %d.125\n", 500000 + k % 977, 6000000 + k / 977, k);
        text += line;
        if (k % 1000 == 0) text += "\r\n";
    }
    Passes p = passes(text);
    ASSERT_EQ(p.counted.points, n);
    ASSERT_EQ(p.read.badLine, 0);
    ASSERT_EQ(p.points.count, n);
    for (int k = 0; k < n; k += 7919) {
        EXPECT_EQ(p.points.points[k].x, 500000 + k % 977 + 0.25);
        EXPECT_EQ(p.points.points[k].y, 6000000 + k / 977 + 0.5);
        EXPECT_EQ(p.points.points[k].z, float(k) + 0.125f);
    }
    EXPECT_EQ(p.points.points[n - 1].z, float(n - 1) + 0.125f);
}

TEST_F(XyzPointsTest, LinesEndingInLfCrLfCrCrLfOrACrAloneAcrossBlocksReadAlike) {
    // Point lines of 64 bytes, line end included, over more than one read block of 4 MB, a blank
    // line now and then, an empty line near the block's end and a bad line last. With CRs and a LF
    // the first line is longer by 1 to 3 bytes, so that the block ends after each CR of a line end
    // and its LF begins the next; with CRs alone a CR ends it, or (the first line a byte shorter)
    // the CR of a line and the CR of the empty line after it.
    const int n = 70000;
    const std::size_t block = std::size_t(4) << 20;
    std::vector<std::string> values(n);  // the values of each line, made once for every text
    for (int k = 0; k < n; ++k)
        values[std::size_t(k)] = std::to_string(500000 + k % 977) + ".25 " +
                                 std::to_string(6000000 + k / 977) + ".5 " + std::to_string(k) + ".125";
    auto made = [&](const std::string& end, int longer, bool marks = false) {
        std::string text;
        text.reserve(std::size_t(n + n / 5000 + 4) * 64);
        std::size_t oneByteEnds = 0;  // the text's length with CRs alone and the first line shorter
        for (int k = 0; k < n; ++k) {
            const std::string& line = values[std::size_t(k)];
            if (marks) text += "\xEF\xBB\xBF";
            text += line;
            text.append(
                std::size_t(int(64 - end.size()) + (k == 0 ? longer : 0)) - line.size() - (marks ? 3 : 0),
                ' ');
            text += end;
            oneByteEnds += k == 0 ? 63 : 64;
            if (oneByteEnds == block - 1) {
                text += end;  // an empty line
                ++oneByteEnds;
            }
            if (k % 5000 == 1) {  // a blank line as long
                text += std::string(64 - end.size(), ' ') + end;
                oneByteEnds += 64;
            }
        }
        return text + "x" + end;
    };
    const Passes want = passes(made("\n", 0));
    auto expectTheSame = [&](const Passes& got) {
        EXPECT_EQ(got.counted.points, want.counted.points);
        EXPECT_EQ(got.read.badLine, want.read.badLine);
        ASSERT_EQ(got.points.count, want.points.count);
        const auto same = [](const grids::GridPoint& a, const grids::GridPoint& b) {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        };
        const auto differs = std::mismatch(got.points.points.begin(), got.points.points.begin() + n,
                                           want.points.points.begin(), same)
                                 .first;
        EXPECT_EQ(differs - got.points.points.begin(), n) << "the first point that differs";
    };
    ASSERT_EQ(want.counted.points, n + 1);
    ASSERT_EQ(want.points.count, n);
    EXPECT_EQ(want.read.badLine, n + n / 5000 + 2);  // the blank lines and the empty line count
    for (const std::string end : {"\r\n", "\r\r\n", "\r\r\r\n", "\r"}) {
        for (int longer = end == "\r" ? -1 : 1; longer < int(end.size()); ++longer) {
            SCOPED_TRACE(testing::PrintToString(end) + ", the first line longer by " +
                         std::to_string(longer));
            expectTheSame(passes(made(end, longer)));
        }
    }
    // A byte-order mark at each line's start: the block's end cuts the mark of a line after none,
    // one and two of its bytes (the first line shorter by one to three bytes).
    for (int longer = -1; longer > -4; --longer) {
        SCOPED_TRACE("marks, the first line longer by " + std::to_string(longer));
        expectTheSame(passes(made("\n", longer, true)));
    }
}

TEST_F(XyzPointsTest, CountingPassAgreesWithALineByLineCount) {
    // Random lines: points, blank lines of blanks, tabs and CRs, lines of one character, so that
    // line ends fall at every offset of the counter's 64-byte windows.
    std::mt19937 rng(3);
    const char* blanks[] = {"", " ", "\t", "\r", "   \t \r"};
    const std::string wide(70, ' ');
    for (int round = 0; round < 20; ++round) {
        std::string text;
        std::int64_t expected = 0;
        const int n = 200 + int(rng() % 400);
        for (int k = 0; k < n; ++k) {
            switch (rng() % 4) {
                case 0: text += (rng() % 2 ? wide : std::string(blanks[rng() % 5])) + "\n"; break;
                case 1:
                    text += "7\n";
                    ++expected;
                    break;
                default:
                    text += std::string(rng() % 3, ' ') + std::to_string(rng() % 100000) + " 1 2" +
                            std::string(rng() % 70, ' ') + (rng() % 2 ? "\r\n" : "\n");
                    ++expected;
            }
        }
        if (round % 2) {
            text += "5 5 5";  // a last line without its line feed
            ++expected;
        }
        const std::string path = dir.file("c.xyz");
        writeFile(path, text);
        platform::FileUnit f;
        ASSERT_TRUE(f.open(path, platform::FileOpenSpec{}));
        EXPECT_EQ(countPointLines(f).points, expected) << "round " << round;
        f.close();
    }
}

TEST_F(XyzPointsTest, MorePointLinesThanCountedStopAtTheFirstExtraLine) {
    const std::string path = dir.file("p.xyz");
    writeFile(path, "1 2 3\n\n4 5 6\n");
    platform::FileUnit f;
    ASSERT_TRUE(f.open(path, platform::FileOpenSpec{}));
    grids::PointSetRecord points;
    points.points.reserve(1);
    const PointLinesRead r = readPointLines(f, points);
    EXPECT_EQ(r.badLine, 3);
    EXPECT_EQ(points.count, 1);
    f.close();
}

// Points of a lattice of the given spacing (text written with enough decimals), column-major
// with a gap, through extent, steps and POINTSTOGRID: every point gets a cell of its own at
// the right place, the cell size is the spacing and the corner half a cell off the lowest point.
void expectOwnCells(double spacing, double x0, double y0, int nrows, int ncols) {
    SCOPED_TRACE("spacing " + std::to_string(spacing) + " at " + std::to_string(x0));
    grids::PointSetRecord ps;
    char text[64];
    for (int c = 0; c < ncols; ++c) {
        for (int r = 0; r < nrows; ++r) {
            if (r == 1 && c == 1) continue;  // a gap
            grids::GridPoint p;
            // As a points file would give them: decimal text, read back.
            std::snprintf(text, sizeof text, "%.6f", x0 + c * spacing);
            p.x = std::stod(text);
            std::snprintf(text, sizeof text, "%.6f", y0 + r * spacing);
            p.y = std::stod(text);
            p.z = float(100 * r + c);
            ps.points.push_back(p);
        }
    }
    ps.count = int(ps.points.size());
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_NEAR(ps.dx, spacing, 1e-9 * std::max(1.0, std::fabs(x0)));
    EXPECT_NEAR(ps.dy, spacing, 1e-9 * std::max(1.0, std::fabs(y0)));
    ASSERT_TRUE(setLatticeSteps(ps));
    EXPECT_EQ(ps.lastRow, nrows - 1);
    EXPECT_EQ(ps.lastColumn, ncols - 1);
    grids::GridRecord grid;
    ASSERT_EQ(grid.values.allocate(ps.lastRow + 1, ps.lastColumn + 1), 0);
    grids::POINTSTOGRID(ps, grid);
    EXPECT_EQ(grid.cellsize, ps.dx);
    EXPECT_DOUBLE_EQ(grid.xllcorner, ps.xmin - ps.dx / 2);
    EXPECT_DOUBLE_EQ(grid.yllcorner, ps.ymin - ps.dx / 2);
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) {
            const float expected = (r == 1 && c == 1) ? -999.0f : float(100 * r + c);
            EXPECT_EQ(grid.values(r + 1, c + 1), expected) << "row " << r + 1 << " column " << c + 1;
        }
    }
}

TEST_F(XyzPointsTest, LatticesOfAnySpacingGiveEveryPointItsOwnCell) {
    for (const double spacing : {0.6, 0.5, 0.25, 0.1, 0.3, 0.7, 2.5, 10.0, 12.5, 0.05})
        for (const double origin : {0.0, 500000.0, -1234.5, 6123456.0})
            expectOwnCells(spacing, origin, origin + 17 * spacing, 7, 9);
    output();
}

TEST_F(XyzPointsTest, ScatterWithinTheThresholdKeepsItsLattice) {
    // A 10 m lattice with a point 0.1 m off a lattice position: the spacing stays 10 and the
    // point shares the cell (the later point wins).
    grids::PointSetRecord ps;
    ps.points = {{0, 0, 1.0f},   {10, 0, 2.0f},    {0, 10, 3.0f},
                 {10, 10, 4.0f}, {0.1, 0.1, 9.0f}, {19.8, 10.3, 8.0f}};
    ps.count = int(ps.points.size());
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, 10.0);
    EXPECT_EQ(ps.dy, 10.0);
    ASSERT_TRUE(setLatticeSteps(ps));
    grids::GridRecord grid;
    ASSERT_EQ(grid.values.allocate(ps.lastRow + 1, ps.lastColumn + 1), 0);
    grids::POINTSTOGRID(ps, grid);
    EXPECT_EQ(std::vector<float>(grid.values.begin(), grid.values.end()),
              (std::vector<float>{3.0f, 4.0f, 8.0f, 9.0f, 2.0f, -999.0f}));

    // Lattices finer than the threshold, also too narrow to show a coarse spacing at all.
    ps.points = {{0, 0, 1.0f}, {0.25, 0, 2.0f}, {0.5, 0, 3.0f}, {0, 0.25, 4.0f}};
    ps.count = int(ps.points.size());
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, 0.25);
    EXPECT_EQ(ps.dy, 0.25);
    ps.points = {{0, 0, 1.0f}, {0.5, 0.5, 2.0f}, {1.0, 1.0, 3.0f}, {1.5, 1.5, 4.0f}};
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, 0.5);  // the coarse spacing 1.0 leaves 0.5 and 1.5 half a cell off
    EXPECT_EQ(ps.dy, 0.5);
    output();
}

TEST_F(XyzPointsTest, ScatteredSurveysKeepTheirCoarseSpacing) {
    // A 1 m lattice of 40 x 40 points, each moved by up to 0.3 m and written with two decimals:
    // the finer differences are scatter, so the spacing stays near 1 m and the grid near the
    // size of the lattice (not a 0.01 m grid of 16 million cells).
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> jitter(-30, 30);
    grids::PointSetRecord ps;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            ps.points.push_back({c + jitter(rng) / 100.0, r + jitter(rng) / 100.0, float(r * 40 + c)});
    ps.count = int(ps.points.size());
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_GT(ps.dx, 0.5);
    EXPECT_LT(ps.dx, 1.7);
    EXPECT_GT(ps.dy, 0.5);
    EXPECT_LT(ps.dy, 1.7);
    ASSERT_TRUE(setLatticeSteps(ps));
    EXPECT_LT(double(ps.lastRow + 1) * (ps.lastColumn + 1), 16.0 * ps.count);
}

TEST_F(XyzPointsTest, SpacingWhenNoPointDiffersFromTheFirst) {
    // All points on the first point's x and y: no spacing on either axis, one cell.
    grids::PointSetRecord ps;
    ps.points = {{5.0, 7.0, 1.0f}, {5.0, 7.0, 2.0f}};
    ps.count = 2;
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, kNoSpacing);
    EXPECT_EQ(ps.dy, kNoSpacing);
    ASSERT_TRUE(setLatticeSteps(ps));
    EXPECT_EQ(ps.lastRow, 0);
    EXPECT_EQ(ps.lastColumn, 0);

    // A spacing above 9999 is found as it is.
    ps.points = {{0.0, 0.0, 1.0f}, {20000.0, 20000.0, 2.0f}};
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, 20000.0);
    EXPECT_EQ(ps.dy, 20000.0);

    // A fine spacing far below the spread of a few points is scatter: the coarse one stays.
    ps.points = {{0.0, 0.0, 1.0f}, {1e-3, 1e-3, 2.0f}, {1e7, 1e7, 3.0f}, {1.5e7, 1.5e7, 4.0f}};
    ps.count = 4;
    findPointExtent(ps, 0.5, 0.5);
    EXPECT_EQ(ps.dx, 1e7);
    ASSERT_TRUE(setLatticeSteps(ps));
    EXPECT_EQ(ps.lastColumn, 2);

    // Step counts beyond an int's grid size are refused, not wrapped (here no difference is
    // above the threshold, so the fine spacing stands).
    findPointExtent(ps, 1e8, 1e8);
    EXPECT_EQ(ps.dx, 1e-3);
    EXPECT_FALSE(setLatticeSteps(ps));
}

}  // namespace
}  // namespace gm::gridops
