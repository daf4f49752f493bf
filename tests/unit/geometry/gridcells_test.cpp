#include "geometry/gridcells.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/gridlines.h"
#include "support/stop_capture.h"
#include "support/testutil.h"

namespace gm::geometry {
namespace {

// A region in the shared layout (double entries) with its part ends.
struct Region {
    std::vector<double> x, y;
    std::vector<int> ends;
    void addPart(const std::vector<std::array<double, 2>>& c) {
        for (const auto& p : c) push(p);
        push(c[0]);
        push(c[1]);
        ends.push_back(static_cast<int>(x.size()) - 1);
    }
    void push(const std::array<double, 2>& p) {
        x.push_back(p[0]);
        y.push_back(p[1]);
    }
    int n() const { return static_cast<int>(x.size()); }
    int parts() const { return static_cast<int>(ends.size()); }
    std::vector<float> fx() const { return {x.begin(), x.end()}; }
    std::vector<float> fy() const { return {y.begin(), y.end()}; }
};

// The four grid arrays of a fill and its outputs.
struct Fill {
    int nrows, ncols;
    std::vector<uint8_t> mask;
    std::vector<int8_t> crossings;
    std::vector<int32_t> ints;
    std::vector<float> reals;
    int r0 = -7, c0 = -7, r1 = -7, c1 = -7;
    int64_t count = -7;

    Fill(int rows, int cols)
        : nrows(rows),
          ncols(cols),
          mask(std::size_t(rows) * cols),
          crossings(mask.size()),
          ints(mask.size()),
          reals(mask.size()) {}
    uint8_t& at(int r, int c) { return mask[cellIndex(nrows, ncols, r, c)]; }
    int32_t& intAt(int r, int c) { return ints[cellIndex(nrows, ncols, r, c)]; }
    float& realAt(int r, int c) { return reals[cellIndex(nrows, ncols, r, c)]; }

    struct Options {
        double dx = 1, dy = 1;
        int rowMargin = 0, colMargin = 0;
        bool clear = true, set = false, useInt = false, useReal = false, add = false;
        float value = 0;
        std::vector<float> corners;
    };
    void run(const Region& g, const Options& o) {
        GRID_INSIDE_POLYGON(mask, crossings, ints, reals, nrows, ncols, float(o.dx), float(o.dy), o.rowMargin,
                            o.colMargin, o.clear, o.set, o.useInt, o.useReal, o.value, o.add, r0, c0, r1, c1,
                            count, g.fx(), g.fy(), o.corners, g.n(), g.ends, g.parts());
    }
    void run8(const Region& g, const Options& o) {
        GRID_INSIDE_POLYGON_8(mask, crossings, ints, reals, nrows, ncols, o.dx, o.dy, o.rowMargin,
                              o.colMargin, o.clear, o.set, o.useInt, o.useReal, o.value, o.add, r0, c0, r1,
                              c1, count, g.x, g.y, o.corners, g.n(), g.ends, g.parts());
    }
    // The marked cells as "r,c" in row then column order.
    std::string marked() {
        std::string s;
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                if (at(r, c) == 1) s += std::to_string(r) + "," + std::to_string(c) + " ";
        return s;
    }
};

std::string cellsOf(int r0, int r1, int c0, int c1) {
    std::string s;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) s += std::to_string(r) + "," + std::to_string(c) + " ";
    return s;
}

TEST(GridInsidePolygon, SquareWindowAndCells) {
    Region sq;
    sq.addPart({{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}});
    for (bool dbl : {false, true}) {
        Fill f(5, 5);
        dbl ? f.run8(sq, {}) : f.run(sq, {});
        EXPECT_EQ(f.r0, 1);
        EXPECT_EQ(f.r1, 4);
        EXPECT_EQ(f.c0, 1);
        EXPECT_EQ(f.c1, 4);
        EXPECT_EQ(f.count, 9);
        EXPECT_EQ(f.marked(), cellsOf(1, 3, 1, 3));
    }
}

TEST(GridInsidePolygon, SamplingPointsOnSides) {
    // Left side through the sampling points of column 1: outside; right side through those of
    // column 3: inside.
    Region g;
    g.addPart({{1, 0.5}, {3, 0.5}, {3, 3.5}, {1, 3.5}});
    Fill f(5, 5);
    f.run(g, {});
    EXPECT_EQ(f.marked(), cellsOf(1, 3, 2, 3));
    EXPECT_EQ(f.count, 6);
}

TEST(GridInsidePolygon, WindowsAndMargins) {
    Region sq;
    sq.addPart({{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}});
    // Margins: the last two columns kept clear; sides left of the window still count.
    Fill m(5, 5);
    Fill::Options o;
    o.colMargin = 3;
    m.run(sq, o);
    EXPECT_EQ(m.c0, 3);
    EXPECT_EQ(m.c1, 2);
    EXPECT_EQ(m.count, 0);
    o.colMargin = 2;
    o.rowMargin = 1;
    m.run(sq, o);
    EXPECT_EQ(m.c0, 2);
    EXPECT_EQ(m.c1, 3);
    EXPECT_EQ(m.r1, 4);
    EXPECT_EQ(m.marked(), cellsOf(1, 3, 2, 3));

    // Wholly outside the grid: empty window, nothing touched.
    Region away;
    away.addPart({{10, 10}, {12, 10}, {12, 12}});
    Fill f(5, 5);
    std::fill(f.mask.begin(), f.mask.end(), 1);
    std::fill(f.crossings.begin(), f.crossings.end(), 3);
    f.run(away, {});
    EXPECT_EQ(f.count, 0);
    EXPECT_LT(f.r1, f.r0);
    EXPECT_EQ(std::count(f.mask.begin(), f.mask.end(), 1), 25);
    EXPECT_EQ(std::count(f.crossings.begin(), f.crossings.end(), 3), 25);

    // Partly left of and below the grid: the crossings there count at the first column.
    Region big;
    big.addPart({{-20, -20}, {2.5, -20}, {2.5, 2.5}, {-20, 2.5}});
    Fill b(5, 5);
    b.run(big, {});
    EXPECT_EQ(b.marked(), cellsOf(1, 2, 1, 2));
}

TEST(GridInsidePolygon, MasksAndValues) {
    Region sq;
    sq.addPart({{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}});
    Region other;
    other.addPart({{2.5, 2.5}, {4.5, 2.5}, {4.5, 4.5}, {2.5, 4.5}});
    Fill f(5, 5);
    Fill::Options o;
    o.set = true;
    o.useInt = true;
    o.add = true;
    o.value = 1.4f;
    f.run(sq, o);
    f.run(sq, o);
    EXPECT_EQ(f.intAt(1, 1), 2);  // rounded first, added twice
    EXPECT_EQ(f.realAt(1, 1), 0.0f);
    o.useInt = false;
    o.useReal = true;
    f.run(sq, o);
    f.run(sq, o);
    EXPECT_EQ(f.realAt(2, 2), 1.4f + 1.4f);
    o.add = false;
    o.value = -2.5f;
    o.useInt = true;
    f.run(sq, o);
    EXPECT_EQ(f.intAt(2, 1), -3);  // halves away from zero
    // Without the clear flag the marks of earlier calls outside the new window stay.
    o.clear = false;
    f.run(other, o);
    EXPECT_EQ(f.marked(), cellsOf(1, 2, 1, 2) + cellsOf(3, 4, 3, 4));
    o.clear = true;
    f.run(other, o);
    EXPECT_EQ(f.marked(), cellsOf(1, 2, 1, 2) + cellsOf(3, 4, 3, 4));  // window of `other` only
    // Neither flag and not a triangle: cells marked, nothing written.
    Fill g(5, 5);
    o = {};
    o.set = true;
    o.value = 9;
    g.run(sq, o);
    EXPECT_EQ(g.count, 4);
    EXPECT_EQ(std::count(g.reals.begin(), g.reals.end(), 0.0f), 25);
    EXPECT_EQ(std::count(g.ints.begin(), g.ints.end(), 0), 25);
}

TEST(GridInsidePolygon, TriangleValues) {
    Region t;
    t.addPart({{0.2, 0.3}, {6.1, 0.4}, {0.5, 5.9}});
    ASSERT_EQ(t.n(), 5);
    Fill f(7, 7), d(7, 7);
    Fill::Options o;
    o.set = true;
    o.corners = {1.0f, 7.0f, 13.0f};
    f.run(t, o);
    d.run8(t, o);
    ASSERT_GT(f.count, 10);
    EXPECT_EQ(f.marked(), d.marked());
    const std::vector<float> tx = t.fx(), ty = t.fy();
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) {
            if (f.at(r, c) == 0) continue;
            float v = 0, w = 0;
            INTERPOLATE_TRIANGLE_NO_CHECKS(float(c), float(r), std::span<const float, 3>(tx.data(), 3),
                                           std::span<const float, 3>(ty.data(), 3),
                                           std::span<const float, 3>(o.corners.data(), 3), v);
            INTERPOLATE_TRIANGLE_NO_CHECKS_8(c, r, std::span<const double, 3>(t.x.data(), 3),
                                             std::span<const double, 3>(t.y.data(), 3),
                                             std::span<const float, 3>(o.corners.data(), 3), w);
            EXPECT_EQ(f.realAt(r, c), v);
            EXPECT_EQ(d.realAt(r, c), w);
        }
}

