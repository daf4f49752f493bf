// Sampling grids along lines: the shared pieces (angles, densifying, cells, transects, buffers)
// and the long-profile and breakline rules built on them.
#include "gridops/linesampling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "gridops/breakline.h"
#include "gridops/longprofile.h"

namespace gm::gridops {
namespace {

// The cell of sample s of a transect by the rule itself: the nearest whole numbers to its
// position in cells, snapped onto a line or centre.
bool sampleCellOf(const Transect& t, const grids::GridHeader& h, int s, int& row, int& col) {
    col = nearestCell(geometry::snapToGridLine(t.u0 + s * double(t.cosine)));
    row = nearestCell(geometry::snapToGridLine(t.v0 + s * double(t.sine)));
    return row >= 1 && row <= h.nrows && col >= 1 && col <= h.ncols;
}

// A grid header of nrows x ncols cells of `size` from (xll, yll).
grids::GridHeader header(int nrows, int ncols, double xll, double yll, float size) {
    grids::GridHeader h;
    h.nrows = nrows, h.ncols = ncols, h.xllcorner = xll, h.yllcorner = yll;
    h.cellsize = h.cellsize_y = size;
    h.NODATA_value = -9999.0f;
    return h;
}

// A grid whose cell (row, col) holds f(row, col).
template <class F>
grids::Grid gridOf(const grids::GridHeader& h, F f) {
    grids::Grid g;
    EXPECT_EQ(g.allocate(h.nrows, h.ncols), 0);
    for (int i = 1; i <= h.nrows; ++i) {
        for (int j = 1; j <= h.ncols; ++j) g(i, j) = f(i, j);
    }
    return g;
}

TEST(LineAngles, ExactAlongTheAxes) {
    const struct {
        float degrees, sine, cosine;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},    {90.0f, 1.0f, 0.0f},  {180.0f, 0.0f, -1.0f}, {270.0f, -1.0f, 0.0f},
        {-90.0f, -1.0f, 0.0f}, {450.0f, 1.0f, 0.0f}, {360.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        float s = 9.0f, co = 9.0f;
        geometry::sinCosDegrees(c.degrees, s, co);
        EXPECT_EQ(s, c.sine) << c.degrees;
        EXPECT_EQ(co, c.cosine) << c.degrees;
    }
    float s = 0.0f, c = 0.0f;
    geometry::sinCosDegrees(135.0f, s, c);
    EXPECT_FLOAT_EQ(s, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(c, -std::sqrt(0.5f));
    EXPECT_EQ(directionDegrees(1.0, 0.0), 0.0f);
    EXPECT_EQ(directionDegrees(0.0, 2.0), 90.0f);
    EXPECT_EQ(directionDegrees(0.0, -2.0), -90.0f);
    EXPECT_EQ(directionDegrees(-3.0, 0.0), 180.0f);
    EXPECT_EQ(directionDegrees(0.0, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(directionDegrees(1.0, 1.0), 45.0f);
    // Chord across inner vertices, the segments at the ends.
    const std::vector<double> x{0, 10, 10}, y{0, 0, 10};
    EXPECT_EQ(chordDirection(x, y, 3, 1), 0.0f);
    EXPECT_FLOAT_EQ(chordDirection(x, y, 3, 2), 45.0f);
    EXPECT_EQ(chordDirection(x, y, 3, 3), 90.0f);
}

TEST(Densify, SegmentsCutIntoEqualParts) {
    std::vector<double> ox, oy;
    const DensifyRule profile{SegmentPoints::fractionTimesDelta, true, false};
    // 250 at 100: 2 points inside, parts of 83.33.
    ASSERT_TRUE(densifyLine({0, 250}, {0, 0}, 2, 100.0f, profile, 100, ox, oy));
    ASSERT_EQ(ox.size(), 4u);
    EXPECT_DOUBLE_EQ(ox[1], 250.0 / 3.0);
    EXPECT_DOUBLE_EQ(ox[2], 500.0 / 3.0);
    EXPECT_EQ(ox[3], 250.0);
    // Exactly the spacing, or shorter: the vertices alone.
    ASSERT_TRUE(densifyLine({0, 100, 150}, {0, 0, 0}, 3, 100.0f, profile, 100, ox, oy));
    EXPECT_EQ(ox, (std::vector<double>{0, 100, 150}));
    // 10 at 4: points at one third and two thirds; spacing 0 or NaN inserts nothing.
    const DensifyRule breakline{SegmentPoints::deltaTimesIndexOverParts, false, false};
    ASSERT_TRUE(densifyLine({0, 0}, {0, 10}, 2, 4.0f, breakline, 100, ox, oy));
    EXPECT_EQ(oy, (std::vector<double>{0, 10.0 / 3.0, 20.0 / 3.0, 10}));
    for (float s : {0.0f, -4.0f, std::nanf("")}) {
        ASSERT_TRUE(densifyLine({0, 0}, {0, 10}, 2, s, breakline, 100, ox, oy));
        EXPECT_EQ(oy.size(), 2u) << s;
    }
    // Joints repeated per segment (the cross-section rule).
    const DensifyRule sections{SegmentPoints::fractionTimesSingleDelta, false, true};
    ASSERT_TRUE(densifyLine({0, 10, 20}, {0, 0, 0}, 3, 100.0f, sections, 100, ox, oy));
    EXPECT_EQ(ox, (std::vector<double>{0, 10, 10, 20}));
    // A single vertex.
    ASSERT_TRUE(densifyLine({5}, {6}, 1, 1.0f, profile, 100, ox, oy));
    EXPECT_EQ(ox, (std::vector<double>{5}));
}

TEST(Densify, LimitsEndBeforeAnythingHuge) {
    std::vector<double> ox, oy;
    const DensifyRule profile{SegmentPoints::fractionTimesDelta, true, false};
    EXPECT_FALSE(densifyLine({0, 1e9}, {0, 0}, 2, 1e-30f, profile, 1000, ox, oy));
    EXPECT_LE(ox.size(), 1000u);
    EXPECT_FALSE(densifyLine({0, 100}, {0, 0}, 2, 1.0f, profile, 101, ox, oy));  // 102 vertices
    EXPECT_TRUE(densifyLine({0, 100}, {0, 0}, 2, 1.0f, profile, 102, ox, oy));
    EXPECT_EQ(ox.size(), 102u);
    ProfileLine line;
    EXPECT_FALSE(densifyProfile({0, 1e12}, {0, 0}, 2, 1.0f, 1.0, line));
}

TEST(Cells, NearestCornerAndHalfCells) {
    const grids::GridHeader h = header(4, 5, 100.0, 200.0, 10.0f);
    const geometry::GridLines g = gridLinesOf(h);
    int row = 0, col = 0;
    // 2.5 cells east lies in column 3, 2.4 in column 2 (halves away from zero).
    EXPECT_TRUE(cellOf(g, h, 125.0, 215.0, row, col));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(cellOf(g, h, 124.0, 215.0, row, col));
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(cellOf(g, h, 104.9, 215.0, row, col));  // column 0
    EXPECT_FALSE(cellOf(g, h, 1e300, 215.0, row, col));  // far off: no overflow
    EXPECT_FALSE(cellOf(g, h, std::nan(""), 215.0, row, col));
}

// Geometry drawn on the grid's lines (centres, corners, whole cells) gives the same cells at any
// cell size and origin as at a cell size exact in binary at origin 0: every rule decides on the
// lines the header gives, in cells. A 12 x 12 grid whose cell (row, col) holds 100 row + col.
TEST(Cells, TheGridsOwnLinesAtAnyCellSizeAndOrigin) {
    struct Frame {
        double cs, xll, yll;
    };
    const Frame frames[] = {
        {0.5, 0.0, 0.0}, {0.1, 271000.0, 5862000.0}, {0.2, 271000.0, 5862000.0}, {0.3, 500000.0, 6000000.0}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.cs);
        grids::GridHeader h = header(12, 12, f.xll, f.yll, static_cast<float>(f.cs));
        h.cellsize8 = f.cs;  // as a header's text gives it
        const grids::Grid g = gridOf(h, [](int i, int j) { return static_cast<float>(100 * i + j); });
        const geometry::GridLines lines = gridLinesOf(h);
        EXPECT_EQ(lines.cellSize, f.cs);
        auto x = [&](double u) { return f.xll + u * f.cs; };
        auto y = [&](double v) { return f.yll + v * f.cs; };
        auto width = [&](double cells) { return static_cast<float>(cells * f.cs); };
        // A point at a centre takes its own cell (halves away from zero); one at a corner the
        // cell whose north-east corner it is.
        float v = 0.0f;
        EXPECT_TRUE(sampleCell(lines, h, g, x(4.5), y(6.5), v));
        EXPECT_EQ(v, 705.0f);
        EXPECT_TRUE(sampleCell(lines, h, g, x(3.0), y(3.0), v));
        EXPECT_EQ(v, 303.0f);
        // The samples across a line along the centres of row 6, and along column 5.
        std::vector<float> across;
        const Transect north(lines, x(2.5), y(5.5), h.cellsize, 90.0f);
        north.forEachCell(h, g, -2, 2, [&](float value, int, int, int) { across.push_back(value); });
        const Transect east(lines, x(4.5), y(9.5), h.cellsize, 0.0f);
        east.forEachCell(h, g, -2, 2, [&](float value, int, int, int) { across.push_back(value); });
        EXPECT_EQ(across, (std::vector<float>{403, 503, 603, 703, 803, 1003, 1004, 1005, 1006, 1007}));
        std::vector<float> gathered(5);
        const TransectCells cells(north, h, -2, 2);
        cells.gatherValues(g, -2, 2, gathered.data());
        EXPECT_EQ(gathered, (std::vector<float>{403, 503, 603, 703, 803}));
        // Breaklines: the four cells meeting at a corner; a width of exactly 1.5 cells is not
        // below it; a transect along the centres; a buffer whose south corner is a cell centre.
        const std::vector<double> bx{x(3.0), x(6.0)}, by{y(3.0), y(3.0)};
        EXPECT_EQ(sampleBreaklineVertex(h, lines, g, bx, by, 2, 1, width(1.0), "").elevation, 353.5f);
        EXPECT_EQ(sampleBreaklineVertex(h, lines, g, bx, by, 2, 1, width(1.5), "").rule,
                  BreaklineRule::buffer);
        const std::vector<double> cx{x(2.5), x(9.5)}, cy{y(5.5), y(5.5)};
        EXPECT_EQ(sampleBreaklineVertex(h, lines, g, cx, cy, 2, 1, width(3.0), "Perp Min").elevation, 403.0f);
        const std::vector<double> rx{x(5.5), x(8.5)}, ry{y(6.5), y(6.5)};
        const BreaklineSample round = sampleBreaklineVertex(h, lines, g, rx, ry, 2, 1, width(4.0), "Min");
        EXPECT_EQ(round.elevation, 605.0f);
        EXPECT_EQ(round.count, 10);  // of the four centres on its corners, one
        // A buffer about a corner: its window, and its corners on the grid's corners.
        const BufferPolygon p = bufferPolygon(lines, x(3.0), y(5.0), width(4.0));
        const CellWindow w = bufferWindow(p);
        EXPECT_EQ(std::vector<int>({w.colLow, w.colHigh, w.rowLow, w.rowHigh}),
                  std::vector<int>({1, 5, 3, 7}));
        EXPECT_EQ(p.u[6], 3.0);
        EXPECT_EQ(p.v[6], 3.0);
        EXPECT_FALSE(insideBuffer(p, 3.0, 3.0));  // the corner due south lies on the edge
        EXPECT_TRUE(insideBuffer(p, 3.0, 3.5));
        // A profile segment of 7 spacings is cut into 8 parts, one of a single spacing not at all.
        ProfileLine line;
        ASSERT_TRUE(densifyProfile({x(2.5), x(9.5)}, {y(5.5), y(5.5)}, 2, width(1.0), lines.cellSize, line));
        EXPECT_EQ(line.m(), 9);
        ASSERT_TRUE(densifyProfile({x(2.5), x(3.5)}, {y(5.5), y(5.5)}, 2, width(1.0), lines.cellSize, line));
        EXPECT_EQ(line.m(), 2);
    }
}

// The clipped walk finds exactly the samples of the whole walk that count.
TEST(Transects, ClippingKeepsEverySampleInTheGrid) {
    const grids::GridHeader h = header(17, 23, 1000.0, 2000.0, 2.5f);
    const grids::Grid g = gridOf(h, [](int i, int j) { return static_cast<float>(i * 100 + j); });
    const geometry::GridLines lines = gridLinesOf(h);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(950.0, 1100.0), angle(-360.0, 360.0);
    const float exactAngles[] = {0.0f, 90.0f, 180.0f, 270.0f, 45.0f};
    for (int trial = 0; trial < 400; ++trial) {
        const float a = trial < 100 ? exactAngles[trial % 5] : static_cast<float>(angle(rng));
        const Transect t(lines, pos(rng), pos(rng) + 1000.0, h.cellsize, a);
        std::vector<std::array<int, 3>> whole, clipped;
        for (int s = -60; s <= 60; ++s) {
            int row = 0, col = 0;
            if (sampleCellOf(t, h, s, row, col)) whole.push_back({s, row, col});
        }
        int lo = -60, hi = 60;
        t.clipToGrid(h, lo, hi);
        t.forEachCell(h, g, -60, 60, [&](float, int row, int col, int s) {
            clipped.push_back({s, row, col});
        });
        ASSERT_EQ(whole, clipped) << trial;
        if (!whole.empty()) {
            EXPECT_LE(lo, whole.front()[0]);
            EXPECT_GE(hi, whole.back()[0]);
        }
    }
    // A transect far beside the grid along an axis has nothing to walk.
    const Transect beside(lines, 0.0, 2010.0, h.cellsize, 90.0f);
    int lo = -1000000000, hi = 1000000000;
    beside.clipToGrid(h, lo, hi);
    EXPECT_GT(lo, hi);
}

TEST(Buffers, TwelveCornersAndWindow) {
    const grids::GridHeader h = header(20, 20, 0.0, 0.0, 10.0f);
    const BufferPolygon p = bufferPolygon(gridLinesOf(h), 50.0, 60.0, 20.0f);
    EXPECT_EQ(p.x[0], 50.0);  // due north first
    EXPECT_EQ(p.y[0], 70.0);
    EXPECT_EQ(p.x[3], 60.0);  // then clockwise: due east
    EXPECT_EQ(p.y[3], 60.0);
    EXPECT_EQ(p.x[12], p.x[0]);
    EXPECT_EQ(p.y[13], p.y[1]);
    EXPECT_EQ(p.u[0], 5.0);  // in cells: the radius is one cell
    EXPECT_EQ(p.v[0], 7.0);
    const CellWindow w = bufferWindow(bufferPolygon(gridLinesOf(h), 55.0, 55.0, 20.0f));
    EXPECT_EQ(w.colLow, 4);
    EXPECT_EQ(w.colHigh, 7);
    EXPECT_TRUE(w.inside(h));
    EXPECT_FALSE(bufferWindow(bufferPolygon(gridLinesOf(h), 5.0, 55.0, 20.0f)).inside(h));
    EXPECT_TRUE(insideBuffer(p, 5.0, 6.0));
    EXPECT_FALSE(insideBuffer(p, 5.0, 7.1));
    EXPECT_EQ(statisticOf("PERP max"), Statistic::maximum);
    EXPECT_EQ(statisticOf("min"), Statistic::minimum);
    EXPECT_EQ(statisticOf(""), Statistic::mean);
}

// ---- Long profiles ----

TEST(LongProfile, ChainageDirectionsAndDuplicates) {
    ProfileLine line;
    ASSERT_TRUE(densifyProfile({0, 250, 250, 250}, {0, 0, 0, 100}, 4, 100.0f, 1.0, line));
    ASSERT_EQ(allocateProfile(line), 0);
    const std::vector<DuplicateVertex> d = measureProfile(line);
    ASSERT_EQ(line.m(), 6);  // 0, 83.3, 166.7, then 250 0 as the start of two segments, 250 100
    EXPECT_FLOAT_EQ(line.chainage[1], 83.333336f);
    EXPECT_FLOAT_EQ(line.chainage[3], 250.0f);
    EXPECT_FLOAT_EQ(line.chainage[4], 250.0f);
    EXPECT_FLOAT_EQ(line.chainage[5], 350.0f);
    EXPECT_EQ(line.direction[0], 0.0f);
    EXPECT_EQ(line.normal[0], 90.0f);
    EXPECT_FLOAT_EQ(line.direction[3], 0.0f);   // the chord from 166.7 0 to 250 0
    EXPECT_FLOAT_EQ(line.direction[4], 90.0f);  // the chord from 250 0 to 250 100
    EXPECT_EQ(line.direction[5], 90.0f);
    ASSERT_EQ(d.size(), 1u);  // the repeated corner
    EXPECT_EQ(d[0].k, 5);
    EXPECT_EQ(d[0].chainageBefore, 250.0f);
    EXPECT_EQ(d[0].distance, 0.0f);
    const SearchWidths w = searchWidths(1000.0f, 5.0f);
    EXPECT_EQ(w.invert, 101);
    EXPECT_EQ(w.bank, 201);
}

TEST(LongProfile, InvertAndBanksWithTheirTies) {
    // Columns 1..9 of 1 m; a line due north along x = 5 (column 5): left is west.
    const grids::GridHeader h = header(3, 9, 0.0, 0.0, 1.0f);
    // Row values by column: two equal lows (columns 3 and 7), equal highs at 1 and 2 and at 8, 9.
    const float byColumn[] = {9, 9, 1, 5, 4, 5, 1, 9, 9};
    const grids::Grid g = gridOf(h, [&](int, int j) { return byColumn[j - 1]; });
    ProfileLine line;
    ASSERT_TRUE(densifyProfile({5, 5}, {1, 2}, 2, 10.0f, 1.0, line));
    ASSERT_EQ(allocateProfile(line), 0);
    measureProfile(line);
    searchProfile(line, h, g, SearchWidths{4, 4});
    EXPECT_EQ(verticesWithoutValue(line), 0);
    EXPECT_EQ(line.invert[0], 1.0f);
    EXPECT_EQ(line.invertX[0], 6.5);  // the one furthest right (east, column 7), its centre
    EXPECT_EQ(line.invertY[0], 0.5);
    EXPECT_EQ(line.leftBank[0], 9.0f);
    EXPECT_EQ(line.leftX[0], 2.0);  // nearest the line of columns 1, 2: the sample at x = 2
    EXPECT_EQ(line.rightBank[0], 9.0f);
    EXPECT_EQ(line.rightX[0], 9.0);  // furthest from the line
    EXPECT_EQ(line.found[0], 7);

    // A vertex whose left side holds only NODATA: the left bank is missing.
    const grids::Grid half = gridOf(h, [&](int, int j) { return j < 5 ? -9999.0f : byColumn[j - 1]; });
    searchProfile(line, h, half, SearchWidths{4, 4});
    EXPECT_EQ(line.leftBank[0], 4.0f);  // only the vertex's own cell counts on the left
    EXPECT_EQ(line.rightBank[0], 9.0f);
    EXPECT_EQ(verticesWithoutValue(line), 0);
    const grids::Grid none = gridOf(h, [](int, int) { return -9999.0f; });
    searchProfile(line, h, none, SearchWidths{4, 4});
    EXPECT_EQ(line.invert[1], kMissingInvert);
    EXPECT_EQ(line.leftBank[1], kMissingBank);
    EXPECT_EQ(line.found[1], 0);
    EXPECT_EQ(verticesWithoutValue(line), 2);  // no vertex found anything: the run says so
    // A line beyond the grid's east edge by more than the search reaches takes nothing either.
    ASSERT_TRUE(densifyProfile({20, 20}, {1, 2}, 2, 10.0f, 1.0, line));
    ASSERT_EQ(allocateProfile(line), 0);
    measureProfile(line);
    searchProfile(line, h, g, SearchWidths{4, 4});
    EXPECT_EQ(verticesWithoutValue(line), 2);
    // A line due east from the grid past its east edge: its last vertex takes nothing.
    ASSERT_TRUE(densifyProfile({5, 20}, {1, 1}, 2, 100.0f, 1.0, line));
    ASSERT_EQ(allocateProfile(line), 0);
    measureProfile(line);
    searchProfile(line, h, g, SearchWidths{4, 4});
    EXPECT_EQ(line.found[0], 7);
    EXPECT_EQ(line.found[1], 0);
    EXPECT_EQ(verticesWithoutValue(line), 1);
}

// The search as three walks of its own per vertex, each sample's cell from its own position,
// kept here as the reference the search must match bit for bit.
void referenceProfileSearch(ProfileLine& line, const grids::GridHeader& h, const grids::Grid& values,
                            SearchWidths w) {
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const Transect t(gridLinesOf(h), line.x[at], line.y[at], h.cellsize, line.normal[at]);
        auto walk = [&](int lo, int hi, auto take) {
            for (int s = lo; s <= hi; ++s) {
                double x = 0.0, y = 0.0;
                t.point(s, x, y);
                int row = 0, col = 0;
                float v = 0.0f;
                if (sampleCellOf(t, h, s, row, col) && cellValue(h, values, row, col, v))
                    take(v, row, col, x, y);
            }
        };
        std::uint8_t found = 0;
        float invert = kMissingInvert, left = kMissingBank, right = kMissingBank;
        walk(-w.invert, w.invert, [&](float v, int row, int col, double, double) {
            if (v < invert) {
                invert = v;
                cellCentre(h, row, col, line.invertX[at], line.invertY[at]);
                found |= ProfileLine::kFoundInvert;
            }
        });
        walk(0, w.bank, [&](float v, int, int, double x, double y) {
            if (v > left) {
                left = v, line.leftX[at] = x, line.leftY[at] = y;
                found |= ProfileLine::kFoundLeft;
            }
        });
        walk(-w.bank, 0, [&](float v, int, int, double x, double y) {
            if (v > right) {
                right = v, line.rightX[at] = x, line.rightY[at] = y;
                found |= ProfileLine::kFoundRight;
            }
        });
        line.invert[at] = invert, line.leftBank[at] = left, line.rightBank[at] = right;
        line.found[at] = found;
    }
}

// Random lines over random grids (few distinct values, so ties abound; NODATA patches, NaN,
// both zeros), with vertices beyond the edges, directions along the axes and at random, vertices
// at half cells (samples exactly between two cells), large coordinates and odd search widths:
// the one walk finds what the three walks find, value bits and positions.
TEST(LongProfile, OneWalkFindsWhatThreeWalksFind) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const float sizes[] = {1.0f, 0.5f, 2.5f, 10.0f, 0.1f, 30.0f};
    int vertices = 0, halfCellVertices = 0;
    for (int trial = 0; trial < 80; ++trial) {
        const float cs = sizes[trial % 6];
        const double xll = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 300000.0 + 0.37 * cs : -1234.5);
        const double yll = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 6000000.0 + 0.11 * cs : 987.25);
        grids::GridHeader h = header(15 + int(u(rng) * 60), 15 + int(u(rng) * 60), xll, yll, cs);
        if (trial % 4 == 0) h.NODATA_value = 0.0f;
        const double holes = u(rng) * 0.5;
        const grids::Grid g = gridOf(h, [&](int i, int j) {
            if (std::sin(i * 0.37 + trial) * std::cos(j * 0.29) > 1.0 - 2.0 * holes) return h.NODATA_value;
            const double pick = u(rng);
            if (pick < 0.01) return std::numeric_limits<float>::quiet_NaN();
            if (pick < 0.03) return -0.0f;
            return float(int(u(rng) * 5.0));
        });
        const double width = h.ncols * double(cs), height = h.nrows * double(cs);
        std::vector<double> x, y;
        const int corners = 2 + int(u(rng) * 4);
        // A position a hair off the middle of a cell: a few units in the last place either way.
        auto nearHalf = [&](double corner, int cells) {
            double v = corner + (std::floor(u(rng) * cells) + 0.5) * cs;
            const int steps = int(u(rng) * 7.0) - 3;
            for (int k = 0; k < std::abs(steps); ++k) v = std::nextafter(v, steps > 0 ? 1e300 : -1e300);
            return v;
        };
        for (int c = 0; c < corners; ++c) {
            x.push_back(xll + (u(rng) * 1.4 - 0.2) * width);
            y.push_back(yll + (u(rng) * 1.4 - 0.2) * height);
            // Lines along an axis whose corners lie at (or a hair off) half cells: every sample
            // across such a corner lies between two columns (or rows).
            if (trial % 5 == 1) {
                x.back() = nearHalf(xll, h.ncols);
                if (c > 0) y.back() = y[0];
            } else if (trial % 5 == 3) {
                y.back() = nearHalf(yll, h.nrows);
                if (c > 0) x.back() = x[0];
            }
        }
        ProfileLine line, reference;
        const float spacing = float((0.3 + u(rng) * 3.0) * cs);
        ASSERT_TRUE(densifyProfile(x, y, corners, spacing, cs, line));
        ASSERT_TRUE(densifyProfile(x, y, corners, spacing, cs, reference));
        ASSERT_EQ(allocateProfile(line), 0);
        ASSERT_EQ(allocateProfile(reference), 0);
        measureProfile(line);
        measureProfile(reference);
        const float distances[] = {float(u(rng) * 40.0 * cs), 1000.0f, -3.0f * cs, 0.0f};
        const SearchWidths w = searchWidths(distances[trial % 4], cs);
        searchProfile(line, h, g, w);
        referenceProfileSearch(reference, h, g, w);
        for (int k = 0; k < line.m(); ++k) {
            const std::size_t at = std::size_t(k);
            ASSERT_EQ(line.found[at], reference.found[at]) << trial << " vertex " << k;
            EXPECT_EQ(std::memcmp(&line.invert[at], &reference.invert[at], 4), 0) << trial << " vertex " << k;
            EXPECT_EQ(std::memcmp(&line.leftBank[at], &reference.leftBank[at], 4), 0)
                << trial << " vertex " << k;
            EXPECT_EQ(std::memcmp(&line.rightBank[at], &reference.rightBank[at], 4), 0)
                << trial << " vertex " << k;
            if (line.found[at] & ProfileLine::kFoundInvert) {
                EXPECT_EQ(line.invertX[at], reference.invertX[at]);
                EXPECT_EQ(line.invertY[at], reference.invertY[at]);
            }
            if (line.found[at] & ProfileLine::kFoundLeft) {
                EXPECT_EQ(line.leftX[at], reference.leftX[at]);
                EXPECT_EQ(line.leftY[at], reference.leftY[at]);
            }
            if (line.found[at] & ProfileLine::kFoundRight) {
                EXPECT_EQ(line.rightX[at], reference.rightX[at]);
                EXPECT_EQ(line.rightY[at], reference.rightY[at]);
            }
            ++vertices;
        }
        if (trial % 5 == 1 || trial % 5 == 3) halfCellVertices += line.m();
    }
    EXPECT_GT(vertices, 2000);
    EXPECT_GT(halfCellVertices, 100);
}

