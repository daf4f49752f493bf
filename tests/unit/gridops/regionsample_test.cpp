#include "gridops/regionsample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/geometry.h"

using namespace gm::grids;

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
        const CellBox box = regionIndexBox(f, e.xmin, e.xmax, e.ymin, e.ymax).within(f.nrows, f.ncols);
        cells.fill(f, box, g.x, g.y, g.n(), kOnePart, 1);
        for (int r = box.r1; r <= box.r2; ++r) {
            for (int c = box.c1; c <= box.c2; ++c) {
                const double px = f.xll + c * f.cs, py = f.yll + r * f.cs;
                const bool point = INSIDE_POLYGON_8(px, py, g.x, g.y, g.n(), std::min(f.xll, e.xmin), kOnePart, 1);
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
    const CellBox box = regionIndexBox(f, 20, 60, 10, 40).within(8, 10);
    EXPECT_EQ(cells.fill(f, box, g.x, g.y, g.n(), kOnePart, 1), 12);
    for (int r = box.r1; r <= box.r2; ++r)
        for (int c = box.c1; c <= box.c2; ++c)
            EXPECT_EQ(cells.inside(r, c), r >= 2 && r <= 4 && c >= 3 && c <= 6) << r << " " << c;
}

TEST(RegionCells, WindowLimitedToTheGridAndReusedWorkSpace) {
    const SampleFrame f{5, 5, 100.0, 200.0, 10.0};
    // Over the west and south edges: the window starts at row 1, column 1.
    const Region big = layout({{73.3, 171.1}, {131.7, 172.2}, {132.8, 233.3}, {71.1, 234.4}});
    const CellBox box = regionIndexBox(f, 71.1, 132.8, 171.1, 234.4);
    EXPECT_FALSE(box.inside(5, 5));
    RegionCells cells;
    EXPECT_EQ(cells.fill(f, box, big.x, big.y, big.n(), kOnePart, 1), 9);  // rows 1-3, columns 1-3
    EXPECT_EQ(cells.window().r1, 1);
    EXPECT_EQ(cells.window().c2, 4);
    // A smaller region after it: nothing of the first stays marked.
    const Region small = layout({{121.5, 221.5}, {128.5, 221.5}, {128.5, 228.5}});
    cells.fill(f, regionIndexBox(f, 121.5, 128.5, 221.5, 228.5), small.x, small.y, small.n(), kOnePart, 1);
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
    Grid in;
    ASSERT_EQ(in.allocate(4, 5, 2.0f), 0);
    in(1, 2) = -9.0f;  // NODATA is left out
    const Region g = layout({{0.5, 0.5}, {4.5, 0.5}, {4.5, 3.5}, {0.5, 3.5}});
    RegionCells cells;
    cells.fill(f, regionIndexBox(f, 0.5, 4.5, 0.5, 3.5).within(4, 5), g.x, g.y, g.n(), kOnePart, 1);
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
    Grid g;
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
    FoundCell lo, hi;
    ringExtremes(f, g, -9999.0f, 1004.0, 1004.0, 15.0f, lo, hi);
    EXPECT_EQ(lo.value, 10101.0f);
    EXPECT_EQ(hi.value, 10201.0f);
    ringExtremes(f, g, -9999.0f, 504.0, 504.0, 500.0f, lo, hi);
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
    Grid in;
    ASSERT_EQ(in.allocate(4, 5), 0);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j) in(i, j) = float(10 * i + j);
    in(2, 3) = -1.0f;  // a no-data value inside is copied unchanged
    const Region g = layout({{1.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {1.5, 2.5}});
    RegionCells cells;
    const CellBox box = regionIndexBox(f, 1.5, 3.5, 0.5, 2.5).within(4, 5);
    cells.fill(f, box, g.x, g.y, g.n(), kOnePart, 1);
    Grid out;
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