TEST(GridInsidePolygon, HolesPartsAndRingForms) {
    Region g;
    g.addPart({{0.5, 0.5}, {5.5, 0.5}, {5.5, 5.5}, {0.5, 5.5}});
    g.addPart({{1.5, 1.5}, {3.5, 1.5}, {3.5, 3.5}, {1.5, 3.5}});
    g.addPart({{6.5, 6.5}, {7.5, 6.5}, {7.5, 7.5}, {6.5, 7.5}});
    Fill f(8, 8);
    f.run8(g, {});
    EXPECT_EQ(f.count, 25 - 4 + 1);
    EXPECT_EQ(f.at(2, 2), 0);
    EXPECT_EQ(f.at(1, 1), 1);
    EXPECT_EQ(f.at(7, 7), 1);
    // A ring closed by its first corner alone, and one not closed, fill the same cells.
    Region closed, open;
    closed.x = {0.5, 3.5, 3.5, 0.5, 0.5};
    closed.y = {0.5, 0.5, 3.5, 3.5, 0.5};
    closed.ends = {1};
    open.x = {0.5, 3.5, 3.5, 0.5};
    open.y = {0.5, 0.5, 3.5, 3.5};
    open.ends = {1};
    for (const Region* r : {&closed, &open}) {
        Fill h(5, 5);
        h.run(*r, {});
        EXPECT_EQ(h.marked(), cellsOf(1, 3, 1, 3));
    }
}

// The rule the fill implements, cell by cell: the sampling point (c dx, r dy) is inside when an
// odd number of sides cross the height r dy (above their lower end, not above their upper end)
// left of c dx.
bool referenceInside(const Region& g, double sx, double sy) {
    int crossings = 0;
    int start = 0;
    for (int e : g.ends) {
        const int last = e;  // a part end is also the 0-based index of the part's last entry
        for (int i = start + 1; i < last; ++i) {
            const double xa = g.x[i], ya = g.y[i], xb = g.x[i + 1], yb = g.y[i + 1];
            if (!(sy > std::min(ya, yb) && sy <= std::max(ya, yb))) continue;
            double xs = xa;
            if (xa != xb) {
                const double m = (yb - ya) / (xb - xa);
                xs = ((m * xa - ya) + sy) / m;
            }
            if (xs < sx) ++crossings;
        }
        start = last + 1;
    }
    return crossings % 2 == 1;
}

TEST(GridInsidePolygon, AgreesWithTheCellRuleOnRandomRegions) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        Region g;
        const int parts = 1 + trial % 3;
        for (int p = 0; p < parts; ++p) {
            const double cx = -5 + 40 * u(rng), cy = -5 + 30 * u(rng), rmax = 3 + 15 * u(rng);
            const int m = 3 + int(20 * u(rng));
            std::vector<std::array<double, 2>> ring;
            for (int k = 0; k < m; ++k) {
                const double a = 2 * M_PI * (k + 0.8 * u(rng)) / m, rad = rmax * (0.2 + 0.8 * u(rng));
                ring.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
            }
            g.addPart(ring);
        }
        const double dx = 0.6 + u(rng), dy = 0.6 + u(rng);
        Fill f(25, 31);
        Fill::Options o;
        o.dx = dx;
        o.dy = dy;
        o.rowMargin = trial % 2;
        o.colMargin = trial % 3 == 0 ? 2 : 0;
        f.run8(g, o);
        int64_t expected = 0;
        for (int r = 1; r <= f.nrows; ++r)
            for (int c = 1; c <= f.ncols; ++c) {
                const bool inWindow = r >= f.r0 && r <= f.r1 && c >= f.c0 && c <= f.c1;
                const bool in = inWindow && referenceInside(g, c * dx, r * dy);
                expected += in;
                ASSERT_EQ(f.at(r, c), in ? 1 : 0) << "trial " << trial << " cell " << r << "," << c;
            }
        EXPECT_EQ(f.count, expected);
    }
}