// ---- Breaklines ----

TEST(Breakline, RulesByWidthAndOptions) {
    const grids::GridHeader h = header(10, 10, 0.0, 0.0, 1.0f);
    const grids::Grid g = gridOf(h, [](int i, int j) { return static_cast<float>(i * 10 + j); });
    const geometry::GridLines lines = gridLinesOf(h);
    const std::vector<double> x{3.4, 3.6, 3.5, 5.0}, y{2.0, 2.0, 2.0, 2.0};
    // One cell: 3.4 in column 3, 3.6 in column 4, 3.5 in column 3.
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 1, 0.0f, "").elevation, 23.0f);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 2, 0.0f, "").elevation, 24.0f);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 3, 0.0f, "").elevation, 23.0f);
    // Four cells: rows 2, 3 and columns 3, 4 around (3.5, 2.0).
    BreaklineSample s = sampleBreaklineVertex(h, lines, g, x, y, 4, 3, 1.0f, "Max");
    EXPECT_EQ(s.rule, BreaklineRule::fourCells);
    EXPECT_EQ(s.elevation, 34.0f);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 3, 1.0f, "min").elevation, 23.0f);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 3, 1.0f, "").elevation, 28.5f);
    // Transect: width 1.5 cells gives m = 1, across a line due east: rows 1..3 of column 5.
    s = sampleBreaklineVertex(h, lines, g, x, y, 4, 4, 1.5f, "Perp Max");
    EXPECT_EQ(s.rule, BreaklineRule::transect);
    EXPECT_EQ(s.elevation, 35.0f);
    EXPECT_EQ(s.count, 3);
    EXPECT_TRUE(s.hasCellPoint);
    EXPECT_EQ(s.cellX, 4.5);
    EXPECT_EQ(s.cellY, 2.5);
    EXPECT_EQ(s.endY1, 1.0);
    EXPECT_EQ(s.endY2, 3.0);
    // Buffer: the cells whose centres lie within 2 of (5, 5).
    const std::vector<double> bx{5.0, 6.0}, by{5.0, 5.0};
    s = sampleBreaklineVertex(h, lines, g, bx, by, 2, 1, 4.0f, "min");
    EXPECT_EQ(s.rule, BreaklineRule::buffer);
    EXPECT_EQ(s.count, 12);
    EXPECT_EQ(s.elevation, 45.0f);
    EXPECT_EQ(s.cellX, 4.5);
    EXPECT_EQ(s.cellY, 3.5);
}

