// Wet-cell buffering and the inverse-distance fills of the remap operation.
#include "grids/remapsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fixedfmt.h"
#include "geometry/gridcells.h"
#include "support/message_fixture.h"

namespace gm::grids::remapsupport_test {
namespace {

// Flags and values of a grid, addressed by (row, column) from 1.
struct TestGrid {
    int nrows, ncols;
    std::vector<std::uint8_t> wet;
    std::vector<float> values;
    TestGrid(int rows, int cols)
        : nrows(rows),
          ncols(cols),
          wet(std::size_t(rows) * std::size_t(cols), 0),
          values(wet.size(), -9999.0f) {}
    std::size_t at(int i, int j) const { return std::size_t(geometry::cellIndex(nrows, ncols, i, j)); }
    void setWet(int i, int j, float v) {
        wet[at(i, j)] = 1;
        values[at(i, j)] = v;
    }
    void setDry(int i, int j) { wet[at(i, j)] = 0; }
};

std::string bufferLine(std::int64_t wet, std::int64_t added) {
    return "Found " + core::formatInteger(wet, 12) + " wet cells in input grid and added " +
           core::formatInteger(added, 12) + " buffered cells.\n";
}

// The buffer as a direct search: each dry cell looks at every wet cell of the window of
// half-width trunc(radius / cellsize) + 1 around it. With wetList set it goes through the list
// of wet cells instead of the window (the same cells pass), for grids too large to scan so.
std::vector<std::uint8_t> referenceBuffer(const TestGrid& g, float cellsize, float radius,
                                          std::int64_t& wetCount, std::int64_t& added, bool wetList = false) {
    std::vector<std::uint8_t> out(g.wet.size(), 0);
    wetCount = added = 0;
    const float q = radius / cellsize;
    const int n = !(q > -1e9f) ? -1 : q < 1e9f ? static_cast<int>(q) + 1 : 1000000000;
    auto passes = [&](int r, int c, int i, int j) {
        const std::int64_t di = r - i, dj = c - j;
        return std::abs(di) <= n && std::abs(dj) <= n &&
               cellsize * std::sqrt(static_cast<float>(di * di + dj * dj)) <= radius;
    };
    std::vector<std::pair<int, int>> wetCells;
    for (int r = 1; r <= g.nrows; ++r) {
        for (int c = 1; c <= g.ncols; ++c) {
            if (g.wet[g.at(r, c)]) wetCells.emplace_back(r, c);
        }
    }
    for (int i = 1; i <= g.nrows; ++i) {
        for (int j = 1; j <= g.ncols; ++j) {
            std::uint8_t& o = out[g.at(i, j)];
            if (g.wet[g.at(i, j)]) {
                o = 1;
                ++wetCount;
                continue;
            }
            if (wetList) {
                for (const auto& [r, c] : wetCells) o = o || passes(r, c, i, j);
            } else {
                for (int r = std::max(i - n, 1); r <= std::min(i + n, g.nrows); ++r) {
                    for (int c = std::max(j - n, 1); c <= std::min(j + n, g.ncols); ++c) {
                        if (g.wet[g.at(r, c)] && passes(r, c, i, j)) o = 1;
                    }
                }
            }
            added += o;
        }
    }
    return out;
}

using BufferTest = core::MessageFixture;

TEST_F(BufferTest, RadiusAroundOneWetCell) {
    struct Case {
        float cellsize, radius;
        std::int64_t added;
    };
    const Case cases[] = {
        {10.0f, 9.9f, 0},    // below one cell size: window of half-width 1, nothing reached
        {10.0f, 10.0f, 4},   // equal to the cell size: the side neighbours, not the diagonals
        {10.0f, 15.0f, 8},   // 1.5 cell sizes: the eight neighbours, none two cells away
        {10.0f, 20.0f, 12},  // two cell sizes: also the cells two rows or columns away
        // 0.3 * 3 is 0.90000004 in single precision, above 0.9: squared distances up to 8.
        {0.3f, 0.9f, 24},
        {10.0f, -1.0f, 0},
        {10.0f, std::numeric_limits<float>::quiet_NaN(), 0},
        {1.0f, 1e30f, 80},  // the whole grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellsize) + " " + std::to_string(c.radius));
        TestGrid g(9, 9);
        g.setWet(5, 5, 1.0f);
        std::vector<std::uint8_t> out(81, 7);
        BUFFERWETCELLS(9, 9, c.cellsize, g.wet, c.radius, out);
        EXPECT_EQ(output(), bufferLine(1, c.added));
        std::int64_t wetCount, added;
        EXPECT_EQ(out, referenceBuffer(g, c.cellsize, c.radius, wetCount, added));
        EXPECT_EQ(added, c.added);
    }
}

TEST_F(BufferTest, NoWetCellAndEmptyGrids) {
    TestGrid g(4, 6);
    std::vector<std::uint8_t> out(24, 1);
    BUFFERWETCELLS(6, 4, 1.0f, g.wet, 5.0f, out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(24, 0));
    BUFFERWETCELLS(0, 0, 1.0f, {}, 5.0f, {});
    EXPECT_EQ(output(), bufferLine(0, 0) + bufferLine(0, 0));
}

// The buffer against the direct search on random grids: sizes, wet fractions, cell sizes and
// radii (whole, fractional, below a cell, beyond the grid; in cells from 0.5 to 300 so that
// every form of the row distances is used).
TEST_F(BufferTest, MatchesTheDirectSearchOnRandomGrids) {
    std::mt19937 rng(20240611);
    struct Shape {
        int nrows, ncols;
    };
    const Shape shapes[] = {{1, 1}, {1, 37}, {41, 1}, {23, 31}, {64, 48}, {310, 9}};
    const float densities[] = {0.002f, 0.03f, 0.4f, 0.97f};
    const float cellsizes[] = {1.0f, 0.3f, 12.5f, 0.1f};
    const float radiiInCells[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.9f, 3.0f, 4.7f, 7.0f, 12.3f, 40.0f, 300.0f};
    for (const Shape& s : shapes) {
        for (float density : densities) {
            TestGrid g(s.nrows, s.ncols);
            std::bernoulli_distribution wet(density);
            for (std::uint8_t& f : g.wet) f = wet(rng) ? 1 : 0;
            if (density > 0.5f) g.wet[0] = 2;  // any non-zero byte is a wet flag
            for (float cellsize : cellsizes) {
                for (float cells : radiiInCells) {
                    const float radius = cells * cellsize;
                    SCOPED_TRACE(std::to_string(s.nrows) + "x" + std::to_string(s.ncols) + " density " +
                                 std::to_string(density) + " cellsize " + std::to_string(cellsize) +
                                 " radius " + std::to_string(radius));
                    std::int64_t wetCount, added;
                    const auto expected = referenceBuffer(g, cellsize, radius, wetCount, added);
                    std::vector<std::uint8_t> out(g.wet.size(), 9);
                    BUFFERWETCELLS(s.ncols, s.nrows, cellsize, g.wet, radius, out);
                    ASSERT_EQ(out, expected);
                    ASSERT_EQ(output(), bufferLine(wetCount, added));
                }
            }
        }
    }
}

// A radius of more than 65535 cells along a grid of 70000 rows.
TEST_F(BufferTest, RadiusBeyondSixtyFiveThousandCells) {
    TestGrid g(70000, 2);
    g.setWet(3, 1, 1.0f);
    g.setWet(69990, 2, 1.0f);
    const float radii[] = {65600.0f, 69000.5f, 1e9f};
    for (float radius : radii) {
        std::int64_t wetCount, added;
        const auto expected = referenceBuffer(g, 1.0f, radius, wetCount, added, true);
        std::vector<std::uint8_t> out(g.wet.size(), 9);
        BUFFERWETCELLS(2, 70000, 1.0f, g.wet, radius, out);
        EXPECT_EQ(out, expected) << radius;
        EXPECT_EQ(output(), bufferLine(wetCount, added));
    }
}

TEST_F(BufferTest, Failures) {
    TestGrid g(2, 2);
    std::vector<std::uint8_t> out(4);
    EXPECT_THROW(BUFFERWETCELLS(2, 2, 0.0f, g.wet, 1.0f, out), core::FatalExit);
    EXPECT_NE(output().find("ERROR - Cell size 0. given to BUFFERWETCELLS is not a positive number."),
              std::string::npos);
    out.resize(3);
    EXPECT_THROW(BUFFERWETCELLS(2, 2, 1.0f, g.wet, 1.0f, out), core::FatalExit);
    EXPECT_NE(output().find("Should not be here [BUFFERWETCELLS]"), std::string::npos);
}

// Σ w v / Σ w with w = 1 / d^2 in double, for checking the single-precision results.
double idw(std::initializer_list<std::pair<double, double>> distanceValue) {
    double sw = 0.0, swv = 0.0;
    for (const auto& [d, v] : distanceValue) {
        sw += 1.0 / (d * d);
        swv += v / (d * d);
    }
    return swv / sw;
}

class RemapValueTest : public core::MessageFixture {
protected:
    std::vector<float> distances, candidates;
    float remap(const TestGrid& g, int npt, int i, int j, float none = kNoWetCellValue) {
        return REMAPVALUE(npt, i, j, g.nrows, g.ncols, g.wet, g.values, distances, candidates, 2.0f, none);
    }
};

// With one point the nearest wet cell gives its value; among equal distances the first found:
// in the first window south before west before east before north, diagonals after the sides.
TEST_F(RemapValueTest, NearestCellInTheFirstWindow) {
    TestGrid g(5, 5);
    g.setWet(3, 2, 2.0f);  // west
    g.setWet(3, 4, 3.0f);  // east
    g.setWet(4, 3, 4.0f);  // north
    g.setWet(2, 3, 1.0f);  // south
    for (int corner = 0; corner < 4; ++corner) {
        g.setWet(corner < 2 ? 2 : 4, corner % 2 == 0 ? 2 : 4, 5.0f + corner);
    }
    EXPECT_EQ(remap(g, 1, 3, 3), 1.0f);
    g.setDry(2, 3);
    EXPECT_EQ(remap(g, 1, 3, 3), 2.0f);
    g.setDry(3, 2);
    EXPECT_EQ(remap(g, 1, 3, 3), 3.0f);
    g.setDry(3, 4);
    EXPECT_EQ(remap(g, 1, 3, 3), 4.0f);
    g.setDry(4, 3);
    EXPECT_EQ(remap(g, 1, 3, 3), 5.0f);  // the south-west diagonal
}

// Rings are taken south row, west column, north row, east column: of two cells at equal
// distance the one in the earlier part wins.
TEST_F(RemapValueTest, RingOrderDecidesTies) {
    struct Case {
        const char* what;
        int r1, c1;
        float v1;
        int r2, c2;
        float v2;
        float expected;
    };
    const Case cases[] = {
        {"south row before west column", 6, 3, 20.0f, 3, 6, 10.0f, 10.0f},
        {"west column before north row", 7, 4, 30.0f, 4, 3, 20.0f, 20.0f},
        {"north row before east column", 6, 7, 40.0f, 7, 6, 30.0f, 30.0f},
        {"nearer ring cell wins", 3, 3, 50.0f, 5, 7, 60.0f, 60.0f},
        {"second ring", 2, 5, 70.0f, 9, 9, 80.0f, 70.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGrid g(9, 9);
        g.setWet(c.r1, c.c1, c.v1);
        g.setWet(c.r2, c.c2, c.v2);
        EXPECT_EQ(remap(g, 1, 5, 5), c.expected);
    }
}

TEST_F(RemapValueTest, SearchEndsAtTheGridEdges) {
    TestGrid g(9, 7);
    g.setWet(9, 7, 8.5f);
    EXPECT_EQ(remap(g, 1, 1, 1), 8.5f);  // the window widens towards the inside only

    // Fewer wet cells than points: the value of those there are.
    TestGrid few(5, 5);
    few.setWet(1, 1, 10.0f);
    few.setWet(5, 5, 20.0f);
    EXPECT_NEAR(remap(few, 12, 2, 2), idw({{std::sqrt(2.0), 10.0}, {std::sqrt(18.0), 20.0}}), 1e-5);

    // None at all: the value given for that case.
    const TestGrid dry(6, 4);
    EXPECT_EQ(remap(dry, 12, 3, 2), kNoWetCellValue);
    EXPECT_EQ(remap(dry, 1, 6, 4, -999.0f), -999.0f);
    const TestGrid single(1, 1);
    EXPECT_EQ(remap(single, 3, 1, 1), kNoWetCellValue);
}

// npt = 9: the first window has half-width 3 and holds ten wet cells, so only the nine nearest
// of them count (the three corners found first among four at equal distance), while the cell at
// distance 4 just outside the window is never looked at.
TEST_F(RemapValueTest, FirstWindowHoldingMoreThanEnough) {
    TestGrid g(11, 11);
    g.setWet(3, 3, 100.0f);
    g.setWet(3, 6, 6.0f);
    g.setWet(3, 9, 200.0f);
    g.setWet(9, 3, 300.0f);
    for (int c = 4; c <= 8; ++c) g.setWet(9, c, static_cast<float>(c - 3));
    g.setWet(9, 9, 1e6f);
    g.setWet(6, 10, 1e6f);
    const double r13 = std::sqrt(13.0), r10 = std::sqrt(10.0), r18 = std::sqrt(18.0);
    const double expected =
        idw({{r18, 100}, {3, 6}, {r18, 200}, {r18, 300}, {r13, 1}, {r10, 2}, {3, 3}, {r10, 4}, {r13, 5}});
    EXPECT_NEAR(remap(g, 9, 6, 6), expected, 1e-5 * expected);
    // The lists grew to the ten cells found and are reused.
    EXPECT_EQ(distances.size(), 10u);
    EXPECT_NEAR(remap(g, 9, 6, 6), expected, 1e-5 * expected);
}

TEST_F(RemapValueTest, WetCellItselfAndFailures) {
    TestGrid g(3, 3);
    g.setWet(2, 2, 4.5f);
    g.setWet(1, 1, 9.0f);
    EXPECT_EQ(remap(g, 4, 2, 2), 4.5f);
    EXPECT_EQ(IDWNEIGHBOURVALUE(2, 2, 3, 3, g.wet, g.values, 2.0f), 4.5f);

    EXPECT_THROW(remap(g, 1, 0, 2), core::FatalExit);
    EXPECT_NE(output().find("Should not be here [REMAPVALUE]"), std::string::npos);
    EXPECT_THROW(IDWNEIGHBOURVALUE(2, 4, 3, 3, g.wet, g.values, 2.0f), core::FatalExit);
    EXPECT_NE(output().find("Should not be here [IDWNEIGHBOURVALUE]"), std::string::npos);
    g.values.pop_back();
    EXPECT_THROW(remap(g, 1, 2, 2), core::FatalExit);
}

TEST_F(RemapValueTest, NeighbourValue) {
    TestGrid g(4, 4);
    // Corner (1, 1): only its three neighbours count; (3, 3) is outside the window.
    g.setWet(1, 2, 10.0f);
    g.setWet(2, 1, 20.0f);
    g.setWet(2, 2, 40.0f);
    g.setWet(3, 3, 1e6f);
    EXPECT_NEAR(IDWNEIGHBOURVALUE(1, 1, 4, 4, g.wet, g.values, 2.0f), 20.0f, 1e-5);
    // A side neighbour weighs 1, a diagonal one 1/2: (10 + 40 / 2) / 1.5.
    TestGrid h(3, 3);
    h.setWet(1, 2, 10.0f);
    h.setWet(3, 3, 40.0f);
    EXPECT_NEAR(IDWNEIGHBOURVALUE(2, 2, 3, 3, h.wet, h.values, 2.0f), 20.0f, 1e-5);
    // Values of wet cells count as they stand, no-data or not: (10 + 20 - 9999 / 2) / 2.
    h.setWet(3, 1, -9999.0f);
    EXPECT_NEAR(IDWNEIGHBOURVALUE(2, 2, 3, 3, h.wet, h.values, 2.0f), (30.0f - 9999.0f / 2) / 2, 1e-2);
    // No wet neighbour.
    const TestGrid dry(3, 3);
    EXPECT_EQ(IDWNEIGHBOURVALUE(2, 2, 3, 3, dry.wet, dry.values, 2.0f), kNoWetCellValue);
    EXPECT_EQ(IDWNEIGHBOURVALUE(2, 2, 3, 3, dry.wet, dry.values, 2.0f, -1.0f), -1.0f);
}

}  // namespace
}  // namespace gm::grids::remapsupport_test
