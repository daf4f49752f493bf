#include "gridops/regionsample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/gridlines.h"

namespace gm::gridops::regionsample_test {

using namespace gm::gridops;
using namespace gm::gridops;
using namespace gm::geometry;

namespace {

// A closed ring in the region layout: corners, first, second.
struct Region {
    std::vector<double> x, y;
    int n() const { return static_cast<int>(x.size()); }
};
Region layout(const std::vector<std::pair<double, double>>& corners) {
    Region r;
    for (const auto& [x, y] : corners) {
        r.x.push_back(x);
        r.y.push_back(y);
    }
    r.x.push_back(corners[0].first);
    r.y.push_back(corners[0].second);
    r.x.push_back(corners[1].first);
    r.y.push_back(corners[1].second);
    return r;
}

const int kOnePart[1] = {1};

GridLines linesOf(const SampleFrame& f) { return {f.xll, f.yll, f.cs}; }

// Distance from (px, py) to the nearest side of the region.
double sideDistance(const Region& g, double px, double py) {
    double best = 1e300;
    for (int i = 0; i + 1 < g.n(); ++i) {
        const double ax = g.x[i], ay = g.y[i], bx = g.x[i + 1], by = g.y[i + 1];
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
    }
    return best;
}

}  // namespace

TEST(RegionCells, AgreesWithThePointTestAwayFromTheSides) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const SampleFrame f{60, 80, 352000.25, 6181000.5, 2.5};
    RegionCells cells;
    int compared = 0;
    for (int trial = 0; trial < 40; ++trial) {
        // A star-shaped ring around a random centre, partly off the grid now and then.
        const double cx = f.xll + u(rng) * 80 * f.cs, cy = f.yll + u(rng) * 60 * f.cs;
        std::vector<std::pair<double, double>> corners;
        const int m = 3 + int(u(rng) * 20);
        for (int k = 0; k < m; ++k) {
            const double a = 2 * M_PI * (k + 0.8 * u(rng)) / m, rad = 5 + u(rng) * 70;
            corners.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
        }
        const Region g = layout(corners);
        const VertexExtent e = vertexExtent(g.x, g.y, g.n());
        const CellBox box =
            regionIndexBox(linesOf(f), e.xmin, e.xmax, e.ymin, e.ymax).within(f.nrows, f.ncols);
        cells.fill(linesOf(f), f.nrows, f.ncols, box, g.x, g.y, g.n(), kOnePart, 1);
        for (int r = box.r1; r <= box.r2; ++r) {
            for (int c = box.c1; c <= box.c2; ++c) {
                const double px = f.xll + c * f.cs, py = f.yll + r * f.cs;
                const bool point =
                    INSIDE_POLYGON_8(px, py, g.x, g.y, g.n(), std::min(f.xll, e.xmin), kOnePart, 1);
                if (point != cells.inside(r, c)) {
                    // Only a corner within rounding of a side may be decided otherwise.
                    EXPECT_LT(sideDistance(g, px, py), 1e-3) << r << " " << c;
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

TEST(RegionCells, RegionAlongCellEdgesTakesTheCellsItCovers) {
    // Cells 3..6 (columns) by 2..4 (rows): their edges run from x = 20 to 60 and y = 10 to 40.
    const SampleFrame f{8, 10, 0.0, 0.0, 10.0};
    const Region g = layout({{20, 10}, {60, 10}, {60, 40}, {20, 40}});
    RegionCells cells;
    const CellBox box = regionIndexBox(linesOf(f), 20, 60, 10, 40).within(8, 10);
    EXPECT_EQ(cells.fill(linesOf(f), f.nrows, f.ncols, box, g.x, g.y, g.n(), kOnePart, 1), 12);
    for (int r = box.r1; r <= box.r2; ++r)
        for (int c = box.c1; c <= box.c2; ++c)
            EXPECT_EQ(cells.inside(r, c), r >= 2 && r <= 4 && c >= 3 && c <= 6) << r << " " << c;
}

TEST(RegionCells, WindowLimitedToTheGridAndReusedWorkSpace) {
    const SampleFrame f{5, 5, 100.0, 200.0, 10.0};
    // Over the west and south edges: the window starts at row 1, column 1.
    const Region big = layout({{73.3, 171.1}, {131.7, 172.2}, {132.8, 233.3}, {71.1, 234.4}});
    const CellBox box = regionIndexBox(linesOf(f), 71.1, 132.8, 171.1, 234.4);
    EXPECT_FALSE(box.inside(5, 5));
    RegionCells cells;
    EXPECT_EQ(cells.fill(linesOf(f), f.nrows, f.ncols, box, big.x, big.y, big.n(), kOnePart, 1),
              9);  // rows 1-3, columns 1-3
    EXPECT_EQ(cells.window().r1, 1);
    EXPECT_EQ(cells.window().c2, 4);
    // A smaller region after it: nothing of the first stays marked.
    const Region small = layout({{121.5, 221.5}, {128.5, 221.5}, {128.5, 228.5}});
    cells.fill(linesOf(f), f.nrows, f.ncols, regionIndexBox(linesOf(f), 121.5, 128.5, 221.5, 228.5), small.x,
               small.y, small.n(), kOnePart, 1);
    int marked = 0;
    for (int r = cells.window().r1; r <= cells.window().r2; ++r)
        for (int c = cells.window().c1; c <= cells.window().c2; ++c) marked += cells.inside(r, c);
    EXPECT_EQ(marked, 0);
}

TEST(ElevationHeights, TablesOfTheOperation) {
    // Values 10.0 .. 10.05: 10.001, 10.1, 10.2.
    std::vector<float> h = elevationHeights(10.0f, 10.05f);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_FLOAT_EQ(h[0], 10.001f);
    EXPECT_FLOAT_EQ(h[1], 10.1f);
    EXPECT_NEAR(h[2], 10.2f, 1e-5);
    // 10.05 .. 19.8: tenths to 12.0, quarters to 17.0, halves to 20.0: 47 heights.
    h = elevationHeights(10.05f, 19.8f);
    ASSERT_EQ(h.size(), 47u);
    EXPECT_FLOAT_EQ(h[0], 10.051f);
    EXPECT_NEAR(h[20], 12.0f, 1e-4);
    EXPECT_NEAR(h[21], 12.25f, 1e-4);
    EXPECT_NEAR(h[40], 17.0f, 1e-4);
    EXPECT_NEAR(h.back(), 20.0f, 1e-4);
    // A whole number above the maximum reached by the tenths ends their phase only: one quarter
    // step follows, above the maximum, and ends the table.
    h = elevationHeights(10.05f, 11.95f);
    ASSERT_GE(h.size(), 2u);
    EXPECT_NEAR(h[h.size() - 2], 12.0f, 1e-4);
    EXPECT_NEAR(h.back(), 12.25f, 1e-4);
    // A user minimum below the values starts the table there.
    h = elevationHeights(5.0f, 9.0f);
    EXPECT_FLOAT_EQ(h[0], 5.001f);
    // The longest table: 100 heights.
    EXPECT_EQ(elevationHeights(0.95f, 1e6f).size(), 100u);
    EXPECT_EQ(elevationHeights(0.0f, 1e6f).size(), 99u);
}

TEST(ElevationHeights, TotalsCountAtTheFirstHeightNotBelow) {
    const std::vector<float> heights = {10.001f, 10.1f, 10.2f};
    const std::vector<float> values = {10.0f, 10.1f, 10.1f, 10.15f, 10.2f, 10.3f};
    int64_t above = 0;
    std::vector<int64_t> totals = elevationTotals(values, heights, above);
    EXPECT_EQ(totals, (std::vector<int64_t>{1, 3, 5}));
    EXPECT_EQ(above, 1);
    // The first total is at least one cell.
    totals = elevationTotals(std::vector<float>{10.15f}, heights, above);
    EXPECT_EQ(totals, (std::vector<int64_t>{1, 1, 2}));
}

TEST(ElevationHeights, GatheredValuesStopAtTheLimit) {
    const SampleFrame f{4, 5, 0.0, 0.0, 1.0};
    gm::grids::Grid in;
    ASSERT_EQ(in.allocate(4, 5, 2.0f), 0);
    in(1, 2) = -9.0f;  // NODATA is left out
    const Region g = layout({{0.5, 0.5}, {4.5, 0.5}, {4.5, 3.5}, {0.5, 3.5}});
    RegionCells cells;
    cells.fill(linesOf(f), f.nrows, f.ncols, regionIndexBox(linesOf(f), 0.5, 4.5, 0.5, 3.5).within(4, 5), g.x,
               g.y, g.n(), kOnePart, 1);
    RegionValues found;
    gatherRegionValues(cells, in, -9.0f, 100, found);
    EXPECT_EQ(found.values.size(), 11u);  // 3 rows x 4 columns, one NODATA
    EXPECT_FALSE(found.overLimit);
    gatherRegionValues(cells, in, -9.0f, 5, found);
    EXPECT_TRUE(found.overLimit);
    EXPECT_EQ(found.values.size(), 5u);
}

TEST(CalibrationSearch, NorthEastCornerNearestAndBoxEdges) {
    // 200 x 200 cells of 10 at (0, 0); cell (i, j) holds 100 i + j.
    const SampleFrame f{200, 200, 0.0, 0.0, 10.0};
    gm::grids::Grid g;
    ASSERT_EQ(g.allocate(200, 200), 0);
    for (int i = 1; i <= 200; ++i)
        for (int j = 1; j <= 200; ++j) g(i, j) = float(100 * i + j);
    FoundCell c = nearestRingCell(f, g, -9999.0f, 1010.0, 1010.0, 500.0f);
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.value, 10201.0f);
    EXPECT_EQ(c.distance, 0.0);
    c = nearestRingCell(f, g, -9999.0f, 1004.0, 1004.0, 500.0f);
    EXPECT_EQ(c.value, 10100.0f);
    EXPECT_NEAR(c.distance, 5.657, 1e-3);
    // The box would start at row and column 0: no value.
    c = nearestRingCell(f, g, -9999.0f, 504.0, 504.0, 500.0f);
    EXPECT_FALSE(c.found);
    EXPECT_EQ(c.value, 99999.0f);
    EXPECT_EQ(c.distance, 99999.0);
    // Equal distances: the southernmost, then westernmost cell found first.
    c = nearestRingCell(f, g, -9999.0f, 1005.0, 1005.0, 30.0f);
    EXPECT_EQ(c.value, 10100.0f);
    // NODATA cells are passed over.
    g(100, 100) = -9999.0f;
    c = nearestRingCell(f, g, -9999.0f, 1004.0, 1004.0, 30.0f);
    EXPECT_EQ(c.value, 10101.0f);
    RingExtremesScratch scratch;
    FoundCell lo, hi;
    ringExtremes(f, g, -9999.0f, 1004.0, 1004.0, 15.0f, lo, hi, scratch);
    EXPECT_EQ(lo.value, 10101.0f);
    EXPECT_EQ(hi.value, 10201.0f);
    ringExtremes(f, g, -9999.0f, 504.0, 504.0, 500.0f, lo, hi, scratch);
    EXPECT_FALSE(lo.found);
    EXPECT_EQ(lo.value, 99999.0f);
    EXPECT_EQ(hi.value, -99999.0f);
}

TEST(CalibrationSearch, RingVerticesExactOnTheAxes) {
    const SearchRing ring = searchRing(100.0, 200.0, 50.0f);
    EXPECT_EQ(ring.x[0], 100.0);
    EXPECT_EQ(ring.y[0], 250.0);  // north first
    EXPECT_EQ(ring.x[3], 150.0);  // then clockwise: east at 90 degrees
    EXPECT_EQ(ring.y[3], 200.0);
    EXPECT_EQ(ring.y[6], 150.0);
    EXPECT_EQ(ring.x[9], 50.0);
    EXPECT_EQ(ring.x[12], ring.x[0]);
    EXPECT_EQ(ring.y[13], ring.y[1]);
    const CellBox b = searchBox(SampleFrame{10, 10, 0.0, 0.0, 10.0}, 45.0, 45.0, 20.0f);
    EXPECT_EQ(b.c1, 2);
    EXPECT_EQ(b.c2, 7);
    EXPECT_EQ(b.r1, 2);
    EXPECT_EQ(b.r2, 7);
}

TEST(Trim, RegionWindowCopiesInsideCells) {
    const SampleFrame f{4, 5, 0.0, 0.0, 1.0};
    gm::grids::Grid in;
    ASSERT_EQ(in.allocate(4, 5), 0);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j) in(i, j) = float(10 * i + j);
    in(2, 3) = -1.0f;  // a no-data value inside is copied unchanged
    const Region g = layout({{1.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {1.5, 2.5}});
    RegionCells cells;
    const CellBox box = regionIndexBox(linesOf(f), 1.5, 3.5, 0.5, 2.5).within(4, 5);
    cells.fill(linesOf(f), f.nrows, f.ncols, box, g.x, g.y, g.n(), kOnePart, 1);
    gm::grids::Grid out;
    ASSERT_EQ(out.allocate(box.rows(), box.cols()), 0);
    trimToRegion(cells, in, -1.0f, out);
    // Window rows 1-3, columns 1-4; corners (2..3, 1..2) inside.
    for (int r = 1; r <= box.rows(); ++r)
        for (int c = 1; c <= box.cols(); ++c) {
            const int gr = r + box.r1 - 1, gc = c + box.c1 - 1;
            const bool inside = gr >= 1 && gr <= 2 && gc >= 2 && gc <= 3;
            EXPECT_EQ(out(r, c), inside ? in(gr, gc) : -1.0f) << r << " " << c;
        }
}

namespace {

// The searches as a test of every cell of the box against the ring, kept here as the reference
// the searches must match bit for bit.
template <class Visit>
void everyBoxCell(const SampleFrame& f, const gm::grids::Grid& g, float nodata, double xp, double yp, float r,
                  Visit visit) {
    const CellBox box = searchBox(f, xp, yp, r);
    if (box.empty() || !box.inside(f.nrows, f.ncols)) return;
    const SearchRing ring = searchRing(xp, yp, r);
    for (int i = box.r1; i <= box.r2; ++i) {
        for (int j = box.c1; j <= box.c2; ++j) {
            const double cx = f.xll + double(j) * f.cs, cy = f.yll + double(i) * f.cs;
            const float v = g(i, j);
            if (v == nodata) continue;
            if (!INSIDE_POLYGON_8(cx, cy, ring.x, ring.y, 14, f.xll, kOnePart, 1)) continue;
            visit(v, cx, cy);
        }
    }
}
FoundCell referenceNearest(const SampleFrame& f, const gm::grids::Grid& g, float nodata, double xp, double yp,
                           float r) {
    FoundCell best;
    everyBoxCell(f, g, nodata, xp, yp, r, [&](float v, double cx, double cy) {
        const double d = DISTANCE_8(xp, yp, cx, cy);
        if (d < best.distance) best = {true, v, d, cx, cy};
    });
    if (!best.found) best.value = 99999.0f;
    return best;
}
void referenceExtremes(const SampleFrame& f, const gm::grids::Grid& g, float nodata, double xp, double yp,
                       float r, FoundCell& lo, FoundCell& hi) {
    lo = FoundCell{};
    hi = FoundCell{};
    lo.value = 99999.0f;
    hi.value = -99999.0f;
    everyBoxCell(f, g, nodata, xp, yp, r, [&](float v, double cx, double cy) {
        if (v < lo.value) lo = {true, v, DISTANCE_8(xp, yp, cx, cy), cx, cy};
        if (v > hi.value) hi = {true, v, DISTANCE_8(xp, yp, cx, cy), cx, cy};
    });
}

// The same cell: flag, value bits, distance, position.
::testing::AssertionResult sameCell(const FoundCell& a, const FoundCell& b) {
    uint32_t va = 0, vb = 0;
    std::memcpy(&va, &a.value, 4);
    std::memcpy(&vb, &b.value, 4);
    if (a.found == b.found && va == vb && a.distance == b.distance && a.x == b.x && a.y == b.y) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "found " << a.found << "/" << b.found << " value " << a.value << "/" << b.value << " distance "
           << a.distance << "/" << b.distance << " at (" << a.x << ", " << a.y << ")/(" << b.x << ", " << b.y
           << ")";
}

}  // namespace

// Random grids (few distinct values, so ties abound; NODATA cells in patches, NaN, both zeros)
// and points all over them, near the edges and at cell points, with radii from below a cell to
// beyond the grid and radii whose ring corners fall on cell points: the searches find exactly
// the cells that the test of every cell finds.
TEST(CalibrationSearch, SameCellsAsTestingEveryCell) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double sizes[] = {1.0, 0.5, 2.5, 10.0, 0.1, 30.0};
    int compared = 0, found = 0;
    RingExtremesScratch scratch;  // one for every search, as a run keeps it
    for (int trial = 0; trial < 60; ++trial) {
        const int nrows = 20 + int(u(rng) * 80), ncols = 20 + int(u(rng) * 80);
        const double cs = sizes[trial % 6];
        const double xll = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 300000.0 + 0.37 * cs : -1234.5);
        const double yll = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 6000000.0 + 0.11 * cs : 987.25);
        const SampleFrame f{nrows, ncols, xll, yll, cs};
        const float nodata = trial % 4 == 0 ? 0.0f : -9999.0f;
        const double holes = u(rng) * 0.6;
        gm::grids::Grid g;
        ASSERT_EQ(g.allocate(nrows, ncols), 0);
        for (int i = 1; i <= nrows; ++i) {
            for (int j = 1; j <= ncols; ++j) {
                const bool hole = std::sin(i * 0.31 + trial) * std::cos(j * 0.23) > 1.0 - 2.0 * holes;
                const double pick = u(rng);
                float v = float(int(u(rng) * 5.0));  // 0..4
                if (pick < 0.01)
                    v = std::numeric_limits<float>::quiet_NaN();
                else if (pick < 0.03)
                    v = -0.0f;
                g(i, j) = hole ? nodata : v;
            }
        }
        for (int k = 0; k < 150; ++k) {
            double xp = xll + (u(rng) * 1.2 - 0.1) * ncols * cs, yp = yll + (u(rng) * 1.2 - 0.1) * nrows * cs;
            float r = float((0.2 + u(rng) * 0.6 * std::min(nrows, ncols)) * cs);
            switch (k % 5) {
                case 1:  // at a cell point, a radius of whole cells: ring corners on cell points
                    xp = xll + std::floor(u(rng) * ncols) * cs;
                    yp = yll + std::floor(u(rng) * nrows) * cs;
                    r = float(std::floor(1.0 + u(rng) * 0.4 * std::min(nrows, ncols)) * cs);
                    break;
                case 2:  // at a cell centre
                    xp = xll + (std::floor(u(rng) * ncols) + 0.5) * cs;
                    yp = yll + (std::floor(u(rng) * nrows) + 0.5) * cs;
                    break;
                case 3:  // small radii
                    r = float(u(rng) * 2.0 * cs);
                    break;
                default: break;
            }
            const FoundCell near = nearestRingCell(f, g, nodata, xp, yp, r);
            ASSERT_TRUE(sameCell(near, referenceNearest(f, g, nodata, xp, yp, r)))
                << "nearest, trial " << trial << " point " << k;
            FoundCell lo, hi, refLo, refHi;
            ringExtremes(f, g, nodata, xp, yp, r, lo, hi, scratch);
            referenceExtremes(f, g, nodata, xp, yp, r, refLo, refHi);
            ASSERT_TRUE(sameCell(lo, refLo)) << "minimum, trial " << trial << " point " << k;
            ASSERT_TRUE(sameCell(hi, refHi)) << "maximum, trial " << trial << " point " << k;
            ++compared;
            found += near.found;
        }
    }
    // The cases reach both outcomes.
    EXPECT_GT(found, compared / 4);
    EXPECT_LT(found, compared);
}

// Radii the quick decisions do not serve (none, negative, tiny, not a number, infinite) give what
// the test of every cell gives.
TEST(CalibrationSearch, OddRadiiAsTestingEveryCell) {
    const SampleFrame f{30, 30, 100.0, 200.0, 1.0};
    gm::grids::Grid g;
    ASSERT_EQ(g.allocate(30, 30), 0);
    for (int i = 1; i <= 30; ++i)
        for (int j = 1; j <= 30; ++j) g(i, j) = float((i * 7 + j * 3) % 11);
    const float radii[] = {0.0f,
                           -0.0f,
                           -3.0f,
                           1e-12f,
                           -1e-12f,
                           1e-30f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           1e30f,
                           0.5f,
                           14.0f};
    const double points[][2] = {{115.0, 215.0}, {115.5, 215.5}, {115.3, 215.7}, {101.0, 201.0}};
    RingExtremesScratch scratch;
    for (const float r : radii) {
        for (const auto& p : points) {
            EXPECT_TRUE(sameCell(nearestRingCell(f, g, -9999.0f, p[0], p[1], r),
                                 referenceNearest(f, g, -9999.0f, p[0], p[1], r)))
                << r << " at " << p[0] << ", " << p[1];
            FoundCell lo, hi, refLo, refHi;
            ringExtremes(f, g, -9999.0f, p[0], p[1], r, lo, hi, scratch);
            referenceExtremes(f, g, -9999.0f, p[0], p[1], r, refLo, refHi);
            EXPECT_TRUE(sameCell(lo, refLo)) << r;
            EXPECT_TRUE(sameCell(hi, refHi)) << r;
        }
    }
}

// Cell by cell near the ring's sides (one valid cell at a time): a cell counts exactly when the
// polygon test puts it inside the ring, at ordinary and at large coordinates.
TEST(CalibrationSearch, CellsNearTheSidesAsThePolygonTest) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = 48;
    int tested = 0;
    RingExtremesScratch scratch;
    for (int trial = 0; trial < 300; ++trial) {
        const double cs = trial % 3 == 0 ? 1.0 : (trial % 3 == 1 ? 0.25 : 7.5);
        const double xll = trial % 2 ? 512345.678 : 0.0, yll = trial % 2 ? 7012345.25 : 0.0;
        const SampleFrame f{n, n, xll, yll, cs};
        gm::grids::Grid g;
        ASSERT_EQ(g.allocate(n, n, -9999.0f), 0);
        const float r = float((2.0 + u(rng) * 18.0) * cs);
        const double xp = xll + (24.0 + u(rng)) * cs, yp = yll + (24.0 + u(rng)) * cs;
        const SearchRing ring = searchRing(xp, yp, r);
        const CellBox box = searchBox(f, xp, yp, r);
        ASSERT_TRUE(box.inside(n, n));
        for (int i = box.r1; i <= box.r2; ++i) {
            for (int j = box.c1; j <= box.c2; ++j) {
                const double cx = xll + j * cs, cy = yll + i * cs;
                const double d = std::hypot(cx - xp, cy - yp);
                if (d < r * 0.96 || d > r * 1.01) continue;  // the band of the sides
                g(i, j) = 1.0f;
                FoundCell lo, hi;
                ringExtremes(f, g, -9999.0f, xp, yp, r, lo, hi, scratch);
                const bool inside = INSIDE_POLYGON_8(cx, cy, ring.x, ring.y, 14, xll, kOnePart, 1);
                ASSERT_EQ(lo.found, inside) << "trial " << trial << " cell " << i << ", " << j;
                ASSERT_EQ(nearestRingCell(f, g, -9999.0f, xp, yp, r).found, inside) << "trial " << trial;
                g(i, j) = -9999.0f;
                ++tested;
            }
        }
    }
    EXPECT_GT(tested, 10000);
}