// ---- Point lists ----

TEST(PointLists, InsideFlagsAndValues) {
    Region g;
    g.addPart({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    g.addPart({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    const std::vector<double> px = {1, 3, 5, 7, -1, 3, 0.5}, py = {1, 3, 5, 1, 1, 6.5, 3};
    const std::vector<int> expected = {1, 0, 1, 0, 0, 0, 1};
    std::vector<int> flags(px.size(), 9), flags4(px.size(), 9);
    int count = -1, count4 = -1;
    const int npts = int(px.size());
    GRID_INSIDE_POLYGON_5(flags, px, py, npts, count, g.x, g.y, g.n(), g.ends, g.parts());
    const std::vector<float> fpx(px.begin(), px.end()), fpy(py.begin(), py.end());
    GRID_INSIDE_POLYGON_4(flags4, fpx, fpy, npts, count4, g.fx(), g.fy(), g.n(), g.ends, g.parts());
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(flags4, expected);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(count4, 3);

    std::vector<int32_t> ints(px.size(), 1);
    std::vector<float> reals(px.size(), 1);
    const std::array<double, 3> tx = {0, 6, 0}, ty = {0, 0, 6};
    const std::array<float, 3> tz = {0, 6, 12};  // z = x + 2y
    SET_POINT_VALUES(flags, px, py, ints, reals, npts, true, false, 2.5f, true, tx, ty, tz, 5);
    EXPECT_EQ(ints, (std::vector<int32_t>{4, 1, 4, 1, 1, 1, 4}));
    SET_POINT_VALUES(flags, px, py, ints, reals, npts, false, true, 0.25f, false, tx, ty, tz, 5);
    EXPECT_EQ(reals, (std::vector<float>{0.25f, 1, 0.25f, 1, 1, 1, 0.25f}));
    SET_POINT_VALUES(flags, px, py, ints, reals, npts, false, false, 0, false, tx, ty, tz, 5);
    EXPECT_NEAR(reals[0], 3.0f, 1e-5);
    EXPECT_NEAR(reals[6], 6.5f, 1e-5);
    EXPECT_EQ(reals[1], 1.0f);
}

// ---- Cells along segments ----

struct Line {
    int r0 = -1, r1 = -1, c0 = -1, c1 = -1, count = -1;
    std::vector<int> rows, cols;
    explicit Line(int capacity = 100) : rows(std::size_t(capacity), -1), cols(rows.size(), -1) {}
    std::string cells() const {
        std::string s;
        for (int i = 0; i < count; ++i) s += std::to_string(rows[i]) + "," + std::to_string(cols[i]) + " ";
        return s;
    }
};

Line gridline5(float x1, float y1, float x2, float y2, bool single = false, int rowOffset = 0,
               int colOffset = 0, int capacity = 100, float dx = 1, float dy = 1) {
    Line l(capacity);
    GRIDLINE_5(x1, y1, x2, y2, single, dx, dy, l.r0, l.r1, l.c0, l.c1, l.count, l.rows, l.cols, capacity,
               rowOffset, colOffset);
    return l;
}

TEST(GridLines, CellsAlongSegments) {
    Line a = gridline5(0.2f, 0.2f, 2.8f, 0.6f);
    EXPECT_EQ(a.cells(), "1,1 1,2 1,3 ");
    EXPECT_EQ(a.r0, 1);
    EXPECT_EQ(a.r1, 1);
    EXPECT_EQ(a.c0, 1);
    EXPECT_EQ(a.c1, 3);
    Line off = gridline5(0.2f, 0.2f, 2.8f, 0.6f, false, 10, 20);
    EXPECT_EQ(off.cells(), "11,21 11,22 11,23 ");
    EXPECT_EQ(off.r0, 11);
    EXPECT_EQ(off.c1, 23);
    // Starting right of its first column line, crossing row line 0.5 only at x = 1.6.
    EXPECT_EQ(gridline5(0.7f, 0.2f, 2.8f, 0.9f).cells(), "1,2 1,3 ");
    // Steep, and walking down and to the left.
    EXPECT_EQ(gridline5(0.2f, 0.2f, 0.6f, 2.8f).cells(), "1,1 2,1 3,1 ");
    EXPECT_EQ(gridline5(2.8f, 0.6f, 0.2f, 0.2f).cells(), "1,3 1,2 1,1 ");
    EXPECT_EQ(gridline5(0.4f, 2.9f, 0.3f, 0.2f).cells(), "3,1 2,1 1,1 ");
    // The first cell left across its row line within the cell, right of its column line.
    EXPECT_EQ(gridline5(0.6f, 0.3f, 2.6f, 2.2f).cells(), "1,1 2,2 3,3 ");

    // Ends within 0.0001: nothing listed, the window from the end cells without offsets.
    Line same = gridline5(1.5f, 2.5f, 1.50005f, 2.5f, false, 10, 20);
    EXPECT_EQ(same.count, 0);
    EXPECT_EQ(same.r0, 3);
    EXPECT_EQ(same.c1, 2);
    EXPECT_EQ(same.rows[0], 3);
    Line single = gridline5(1.5f, 2.5f, 7.5f, 9.5f, true, 10, 20);
    EXPECT_EQ(single.cells(), "3,2 ");
    EXPECT_EQ(single.r1, 10);
    EXPECT_EQ(single.c1, 8);
}

TEST(GridLines, EarlierForms) {
    Line b;
    GRIDLINE_B(0.7f, 0.2f, 2.8f, 0.9f, false, 1, 1, b.r0, b.r1, b.c0, b.c1, b.count, b.rows, b.cols, 100, 0,
               0);
    // The whole row line of the first end cell is crossed at x = 1.6, in cell (1, 2).
    EXPECT_EQ(b.cells(), "1,2 1,2 1,3 ");
    Line a;
    GRIDLINE_A(0.2f, 0.2f, 2.8f, 0.6f, 1, 1, a.r0, a.r1, a.c0, a.c1, a.count, a.rows, a.cols, 100);
    EXPECT_EQ(a.cells(), "1,1 1,2 1,3 ");
    GRIDLINE_A(0.3f, 0.2f, 0.9f, 3.7f, 1, 1, a.r0, a.r1, a.c0, a.c1, a.count, a.rows, a.cols, 100);
    EXPECT_EQ(a.cells(), "1,1 2,1 3,1 4,1 ");
    GRIDLINE_A(0.3f, 0.3f, 0.3f, 0.30001f, 1, 1, a.r0, a.r1, a.c0, a.c1, a.count, a.rows, a.cols, 100);
    EXPECT_EQ(a.cells(), "1,1 ");
    // Inside one cell, meeting no line.
    GRIDLINE_A(0.6f, 0.6f, 0.9f, 0.8f, 1, 1, a.r0, a.r1, a.c0, a.c1, a.count, a.rows, a.cols, 100);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.r0, 0);
}

// GRIDLINE_5 as the walk over every line from the first cell's to the last cell's, with no
// shortcut, for comparison.
std::string plainGridline5(float x1, float y1, float x2, float y2, float dx, float dy) {
    auto row = [&](float y) { return int(std::trunc(y / dy)) + 1; };
    auto col = [&](float x) { return int(std::trunc(x / dx)) + 1; };
    const int r1 = row(y1), c1 = col(x1), r2 = row(y2), c2 = col(x2);
    const float bx0 = std::min(x1, x2) - dx, bx1 = std::max(x1, x2) + dx;
    const float by0 = std::min(y1, y2) - dy, by1 = std::max(y1, y2) + dy;
    const int lines = std::max(std::abs(r2 - r1), std::abs(c2 - c1)) + 1;
    const bool steep = std::fabs(x2 - x1) < std::fabs(y2 - y1);
    std::string s;
    for (int k = 1; k <= lines; ++k) {
        float xi = 0, yi = 0;
        if (!steep) {
            const float xl = dx * (float((k - 1) * (c2 < c1 ? -1 : 1) + c1) - 0.5f);
            if (INTERSECT_LINE_V2(x1, y1, x2, y2, xl, by0, xl, by1) == 3 &&
                INTERSECTION_POINT(x1, y1, x2, y2, xl, by0, xl, by1, xi, yi)) {
                s += std::to_string(row(yi)) + "," + std::to_string(col(xi)) + " ";
            } else if (k == 1 || k == lines) {
                const float yl = dy * (float(k == 1 ? r1 : r2) - 0.5f);
                if (INTERSECT_LINE_V2(x1, y1, x2, y2, xl - dx / 2, yl, xl + dx / 2, yl) == 3)
                    s += std::to_string(row(yl)) + "," + std::to_string(col(xl)) + " ";
            }
        } else {
            const float yl = dy * (float((k - 1) * (r2 < r1 ? -1 : 1) + r1) - 0.5f);
            if (INTERSECT_LINE_V2(x1, y1, x2, y2, bx0, yl, bx1, yl) == 3 &&
                INTERSECTION_POINT(x1, y1, x2, y2, bx0, yl, bx1, yl, xi, yi)) {
                s += std::to_string(row(yi)) + "," + std::to_string(col(xi)) + " ";
            } else if (k == 1 || k == lines) {
                const float xl = dx * (float(k == 1 ? c1 : c2) - 0.5f);
                if (INTERSECT_LINE_V2(x1, y1, x2, y2, xl, yl - dy / 2, xl, yl + dy / 2) == 3)
                    s += std::to_string(row(yl)) + "," + std::to_string(col(xl)) + " ";
            }
        }
    }
    return s;
}

TEST(GridLines, SameCellsAsTheFullWalk) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u(-3.0f, 30.0f);
    const std::array<std::array<float, 2>, 4> sizes = {{{1, 1}, {2.5f, 0.3f}, {0.2f, 3}, {1, 0.05f}}};
    for (int trial = 0; trial < 4000; ++trial) {
        const auto& sz = sizes[trial % sizes.size()];
        const float x1 = u(rng), y1 = u(rng), x2 = u(rng), y2 = u(rng);
        Line l = gridline5(x1, y1, x2, y2, false, 0, 0, 2000, sz[0], sz[1]);
        ASSERT_EQ(l.cells(), plainGridline5(x1, y1, x2, y2, sz[0], sz[1]))
            << x1 << "," << y1 << " " << x2 << "," << y2 << " cell " << sz[0] << "x" << sz[1];
    }
}

TEST(CellSteps, StepsAndSizes) {
    int i1 = 0, j1 = 5, i2 = 3, j2 = 1, steps = -1;
    float si = -9, sj = -9;
    CELLSTEP(i1, j1, i2, j2, steps, si, sj);
    EXPECT_EQ(i1, 3);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(si, 0.0f);
    EXPECT_EQ(sj, -1.0f);
    i1 = 2, j1 = 2, i2 = 2, j2 = 2;
    CELLSTEP(i1, j1, i2, j2, steps, si, sj);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(si, 0.0f);
    i1 = 1, j1 = 1, i2 = 5, j2 = 3;
    CELLSTEP(i1, j1, i2, j2, steps, si, sj);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(si, 1.0f);
    EXPECT_EQ(sj, 0.5f);
    float a = -1, b = -1;
    CELLSTEPSIZE(1, 1, 4, 3, steps, a, b, 6.0f, 9.0f);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(a, 3.0f);
    EXPECT_EQ(b, 2.0f);
    CELLSTEPSIZE(4, 4, 4, 4, steps, a, b, 6.0f, 9.0f);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(a, 0.0f);
}

// ---- Failures ----

using GridCellStops = grids::StopCapture;

TEST_F(GridCellStops, PartCountCapacityAndSizes) {
    Region two;
    two.addPart({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}});
    two.addPart({{2.5, 2.5}, {3.5, 2.5}, {3.5, 3.5}});
    two.ends = {two.ends[0]};  // one part declared
    Fill f(5, 5);
    std::string out = stops([&] { f.run(two, {}); });
    EXPECT_NE(out.find("\nInvalid number of polygons in region sent to grid_inside_polygon "
                       "routine [1] - contact "),
              std::string::npos)
        << out;
    std::vector<int> flags(1);
    int count = 0;
    const std::vector<double> px = {3}, py = {3};
    out = stops([&] { GRID_INSIDE_POLYGON_5(flags, px, py, 1, count, two.x, two.y, two.n(), two.ends, 1); });
    EXPECT_NE(out.find("grid_inside_polygon routine [5] - contact "), std::string::npos);

    out = stops([&] { gridline5(0.2f, 0.2f, 3.8f, 0.6f, false, 0, 0, 2); });
    EXPECT_NE(out.find("SORRY - Exceeded limit of        2 HX cells per HX polyline segment.  "
                       "Contact "),
              std::string::npos)
        << out;

    Fill::Options o;
    o.dx = 0;
    out = stops([&] { f.run8(two, o); });
    EXPECT_NE(out.find("ERROR - Cell size 0. given to GRID_INSIDE_POLYGON_8"), std::string::npos);
    Region sq;
    sq.addPart({{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}});
    o = {};
    o.set = true;
    o.useInt = true;
    o.value = 3e9f;
    out = stops([&] { f.run(sq, o); });
    EXPECT_NE(out.find("outside the range of integer grid values"), std::string::npos);
}

// ---- GDAL as an independent rasteriser ----

TEST(GridInsidePolygon, AgreesWithGdalRasterize) {
    if (!gmtest::haveTool("gdal_rasterize")) GTEST_SKIP() << "gdal_rasterize not installed";
    // A 60 x 50 grid of 2 m cells at (1000, 2000); a jagged ring with a hole, an island and a
    // ring running off the grid's west edge.
    const int ncols = 60, nrows = 50;
    const double x0 = 1000, y0 = 2000, d = 2;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto ring = [&](double cx, double cy, double rmin, double rmax, int m) {
        std::vector<std::array<double, 2>> r;
        for (int k = 0; k < m; ++k) {
            const double a = 2 * M_PI * (k + 0.5 * u(rng)) / m;
            const double rad = rmin + (rmax - rmin) * u(rng);
            r.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
        }
        return r;
    };
    const std::vector<std::vector<std::array<double, 2>>> rings = {
        ring(1055.3, 2051.7, 18, 45, 41), ring(1057.1, 2049.2, 4, 9, 9), ring(1101.7, 2087.3, 3, 8, 7),
        ring(996.1, 2020.4, 6, 14, 12)};
    // GeoJSON: the big ring with its hole, the island, the ring off the edge.
    auto coords = [](const std::vector<std::array<double, 2>>& r) {
        std::string s = "[";
        for (std::size_t i = 0; i <= r.size(); ++i) {
            const auto& p = r[i % r.size()];
            char buf[80];
            std::snprintf(buf, sizeof buf, "%s[%.17g,%.17g]", i ? "," : "", p[0], p[1]);
            s += buf;
        }
        return s + "]";
    };
    const std::string json =
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
        "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[[" +
        coords(rings[0]) + "," + coords(rings[1]) + "],[" + coords(rings[2]) + "],[" + coords(rings[3]) +
        "]]}}]}";
    gmtest::TempDir dir;
    gmtest::writeFile(dir.file("region.geojson"), json);
    char extent[4][32];
    std::snprintf(extent[0], 32, "%.17g", x0);
    std::snprintf(extent[1], 32, "%.17g", y0);
    std::snprintf(extent[2], 32, "%.17g", x0 + ncols * d);
    std::snprintf(extent[3], 32, "%.17g", y0 + nrows * d);
    const gmtest::RunResult r = gmtest::runProgram("/usr/bin/env",
                                                   {"gdal_rasterize",
                                                    "-q",
                                                    "-burn",
                                                    "1",
                                                    "-init",
                                                    "0",
                                                    "-ot",
                                                    "Byte",
                                                    "-of",
                                                    "ENVI",
                                                    "-te",
                                                    extent[0],
                                                    extent[1],
                                                    extent[2],
                                                    extent[3],
                                                    "-tr",
                                                    "2",
                                                    "2",
                                                    dir.file("region.geojson"),
                                                    dir.file("gdal.bin")},
                                                   dir.str(), 60.0);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string gdal = gmtest::readFile(dir.file("gdal.bin"));
    ASSERT_EQ(gdal.size(), std::size_t(ncols * nrows));

    // Our fill in the local frame shifted by half a cell: sampling point (c d, r d) is the
    // centre of cell (r, c). GDAL writes the northernmost row first, as the grid arrays hold.
    Region g;
    for (const auto& rg : rings) {
        std::vector<std::array<double, 2>> local;
        for (const auto& p : rg) local.push_back({p[0] - x0 + 0.5 * d, p[1] - y0 + 0.5 * d});
        g.addPart(local);
    }
    Fill f(nrows, ncols);
    Fill::Options o;
    o.dx = o.dy = d;
    f.run8(g, o);
    int64_t gdalCount = 0;
    for (std::size_t i = 0; i < gdal.size(); ++i) {
        gdalCount += gdal[i] == 1;
        ASSERT_EQ(int(f.mask[i]), int(gdal[i]))
            << "cell " << nrows - int(i) / ncols << "," << int(i) % ncols + 1;
    }
    EXPECT_EQ(f.count, gdalCount);
    EXPECT_GT(gdalCount, 500);
}

}  // namespace
}  // namespace gm::geometry