TEST(Breakline, OutsideAndNodata) {
    const grids::GridHeader h = header(10, 10, 0.0, 0.0, 1.0f);
    const grids::Grid g = gridOf(h, [](int i, int) { return i > 5 ? -9999.0f : 1.0f; });
    const geometry::GridLines lines = gridLinesOf(h);
    const std::vector<double> x{-3.0, 0.5, 9.8, 5.0}, y{5.0, 5.0, 5.0, 8.0};
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 1, 0.0f, "").outcome, BreaklineOutcome::outside);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 2, 1.0f, "").outcome, BreaklineOutcome::outside);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 3, 4.0f, "").outcome, BreaklineOutcome::outside);
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, x, y, 4, 4, 0.0f, "").outcome, BreaklineOutcome::noData);
    const std::vector<double> nx{4.0, 5.0}, ny{9.0, 9.0};  // a transect over NODATA and off the top
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, nx, ny, 2, 2, 4.0f, "Perp").outcome,
              BreaklineOutcome::noData);
    // A transect wholly beside the DEM counts nothing and warns of nothing.
    const std::vector<double> fx{-50.0, -40.0}, fy{5.0, 5.0};
    EXPECT_EQ(sampleBreaklineVertex(h, lines, g, fx, fy, 2, 1, 1e30f, "Perp").outcome,
              BreaklineOutcome::noData);
    // A duplicate inner vertex under the transect rule.
    const std::vector<double> dx{1.0, 2.0, 2.0, 3.0}, dy{1.0, 1.0, 1.0, 1.0};
    EXPECT_TRUE(sampleBreaklineVertex(h, lines, g, dx, dy, 4, 3, 2.0f, "Perp").duplicate);
    EXPECT_FALSE(sampleBreaklineVertex(h, lines, g, dx, dy, 4, 2, 2.0f, "Perp").duplicate);
}

}  // namespace
}  // namespace gm::gridops

namespace gm::gridops {
namespace {

// The quick decisions inside and outside the buffer agree with the polygon test everywhere.
TEST(Buffers, QuickDecisionsAgreeWithThePolygonTest) {
    static const int partEnds[1] = {1};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> centre(-1e6, 1e6), unit(-1.0, 1.0), width(0.01, 500.0);
    for (int b = 0; b < 200; ++b) {
        const double x = centre(rng), y = centre(rng);
        const float w = static_cast<float>(width(rng));
        const BufferPolygon p = bufferPolygon(geometry::GridLines{0.0, 0.0, 1.0}, x, y, w);
        for (int k = 0; k < 200; ++k) {
            // Points spread over the polygon's box and beyond, many close to its sides.
            const double px = x + unit(rng) * w * 0.6, py = y + unit(rng) * w * 0.6;
            ASSERT_EQ(insideBuffer(p, px, py),
                      geometry::INSIDE_POLYGON_8(px, py, p.u, p.v, 14, 0.0, partEnds, 1))
                << x << " " << y << " " << w << " " << px << " " << py;
        }
    }
}

}  // namespace
}  // namespace gm::gridops