// On the grid's lines, points and radii on lines and centres (as a GIS writes them, in decimal
// text) find at cell sizes 0.1 and 0.2 at map-sized origins the cells, values and distances in
// cells that they find at 0.5 at the origin: boxes that just reach the first row or column, ties
// of distance and corners on the ring's sides and vertices included.
TEST(CalibrationSearch, OnTheGridLinesAsAtHalfAMetreAtTheOrigin) {
    struct Frame {
        double cs, x0, y0;
    };
    const Frame exact{0.5, 0.0, 0.0};
    const Frame others[] = {
        {0.1, 271000.0, 5862000.0}, {0.2, 271000.0, 5862000.0}, {0.1, 512000.0, 6000000.0}};
    // A position in cells as its decimal text reads.
    const auto at = [](double origin, double cells, double cs) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.6f", origin + cells * cs);
        return std::strtod(buf, nullptr);
    };
    const int n = 12;
    gm::grids::Grid g;
    ASSERT_EQ(g.allocate(n, n), 0);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> halves(2, 2 * n - 2), radius(1, 12), value(0, 6);
    RingExtremesScratch scratch;
    int found = 0;
    for (int trial = 0; trial < 300; ++trial) {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) g(i, j) = value(rng) == 0 ? -9999.0f : float(value(rng));
        const double u = halves(rng) * 0.5, v = halves(rng) * 0.5, rc = radius(rng) * 0.5;
        const auto search = [&](const Frame& f, FoundCell& near, FoundCell& lo, FoundCell& hi) {
            const GridLines lines{f.x0, f.y0, f.cs};
            const double xp = at(f.x0, u, f.cs), yp = at(f.y0, v, f.cs);
            const float r = float(at(0.0, rc, f.cs));
            near = nearestRingCell(lines, n, n, g, -9999.0f, xp, yp, r);
            ringExtremes(lines, n, n, g, -9999.0f, xp, yp, r, lo, hi, scratch);
            // Corners and distances in cells.
            for (FoundCell* c : {&near, &lo, &hi}) {
                if (!c->found) continue;
                c->x = std::round((c->x - f.x0) / f.cs * 1e6) / 1e6;
                c->y = std::round((c->y - f.y0) / f.cs * 1e6) / 1e6;
                c->distance = std::round(c->distance / f.cs * 1e4) / 1e4;
            }
        };
        FoundCell near, lo, hi;
        search(exact, near, lo, hi);
        found += near.found;
        for (const Frame& f : others) {
            FoundCell near2, lo2, hi2;
            search(f, near2, lo2, hi2);
            const std::string where = "trial " + std::to_string(trial) + " at " + std::to_string(f.cs);
            for (const auto& [a, b] : {std::pair{near, near2}, std::pair{lo, lo2}, std::pair{hi, hi2}}) {
                ASSERT_EQ(a.found, b.found) << where;
                EXPECT_EQ(a.value, b.value) << where;
                EXPECT_EQ(a.x, b.x) << where;
                EXPECT_EQ(a.y, b.y) << where;
                EXPECT_EQ(a.distance, b.distance) << where;
            }
        }
    }
    EXPECT_GT(found, 50);
}

}  // namespace gm::gridops::regionsample_test