namespace gm::geometry {
namespace {

// The cells of a run list, one by one.
std::vector<int64_t> expand(const std::vector<CellRun>& runs) {
    std::vector<int64_t> cells;
    for (const CellRun& run : runs) {
        for (int64_t k = 0; k < run.count; ++k) cells.push_back(run.first + k);
    }
    return cells;
}

// cellsInsideRegion8 against INSIDE_POLYGON_8 at every test point of the window: random rings
// at arbitrary positions, and rings on the cell corners (test points on sides and vertices),
// with the reference west of the grid and of the ring.
TEST(CellsInsideRegion8, SameAnswerAsThePointTestAtEveryTestPoint) {
    std::mt19937 rng(7);
    const int nrows = 30, ncols = 40;
    const double x0 = 1000.25, y0 = 5000.5;
    for (float cs : {1.0f, 2.5f, 0.1f}) {
        for (int trial = 0; trial < 400; ++trial) {
            const bool onCorners = trial % 2 == 0;
            std::uniform_int_distribution<int> corners(3, 9);
            std::uniform_real_distribution<double> u(-3.0, double(ncols) + 3.0);
            const int m = corners(rng);
            Region reg;
            std::vector<std::array<double, 2>> ring;
            for (int k = 0; k < m; ++k) {
                double cx = u(rng), cy = u(rng) * nrows / ncols;
                if (onCorners) {
                    cx = std::round(cx);
                    cy = std::round(cy);
                }
                ring.push_back({x0 + cx * cs, y0 + cy * cs});
            }
            reg.addPart(ring);
            double xMin = reg.x[0];
            for (double v : reg.x) xMin = std::min(xMin, v);
            const double xRef = std::min(x0, xMin);
            std::vector<CellRun> runs;
            cellsInsideRegion8(x0, y0, cs, nrows, ncols, 1, nrows, 1, ncols, reg.x, reg.y, reg.n(), reg.ends,
                               1, xRef, runs);
            const std::vector<int64_t> cells = expand(runs);
            std::vector<int64_t> expected;
            for (int r = 1; r <= nrows; ++r) {
                for (int c = 1; c <= ncols; ++c) {
                    const double tx = x0 + double(float(c) * cs), ty = y0 + double(float(r) * cs);
                    if (INSIDE_POLYGON_8(tx, ty, reg.x, reg.y, reg.n(), xRef, reg.ends, 1)) {
                        expected.push_back(cellIndex(nrows, ncols, r, c));
                    }
                }
            }
            ASSERT_EQ(cells, expected) << "cell size " << cs << ", trial " << trial;
        }
    }
}

// A square on the corners: the west and south sides hold their test points as the point test
// decides (west side in, south side out), and a window part of the grid lists only its cells.
TEST(CellsInsideRegion8, SquareOnCornersAndWindow) {
    Region reg;
    reg.addPart({{2, 2}, {5, 2}, {5, 5}, {2, 5}});
    std::vector<CellRun> runs;
    cellsInsideRegion8(0.0, 0.0, 1.0f, 6, 6, 1, 6, 1, 6, reg.x, reg.y, reg.n(), reg.ends, 1, 0.0, runs);
    EXPECT_EQ(runs.size(), 2u);  // one run a row
    std::vector<int64_t> expected;
    for (int r = 3; r <= 4; ++r) {
        for (int c = 2; c <= 4; ++c) expected.push_back(cellIndex(6, 6, r, c));
    }
    EXPECT_EQ(expand(runs), expected);
    runs.clear();
    cellsInsideRegion8(0.0, 0.0, 1.0f, 6, 6, 4, 6, 3, 6, reg.x, reg.y, reg.n(), reg.ends, 1, 0.0, runs);
    EXPECT_EQ(expand(runs), (std::vector<int64_t>{cellIndex(6, 6, 4, 3), cellIndex(6, 6, 4, 4)}));
}

// ---- Which region holds a point --------------------------------------------------------------

// The sign of (bx - ax)(py - ay) - (by - ay)(px - ax) in integers, from coordinates that are
// whole multiples of 2^e after the shift (x0, y0) (every product fits 128 bits).
int exactSign(const std::array<double, 6>& p, double x0, double y0, int e) {
    __int128 q[6];
    for (int i = 0; i < 6; ++i) q[i] = static_cast<__int128>(std::ldexp(p[i] - (i % 2 == 0 ? x0 : y0), -e));
    const __int128 d = (q[2] - q[0]) * (q[5] - q[1]) - (q[3] - q[1]) * (q[4] - q[0]);
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Points a few units in the last place off the line through two far points, near the origin
// and at map-sized coordinates, in each role: the rounded formula gives the wrong sign or a
// false zero in many of them; the exact sign never does.
TEST(OrientationSign, ExactWhereTheRoundedFormulaFails) {
    struct Base {
        double x0, y0;
        int ex, ey;  // the last place of the coordinates near the base, in x and y
    };
    int roundedWrong = 0, cases = 0;
    for (const Base& b : {Base{0.5, 0.5, -53, -53}, Base{271000.5, 5862000.5, -34, -30},
                          Base{271000.5, 271000.5, -34, -34}}) {
        const double ulpX = std::ldexp(1.0, b.ex), ulpY = std::ldexp(1.0, b.ey);
        const int e = std::min(b.ex, b.ey);
        for (int i = 0; i < 48; ++i) {
            for (int j = 0; j < 48; ++j) {
                const double ax = b.x0 + i * ulpX, ay = b.y0 + j * ulpY;
                const double bx = b.x0 + 12.0, by = b.y0 + 12.0, cx = b.x0 + 24.0, cy = b.y0 + 24.0;
                const std::array<std::array<double, 6>, 3> roles = {
                    {{bx, by, cx, cy, ax, ay}, {ax, ay, cx, cy, bx, by}, {ax, ay, bx, by, cx, cy}}};
                for (const auto& p : roles) {
                    const int expected = exactSign(p, b.x0, b.y0, e);
                    ASSERT_EQ(orientationSign(p[0], p[1], p[2], p[3], p[4], p[5]), expected) << i << " " << j;
                    ASSERT_EQ(orientationSign(p[2], p[3], p[0], p[1], p[4], p[5]), -expected)
                        << i << " " << j;
                    const double rounded = (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
                    roundedWrong += (rounded > 0 ? 1 : (rounded < 0 ? -1 : 0)) != expected ? 1 : 0;
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(roundedWrong, cases / 20);  // the cases reach where rounding decides wrongly
    EXPECT_EQ(orientationSign(0.0, 0.0, 0.0, 1.0, -1.0, 0.5), 1);
    EXPECT_EQ(orientationSign(0.0, 0.0, 0.0, 1.0, std::nan(""), 0.5), 0);
}

// A region held as grid units in the shared layout.
Region unitRegion(std::initializer_list<std::vector<std::array<double, 2>>> parts) {
    Region reg;
    for (const auto& part : parts) reg.addPart(part);
    return reg;
}

// Points on sides (along grid lines and slanting) and on corners, of one part, of a hole and of
// the regions of a partition: each belongs to the region that holds it moved a step west, then
// south, so of the regions that share a side or corner exactly one holds it.
TEST(RegionHoldsPoint, SidesCornersHolesAndPartitions) {
    const Region square = unitRegion({{{2, 2}, {5, 2}, {5, 5}, {2, 5}}});
    struct Case {
        double u, v;
        bool in;
    };
    for (const Case& k : std::vector<Case>{{5, 3.5, true},   // east side
                                           {2, 3.5, false},  // west side
                                           {3.5, 5, true},   // north side
                                           {3.5, 2, false},  // south side
                                           {5, 5, true},     // north-east corner
                                           {2, 5, false},
                                           {5, 2, false},
                                           {2, 2, false},
                                           {3, 3, true},
                                           {6, 3, false}}) {
        EXPECT_EQ(regionHoldsPoint(k.u, k.v, square.x, square.y, square.n(), square.ends, square.parts()),
                  k.in)
            << k.u << " " << k.v;
    }
    // A hole: its east side belongs to the hole, its west side to the ring.
    const Region holed = unitRegion({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}});
    EXPECT_FALSE(regionHoldsPoint(6, 4, holed.x, holed.y, holed.n(), holed.ends, holed.parts()));
    EXPECT_TRUE(regionHoldsPoint(3, 4, holed.x, holed.y, holed.n(), holed.ends, holed.parts()));
    EXPECT_FALSE(regionHoldsPoint(4, 4, holed.x, holed.y, holed.n(), holed.ends, holed.parts()));
    EXPECT_TRUE(regionHoldsPoint(4, 6.5, holed.x, holed.y, holed.n(), holed.ends, holed.parts()));
    // Partitions of a box by slanting sides through corners, a fan about a shared vertex, and
    // a side whose rounded slope misplaces the point: exactly one region holds each point.
    const double a = 1.0 / 3.0;
    const std::vector<std::vector<Region>> partitions = {
        {unitRegion({{{0, 0}, {4, 0}, {0, 4}}}), unitRegion({{{4, 0}, {4, 4}, {0, 4}}})},
        {unitRegion({{{0, 0}, {4, 4}, {0, 4}}}), unitRegion({{{0, 0}, {4, 0}, {4, 4}}})},
        {unitRegion({{{0, 0}, {2, 0}, {2, 2}}}), unitRegion({{{2, 0}, {4, 0}, {2, 2}}}),
         unitRegion({{{4, 0}, {4, 4}, {2, 2}}}), unitRegion({{{4, 4}, {0, 4}, {2, 2}}}),
         unitRegion({{{0, 4}, {0, 0}, {2, 2}}})},
        {unitRegion({{{0, 0}, {3, 0}, {3 * a, 3}, {0, 3}}}), unitRegion({{{3, 0}, {3, 3}, {3 * a, 3}}})},
    };
    for (std::size_t k = 0; k < partitions.size(); ++k) {
        for (double pu = 0.0; pu <= 4.0; pu += 0.5) {
            for (double pv = 0.0; pv <= 4.0; pv += 0.5) {
                int holders = 0;
                for (const Region& r : partitions[k]) {
                    holders += regionHoldsPoint(pu, pv, r.x, r.y, r.n(), r.ends, r.parts()) ? 1 : 0;
                }
                // Points of the union (not on its west or south edge, nor beyond it) once.
                const bool inUnion =
                    pu > 0.0 && pv > 0.0 && pu <= (k == 3 ? 3.0 : 4.0) && pv <= (k == 3 ? 3.0 : 4.0);
                EXPECT_EQ(holders, inUnion ? 1 : 0) << "partition " << k << " at " << pu << " " << pv;
            }
        }
    }
}

// cellsOfRegion against regionHoldsPoint at every test point of a window: random rings (on
// corners, on half cells, anywhere; one part or two) at map-sized origins and cell sizes 0.1,
// 0.2 and 0.5; the vertices given in map units as a GIS writes them (corner + k * size).
TEST(CellsOfRegion, SameAnswerAsThePointTestAtEveryTestPoint) {
    std::mt19937 rng(5);
    const int nrows = 14, ncols = 17;
    for (double cs : {0.1, 0.2, 0.5}) {
        const GridLines lines{271000.0, 5862000.0, cs};
        for (int trial = 0; trial < 300; ++trial) {
            const int kind = trial % 3;
            std::uniform_int_distribution<int> corners(3, 8);
            std::uniform_real_distribution<double> pos(-2.0, double(ncols) + 2.0);
            Region map, unit;
            const int parts = 1 + trial % 2;
            for (int p = 0; p < parts; ++p) {
                std::vector<std::array<double, 2>> ring, ringUnits;
                const int m = corners(rng);
                for (int k = 0; k < m; ++k) {
                    double cu = pos(rng), cv = pos(rng) * nrows / ncols;
                    if (kind == 0) {
                        cu = std::round(cu);
                        cv = std::round(cv);
                    } else if (kind == 1) {
                        cu = std::round(2.0 * cu) / 2.0;
                        cv = std::round(2.0 * cv) / 2.0;
                    }
                    const double mx = lines.xll + cu * cs, my = lines.yll + cv * cs;
                    ring.push_back({mx, my});
                    ringUnits.push_back({lines.u(mx), lines.v(my)});
                }
                map.addPart(ring);
                unit.addPart(ringUnits);
            }
            for (TestPoint tp : {TestPoint::NorthEastCorner, TestPoint::Centre}) {
                const double off = tp == TestPoint::Centre ? 0.5 : 0.0;
                const int r1 = 1 + trial % 3, r2 = nrows - trial % 2, c1 = 1 + trial % 4,
                          c2 = ncols - trial % 3;
                std::vector<CellRun> runs;
                cellsOfRegion(lines, nrows, ncols, tp, r1, r2, c1, c2, map.x, map.y, map.n(), map.ends,
                              map.parts(), runs);
                std::vector<int64_t> expected;
                for (int r = r1; r <= r2; ++r) {
                    for (int c = c1; c <= c2; ++c) {
                        if (regionHoldsPoint(c - off, r - off, unit.x, unit.y, unit.n(), unit.ends,
                                             unit.parts())) {
                            expected.push_back(cellIndex(nrows, ncols, r, c));
                        }
                    }
                }
                ASSERT_EQ(expand(runs), expected) << "cell size " << cs << ", trial " << trial;
                for (std::size_t k = 1; k < runs.size(); ++k) {  // runs of neighbours are joined
                    ASSERT_NE(runs[k - 1].first + runs[k - 1].count, runs[k].first);
                }
            }
        }
    }
}

// A region drawn along the cell lines of a 0.1 m grid at a map-sized corner takes the cells it
// covers, as the same region does at 0.5 m at the origin: by north-east corners and by centres.
TEST(CellsOfRegion, RegionAlongCellLinesAtAnyCellSize) {
    for (const GridLines& lines : {GridLines{271000.0, 5862000.0, 0.1}, GridLines{271000.0, 5862000.0, 0.2},
                                   GridLines{0.0, 0.0, 0.5}}) {
        Region reg;
        reg.addPart({{lines.x(30), lines.y(10)},
                     {lines.x(42), lines.y(10)},
                     {lines.x(42), lines.y(16)},
                     {lines.x(30), lines.y(16)}});
        for (TestPoint tp : {TestPoint::NorthEastCorner, TestPoint::Centre}) {
            std::vector<CellRun> runs;
            cellsOfRegion(lines, 50, 50, tp, 1, 50, 1, 50, reg.x, reg.y, reg.n(), reg.ends, 1, runs);
            std::vector<int64_t> expected;
            for (int r = 11; r <= 16; ++r) expected.push_back(cellIndex(50, 50, r, 31));
            ASSERT_EQ(runs.size(), 6u) << lines.cellSize;
            for (std::size_t k = 0; k < runs.size(); ++k) {
                EXPECT_EQ(runs[k].first, expected[k]) << lines.cellSize;
                EXPECT_EQ(runs[k].count, 12) << lines.cellSize;
            }
        }
    }
}

// Partitions take every cell of their union exactly once, by north-east corners and by centres:
// (a) regions polygonized from a random raster of 0.1 m cells at a map-sized corner (rings along
// the cell edges, vertices at corner + k x 0.1 in double, as a GIS writes them); (b) partitions
// of a box into triangles whose corners lie on grid corners (slanting sides through other
// corners) or on cell centres; (c) the same with corners anywhere, some on grid lines.
TEST(CellsOfRegion, PartitionsTakeEachCellOfTheirUnionOnce) {
    std::mt19937 rng(23);
    const GridLines lines{271000.0, 5862000.0, 0.1};
    auto gridX = [&](double u) { return lines.xll + u * lines.cellSize; };
    auto gridY = [&](double v) { return lines.yll + v * lines.cellSize; };
    const int nrows = 12, ncols = 14;
    // Cells taken by each region of a partition, per test point.
    auto taken = [&](const std::vector<Region>& regions, TestPoint tp) {
        std::vector<int> count(std::size_t(nrows) * ncols, 0);
        std::vector<int> owner(count.size(), -1);
        for (std::size_t k = 0; k < regions.size(); ++k) {
            std::vector<CellRun> runs;
            const Region& g = regions[k];
            cellsOfRegion(lines, nrows, ncols, tp, 1, nrows, 1, ncols, g.x, g.y, g.n(), g.ends, g.parts(),
                          runs);
            for (int64_t cell : expand(runs)) {
                ++count[std::size_t(cell)];
                owner[std::size_t(cell)] = int(k);
            }
        }
        return std::pair{count, owner};
    };

    // (a) A raster of 3 labels on the cells of rows 2..11, columns 3..12, polygonized.
    for (int trial = 0; trial < 150; ++trial) {
        const int r0 = 2, r1 = 11, c0 = 3, c1 = 12;
        std::vector<int> label(std::size_t(nrows + 2) * (ncols + 2), -1);
        auto at = [&](int r, int c) -> int& { return label[std::size_t(r) * (ncols + 2) + c]; };
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) at(r, c) = int(rng() % 3);
        std::vector<Region> regions;
        for (int l = 0; l < 3; ++l) {
            // The boundary of label l as directed unit sides (the label on their left), chained
            // into rings.
            std::multimap<std::pair<int, int>, std::pair<int, int>> next;
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    if (at(r, c) != l) continue;
                    if (at(r - 1, c) != l) next.insert({{c - 1, r - 1}, {c, r - 1}});
                    if (at(r, c + 1) != l) next.insert({{c, r - 1}, {c, r}});
                    if (at(r + 1, c) != l) next.insert({{c, r}, {c - 1, r}});
                    if (at(r, c - 1) != l) next.insert({{c - 1, r}, {c - 1, r - 1}});
                }
            }
            Region g;
            while (!next.empty()) {
                std::vector<std::array<double, 2>> ring;
                const auto first = next.begin()->first;
                auto p = first;
                do {
                    const auto it = next.find(p);
                    const auto q = it->second;
                    next.erase(it);
                    ring.push_back({gridX(p.first), gridY(p.second)});
                    p = q;
                } while (p != first);
                g.addPart(ring);
            }
            if (g.n() > 0)
                regions.push_back(g);
            else
                regions.push_back(Region{{0, 0, 0}, {0, 0, 0}, {1}});
        }
        for (TestPoint tp : {TestPoint::NorthEastCorner, TestPoint::Centre}) {
            const auto [count, owner] = taken(regions, tp);
            for (int r = 1; r <= nrows; ++r) {
                for (int c = 1; c <= ncols; ++c) {
                    const std::size_t i = std::size_t(cellIndex(nrows, ncols, r, c));
                    const bool in = r >= r0 && r <= r1 && c >= c0 && c <= c1;
                    ASSERT_EQ(count[i], in ? 1 : 0) << "trial " << trial << " cell " << r << " " << c;
                    if (in) {
                        ASSERT_EQ(owner[i], at(r, c)) << "trial " << trial << " cell " << r << " " << c;
                    }
                }
            }
        }
    }

    // (b), (c) A 4 x 3 lattice of corners over the box of column lines 1..13 and row lines
    // 1..10, inner corners moved, each quad cut into two triangles by one of its diagonals.
    for (int trial = 0; trial < 300; ++trial) {
        const int kind = trial % 3;  // 0: grid corners, 1: cell centres, 2: anywhere
        const double u0 = 1, u1 = 13, v0 = 1, v1 = 10;
        const int nu = 4, nv = 3;
        std::vector<std::array<double, 2>> lattice;
        std::uniform_real_distribution<double> jitter(-0.9, 0.9);  // corners keep their order
        for (int j = 0; j <= nv; ++j) {
            for (int i = 0; i <= nu; ++i) {
                double u = u0 + (u1 - u0) * i / nu, v = v0 + (v1 - v0) * j / nv;
                const bool eastWest = i == 0 || i == nu, northSouth = j == 0 || j == nv;
                if (!eastWest) u += jitter(rng);
                if (!northSouth) v += jitter(rng);
                if (kind == 0 || (kind == 2 && rng() % 3 == 0)) {
                    u = std::round(u);
                    v = std::round(v);
                } else if (kind == 1) {
                    u = eastWest ? u : std::round(u - 0.5) + 0.5;
                    v = northSouth ? v : std::round(v - 0.5) + 0.5;
                }
                lattice.push_back({gridX(u), gridY(v)});
            }
        }
        auto corner = [&](int i, int j) { return lattice[std::size_t(j) * (nu + 1) + i]; };
        std::vector<Region> regions;
        for (int j = 0; j < nv; ++j) {
            for (int i = 0; i < nu; ++i) {
                const auto a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                           d = corner(i, j + 1);
                // The diagonal a-c when b and d lie on either side of it (decided on the grid
                // units), else b-d: the triangles then tile the quad.
                auto side = [&](const std::array<double, 2>& p, const std::array<double, 2>& q,
                                const std::array<double, 2>& t) {
                    return orientationSign(lines.u(p[0]), lines.v(p[1]), lines.u(q[0]), lines.v(q[1]),
                                           lines.u(t[0]), lines.v(t[1]));
                };
                const bool acSplits = side(a, c, b) * side(a, c, d) < 0;
                const bool bdSplits = side(b, d, a) * side(b, d, c) < 0;
                Region t1, t2;
                if (acSplits && (!bdSplits || rng() % 2 == 0)) {
                    t1.addPart({a, b, c});
                    t2.addPart({a, c, d});
                } else {
                    t1.addPart({a, b, d});
                    t2.addPart({b, c, d});
                }
                regions.push_back(t1);
                regions.push_back(t2);
            }
        }
        for (TestPoint tp : {TestPoint::NorthEastCorner, TestPoint::Centre}) {
            const double off = tp == TestPoint::Centre ? 0.5 : 0.0;
            const auto [count, owner] = taken(regions, tp);
            for (int r = 1; r <= nrows; ++r) {
                for (int c = 1; c <= ncols; ++c) {
                    const double pu = c - off, pv = r - off;
                    const bool in = pu > u0 && pu <= u1 && pv > v0 && pv <= v1;
                    ASSERT_EQ(count[std::size_t(cellIndex(nrows, ncols, r, c))], in ? 1 : 0)
                        << "trial " << trial << " cell " << r << " " << c;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gm::geometry
