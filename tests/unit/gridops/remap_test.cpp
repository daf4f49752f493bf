// The remap kernels: wet flags, the coarse fills, the triangulated and inverse-distance levels on
// the fine grid, the growth of the wet area, depths and the nearest-centre carrying.
#include "gridops/remap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <tuple>
#include <vector>

#include "geometry/gridcells.h"
#include "geometry/gridlines.h"
#include "grids/gridvalue.h"
#include "grids/remapsupport.h"
#include "support/message_fixture.h"

namespace gm::gridops::remap_test {
namespace {

constexpr float kNoData = -9999.0f;

using RemapTest = core::MessageFixture;

grids::Grid makeGrid(int nrows, int ncols, float fill) {
    grids::Grid g;
    EXPECT_EQ(g.allocate(nrows, ncols, fill), 0);
    return g;
}

std::size_t at(const RemapFrame& f, int i, int j) {
    return std::size_t(geometry::cellIndex(f.nrows, f.ncols, i, j));
}

TEST_F(RemapTest, WetFlagsAndFreeboard) {
    grids::Grid levels = makeGrid(1, 5, 0.0f);
    // 0.01 above the no-data value is dry; the further grid's own no-data value is dry too.
    const float row[5] = {-9999.0f, -9998.99f, -9998.98f, 12.5f, -999.0f};
    std::copy(row, row + 5, levels.row(1));
    std::vector<std::uint8_t> wet(5);
    grids::Grid further = makeGrid(1, 5, 0.0f);
    (void)further.assign(levels);
    EXPECT_EQ(remapWetFlags(levels, kNoData, 0.5f, wet), 3);
    EXPECT_EQ(wet, (std::vector<std::uint8_t>{0, 0, 1, 1, 1}));
    EXPECT_FLOAT_EQ(levels(1, 4), 13.0f);
    EXPECT_FLOAT_EQ(levels(1, 2), -9998.99f);  // dry levels keep their value

    EXPECT_EQ(remapFurtherWetFlags(further, kNoData, -999.0f, wet), 2);
    EXPECT_EQ(wet, (std::vector<std::uint8_t>{0, 0, 1, 1, 0}));

    std::vector<std::uint8_t> flags(5);
    remapExtentFlags(further, -999.0f, flags);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 0, 1, 0}));

    // Under a marker above the levels (1e30) every level that is not the marker is wet, the
    // further grid's own no-data value still dry.
    const grids::NoDataMark above(1e30f, true);
    const float high[5] = {1e30f, -9998.99f, 0.0f, 12.5f, -999.0f};
    std::copy(high, high + 5, levels.row(1));
    std::copy(high, high + 5, further.row(1));
    EXPECT_EQ(remapWetFlags(levels, above, 0.0f, wet), 4);
    EXPECT_EQ(wet, (std::vector<std::uint8_t>{0, 1, 1, 1, 1}));
    EXPECT_EQ(remapFurtherWetFlags(further, above, -999.0f, wet), 3);
    EXPECT_EQ(wet, (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
    remapExtentFlags(further, above, flags);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 1, 1, 1, 1}));

    // Under a marker of 100 above the levels, 99.5 raised by 0.5 lands on it (counted), 99.4 not.
    const float near[5] = {100.0f, 99.5f, 99.4f, 99.5f, 12.5f};
    std::copy(near, near + 5, levels.row(1));
    std::int64_t onMarker = -1;
    EXPECT_EQ(remapWetFlags(levels, grids::NoDataMark(100.0f, true), 0.5f, wet, &onMarker), 4);
    EXPECT_EQ(onMarker, 2);
    EXPECT_EQ(remapWetFlags(levels, kNoData, 0.5f, wet, &onMarker), 5);
    EXPECT_EQ(onMarker, 0);
}

TEST_F(RemapTest, CoarseFills) {
    // 3 x 3: wet cells (1,1) = 10 and (3,3) = 20; all flagged.
    grids::Grid L = makeGrid(3, 3, kNoData);
    std::vector<std::uint8_t> wet(9, 0), flags(9, 1);
    L(1, 1) = 10.0f;
    L(3, 3) = 20.0f;
    wet[geometry::cellIndex(3, 3, 1, 1)] = 1;
    wet[geometry::cellIndex(3, 3, 3, 3)] = 1;
    grids::Grid K = makeGrid(3, 3, 0.0f);

    remapFillNeighbours(L, wet, flags, kNoData, K);
    EXPECT_FLOAT_EQ(K(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(K(2, 2), 15.0f);        // two diagonal neighbours of equal weight
    EXPECT_FLOAT_EQ(K(1, 2), 10.0f);        // one wet neighbour
    EXPECT_FLOAT_EQ(K(1, 3), kNoData + 0);  // no wet neighbour in its window
    // A cell that is not flagged stays no-data.
    flags[geometry::cellIndex(3, 3, 1, 2)] = 0;
    remapFillNeighbours(L, wet, flags, kNoData, K);
    EXPECT_FLOAT_EQ(K(1, 2), kNoData);

    // Twelve points asked for, two in the grid: both are used, every search ends.
    std::fill(flags.begin(), flags.end(), 1);
    remapFillNearest(12, L, wet, flags, kNoData, K);
    EXPECT_FLOAT_EQ(K(2, 2), 15.0f);
    EXPECT_NEAR(K(1, 3), (10.0f / 4 + 20.0f / 4) / (1.0f / 4 + 1.0f / 4), 1e-5);
    // One point: the nearest wet cell (the first found among equals: the south-west one).
    remapFillNearest(1, L, wet, flags, kNoData, K);
    EXPECT_FLOAT_EQ(K(1, 2), 10.0f);
    EXPECT_FLOAT_EQ(K(2, 3), 20.0f);
    EXPECT_FLOAT_EQ(K(2, 2), 10.0f);
    // No wet cell at all: every flagged cell is no-data.
    std::fill(wet.begin(), wet.end(), 0);
    remapFillNearest(12, L, wet, flags, kNoData, K);
    for (float v : K) EXPECT_EQ(v, kNoData);
}

// With no more wet cells in the grid than asked for, the fill takes them from their list: the
// same values, to the bit, as the search over the whole grid.
TEST_F(RemapTest, FewWetCellsGiveTheSearchResult) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        const int nrows = 3 + trial % 9, ncols = 4 + trial % 7;
        const int npt = 1 + trial % 12;
        grids::Grid L = makeGrid(nrows, ncols, kNoData);
        std::vector<std::uint8_t> wet(std::size_t(nrows) * ncols, 0), flags(wet.size(), 1);
        // npt wet cells at most, placed at random (a few at equal distances from many cells).
        const int count = 1 + int(u(rng) * float(npt));
        for (int n = 0; n < count; ++n) {
            const int i = 1 + int(u(rng) * float(nrows)) % nrows, j = 1 + int(u(rng) * float(ncols)) % ncols;
            wet[geometry::cellIndex(nrows, ncols, i, j)] = 1;
            L(i, j) = 10.0f + 5.0f * u(rng);
        }
        grids::Grid K = makeGrid(nrows, ncols, 0.0f);
        remapFillNearest(npt, L, wet, flags, kNoData, K);
        std::vector<float> distances, candidates;
        const std::span<const float> values(L.data(), std::size_t(L.size()));
        for (int i = 1; i <= nrows; ++i) {
            for (int j = 1; j <= ncols; ++j) {
                const float expected = grids::REMAPVALUE(npt, i, j, nrows, ncols, wet, values, distances,
                                                         candidates, 2.0f, kNoData);
                ASSERT_EQ(K(i, j), expected) << "trial " << trial << " cell " << i << "," << j;
            }
        }
    }
}

// Inverse-distance fills of huge levels: where the single-precision weighted sum passes the range
// the cell takes the double-precision result, which lies within it; the neighbour fill, the search
// for the nearest wet cells and the list of few wet cells alike.
TEST_F(RemapTest, HugeLevelsAreNotLostToTheWeightedSum) {
    struct Case {
        const char* what;
        float southWest, northEast, southEast, northWest;  // levels at the corners of 3 x 3
        float middle;                                      // the value at (2, 2)
    };
    const Case cases[] = {
        {"four corners of 3e38", 3e38f, 3e38f, 3e38f, 3e38f, 3e38f},
        {"3e38 and 2e38 on each diagonal", 3e38f, 3e38f, 2e38f, 2e38f, 2.5e38f},
        {"the largest float", std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 1.0f,
         1.0f, std::numeric_limits<float>::max() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grids::Grid L = makeGrid(3, 3, kNoData);
        std::vector<std::uint8_t> wet(9, 0), flags(9, 1);
        const int corners[4][2] = {{1, 1}, {3, 3}, {1, 3}, {3, 1}};
        const float levels[4] = {c.southWest, c.northEast, c.southEast, c.northWest};
        for (int k = 0; k < 4; ++k) {
            L(corners[k][0], corners[k][1]) = levels[k];
            wet[geometry::cellIndex(3, 3, corners[k][0], corners[k][1])] = 1;
        }
        grids::Grid K = makeGrid(3, 3, 0.0f);
        remapFillNeighbours(L, wet, flags, kNoData, K);
        EXPECT_NEAR(K(2, 2), c.middle, 1e-6 * c.middle);
        for (float v : K) EXPECT_TRUE(std::isfinite(v)) << v;
        for (int npt : {2, 4, 12}) {  // 12: the list of the few wet cells
            SCOPED_TRACE(npt);
            remapFillNearest(npt, L, wet, flags, kNoData, K);
            EXPECT_NEAR(K(2, 2), c.middle, 1e-6 * c.middle);
            std::vector<float> distances, candidates;
            const std::span<const float> values(L.data(), std::size_t(L.size()));
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j) {
                    EXPECT_TRUE(std::isfinite(K(i, j))) << i << "," << j;
                    EXPECT_EQ(K(i, j), grids::REMAPVALUE(npt, i, j, 3, 3, wet, values, distances, candidates,
                                                         2.0f, kNoData));
                }
            }
        }
    }
    // Values whose sum stays in range keep the single-precision result: (10 / 2 + 20 / 2) / 1,
    // formed in single precision.
    EXPECT_EQ(grids::IDWNEIGHBOURVALUE(2, 2, 3, 3, std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1},
                                       std::vector<float>{10.0f, 0, 0, 0, 0, 0, 0, 0, 20.0f}, 2.0f),
              [] {
                  const float w = 1.0f / std::pow(std::sqrt(2.0f), 2.0f);
                  return ((w * 10.0f) + (w * 20.0f)) / (w + w);
              }());
}

// A plane of levels over the coarse centres is carried exactly onto every fine centre inside
// the squares of centres; the wet state comes from the nearest centre, halves to the west and
// south.
TEST_F(RemapTest, TinLevelsFollowAPlane) {
    const RemapFrame coarse{4, 5, 100.0, 200.0, 10.0, 10.0};
    const RemapFrame fine{20, 25, 100.0, 200.0, 2.0, 2.0};
    const auto plane = [](double x, double y) { return float(5.0 + 0.01 * x - 0.02 * y); };
    grids::Grid L = makeGrid(4, 5, 0.0f);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j) L(i, j) = plane(100 + (j - 0.5) * 10, 200 + (i - 0.5) * 10);
    L(4, 5) = kNoData;  // a dry corner: the fine cells nearest to it stay dry
    grids::Grid K = makeGrid(4, 5, 0.0f);
    (void)K.assign(L);
    K(4, 5) = plane(145, 235);
    grids::Grid H = makeGrid(20, 25, 0.0f);
    FineState S(500, 7);
    remapTinLevels(coarse, fine, L, K, kNoData, 0.0f, H, S);
    int wetCount = 0;
    for (int i = 1; i <= 20; ++i) {
        for (int j = 1; j <= 25; ++j) {
            const double x = 100 + (j - 0.5) * 2, y = 200 + (i - 0.5) * 2;
            const bool inside = x >= 105 && x < 145 && y >= 205 && y < 235;
            const bool nearDry = x > 140 && y > 230;
            const std::int8_t s = S[at(fine, i, j)];
            if (inside && !nearDry) {
                ++wetCount;
                ASSERT_EQ(s, kFineWet) << i << "," << j;
                EXPECT_NEAR(H(i, j), plane(x, y), 2e-5) << i << "," << j;
            } else {
                EXPECT_EQ(s, kFineUndecided) << i << "," << j;
                EXPECT_EQ(H(i, j), kNoData);
            }
        }
    }
    EXPECT_EQ(wetCount, 15 * 20 - 4);

    // A fine centre exactly halfway between coarse centres takes the state of the south-western
    // one: fine centres (110, 210) and (120, 210) between coarse centres 105, 115, 125 and rows
    // 205, 215.
    const RemapFrame halves{1, 2, 105.0, 205.0, 10.0, 10.0};
    grids::Grid H2 = makeGrid(1, 2, 0.0f);
    FineState S2(2);
    grids::Grid L2 = makeGrid(4, 5, 20.0f);
    L2(1, 1) = kNoData;
    remapTinLevels(coarse, halves, L2, K, kNoData, 0.0f, H2, S2);
    EXPECT_EQ(S2[at(halves, 1, 1)], kFineUndecided);
    EXPECT_EQ(S2[at(halves, 1, 2)], kFineWet);
    // A coarse grid of one row gives no square at all.
    const RemapFrame oneRow{1, 5, 100.0, 200.0, 10.0, 10.0};
    grids::Grid L1 = makeGrid(1, 5, 20.0f);
    remapTinLevels(oneRow, fine, L1, L1, kNoData, 0.0f, H, S);
    for (float v : H) EXPECT_EQ(v, kNoData);
}

// Where the grids lie does not change the cells or the levels: the same case at cell sizes 0.1
// and 0.2 at map-sized origins (corners and sizes as their headers' text gives them) gives, by
// triangulation, inverse distance and the nearest centre, the wet states and levels it gives at
// cell size 0.5 at the origin. The fine cells are half the coarse ones and their centres lie on
// the coarse lines (the DEM's corner half a fine cell off); the levels lie on a plane over two wet
// coarse columns, so the fine cells on the east edge of the last wet column keep theirs.
TEST_F(RemapTest, SameCellsAndLevelsAtAnyCellSizeAndOrigin) {
    struct Result {
        FineState tinS, idwS;
        std::vector<float> tinH, idwH, nearH;
    };
    const auto run = [](double cs, double x0, double y0) {
        const RemapFrame coarse{5, 5, x0, y0, 2 * cs, 2 * cs};
        const RemapFrame fine{9, 9, x0 + 0.5 * cs, y0 + 0.5 * cs, cs, cs};
        grids::Grid L = makeGrid(5, 5, kNoData);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 2; ++j) L(i, j) = 10.0f + 0.25f * float(j) + 0.125f * float(i);
        grids::Grid K = makeGrid(5, 5, kNoData);
        std::vector<std::uint8_t> wet(25), flags(25, 1);
        remapWetFlags(L, kNoData, 0.0f, wet);
        remapFillNeighbours(L, wet, flags, kNoData, K);
        grids::Grid Z = makeGrid(9, 9, 0.5f);
        grids::Grid H = makeGrid(9, 9, 0.0f);
        Result r;
        r.tinS.resize(81);
        remapTinLevels(coarse, fine, L, K, kNoData, 0.0f, H, r.tinS);
        r.tinH.assign(H.data(), H.data() + H.size());
        r.idwS.resize(81);
        remapIdwLevels(coarse, fine, L, K, Z, kNoData, kNoData, 0.0f, H, r.idwS);
        FineExtension(coarse, fine, K, Z, kNoData, kNoData, H, r.idwS).pass();
        r.idwH.assign(H.data(), H.data() + H.size());
        remapNearestOntoFine(coarse, fine, K, r.idwS, kNoData, H);
        r.nearH.assign(H.data(), H.data() + H.size());
        return r;
    };
    const Result exact = run(0.5, 0.0, 0.0);
    // The east edge of the second coarse column: fine column 4, inside the squares' rows.
    EXPECT_EQ(exact.tinS[at(RemapFrame{9, 9, 0, 0, 1, 1}, 5, 4)], kFineWet);
    for (const auto& [cs, x0, y0] :
         {std::tuple{0.1, 271000.0, 5862000.0}, std::tuple{0.2, 271000.0, 5862000.0},
          std::tuple{0.1, 512000.0, 6000000.0}}) {
        const Result r = run(cs, x0, y0);
        EXPECT_EQ(r.tinS, exact.tinS) << cs << " at " << x0;
        EXPECT_EQ(r.tinH, exact.tinH) << cs << " at " << x0;
        EXPECT_EQ(r.idwS, exact.idwS) << cs << " at " << x0;
        EXPECT_EQ(r.idwH, exact.idwH) << cs << " at " << x0;
        EXPECT_EQ(r.nearH, exact.nearH) << cs << " at " << x0;
    }
}

// The Part-literal pass loop of the growth, over a fully computed level grid, as the reference
// for FineExtension (which visits only the cells a pass can reach and forms levels lazily).
struct Reference {
    RemapFrame coarse, fine;
    std::vector<float> h;
    std::vector<int> s;
};

Reference referenceIdw(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& L,
                       const grids::Grid& K, const grids::Grid& Z, float demNodata, int limit,
                       std::vector<std::int64_t>& counts) {
    Reference r{coarse, fine, std::vector<float>(std::size_t(Z.size())),
                std::vector<int>(std::size_t(Z.size()), -9999)};
    const std::span<const float> k(K.data(), std::size_t(K.size()));
    for (int i = 1; i <= fine.nrows; ++i) {
        for (int j = 1; j <= fine.ncols; ++j) {
            const std::size_t p = at(fine, i, j);
            const double x = fine.xll + (j - 1) * fine.cellsize + 0.5 * fine.cellsize;
            const double y = fine.yll + (i - 1) * fine.cellsizeY + 0.5 * fine.cellsizeY;
            // The level at the fine centre in the coarse grid's own units (snapped onto its lines
            // and centres), the same plane as over the map.
            const double u = geometry::snapToGridLine((fine.xll - coarse.xll) / coarse.cellsize +
                                                      (j - 0.5) * (fine.cellsize / coarse.cellsize));
            const double v = geometry::snapToGridLine((fine.yll - coarse.yll) / coarse.cellsizeY +
                                                      (i - 0.5) * (fine.cellsizeY / coarse.cellsizeY));
            float h =
                grids::GRIDVALUEATPOINT(u, v, 0.0, 0.0, coarse.ncols, coarse.nrows, 1.0, 1.0, k, kNoData);
            // (no level over ground without data, as the kernel does)
            if (h < Z.data()[p] || !(std::fabs(Z.data()[p] - demNodata) > 0.1f)) h = kNoData;
            r.h[p] = h;
            const int jc = int(std::round((x - coarse.xll + 0.5 * coarse.cellsize) / coarse.cellsize));
            const int ic = int(std::round((y - coarse.yll + 0.5 * coarse.cellsizeY) / coarse.cellsizeY));
            if (jc >= 1 && jc <= coarse.ncols && ic >= 1 && ic <= coarse.nrows &&
                L(ic, jc) > (kNoData + 0.0f) + 0.1f)
                r.s[p] = 1;
        }
    }
    auto S = [&](int i, int j) { return r.s[at(fine, i, j)]; };
    std::int64_t count = 1;
    for (int it = 1; it <= limit && count > 0; ++it) {
        count = 0;
        for (int i = 1; i <= fine.nrows; ++i) {
            for (int j = 1; j <= fine.ncols; ++j) {
                const std::size_t p = at(fine, i, j);
                if (r.s[p] == 1 || r.s[p] == -1) continue;
                const bool reached = (j > 1 && S(i, j - 1) == 1) || (j < fine.ncols && S(i, j + 1) == 1) ||
                                     (i > 1 && S(i - 1, j) == 1) || (i < fine.nrows && S(i + 1, j) == 1);
                if (!reached) continue;
                if (r.h[p] >= Z.data()[p] && std::fabs(Z.data()[p] - demNodata) > 0.1f) {
                    r.s[p] = 1;
                    ++count;
                } else {
                    r.s[p] = -1;
                }
            }
        }
        counts.push_back(count);
    }
    for (std::size_t p = 0; p < r.h.size(); ++p)
        if (r.s[p] != 1) r.h[p] = kNoData;
    return r;
}

TEST_F(RemapTest, GrowthMatchesThePassLoopOnRandomGrids) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int trial = 0; trial < 12; ++trial) {
        const RemapFrame coarse{7 + trial % 3, 9, 1000.0, 2000.0, 10.0, 10.0};
        const RemapFrame fine{40 + trial, 52 - trial, 990.0 + trial, 1995.0, 2.0, 2.0};
        grids::Grid L = makeGrid(coarse.nrows, coarse.ncols, kNoData);
        grids::Grid K = makeGrid(coarse.nrows, coarse.ncols, kNoData);
        for (float& v : L) v = u(rng) < 0.4f ? 10.0f + u(rng) : kNoData;
        for (std::int64_t p = 0; p < K.size(); ++p)
            K.data()[p] = L.data()[p] != kNoData || u(rng) < 0.6f ? 10.0f + u(rng) : kNoData;
        grids::Grid Z = makeGrid(fine.nrows, fine.ncols, 0.0f);
        // Ground around the levels, in smooth hills, with a few holes.
        for (int i = 1; i <= fine.nrows; ++i)
            for (int j = 1; j <= fine.ncols; ++j)
                Z(i, j) = u(rng) < 0.02f ? kNoData
                                         : 10.3f + 0.6f * std::sin(i * 0.3f + trial) * std::cos(j * 0.25f) +
                                               0.2f * u(rng);
        const int limit = trial % 4 == 0 ? 3 : 1000;
        std::vector<std::int64_t> expectedCounts;
        const Reference ref = referenceIdw(coarse, fine, L, K, Z, kNoData, limit, expectedCounts);

        grids::Grid H = makeGrid(fine.nrows, fine.ncols, 0.0f);
        FineState S(std::size_t(Z.size()));
        remapIdwLevels(coarse, fine, L, K, Z, kNoData, kNoData, 0.0f, H, S);
        FineExtension growth(coarse, fine, K, Z, kNoData, kNoData, H, S);
        std::vector<std::int64_t> counts;
        std::int64_t count = 1;
        for (int it = 1; it <= limit && count > 0; ++it) counts.push_back(count = growth.pass());
        remapKeepWetLevels(S, kNoData, H);
        EXPECT_EQ(counts, expectedCounts) << "trial " << trial;
        for (std::size_t p = 0; p < ref.s.size(); ++p) {
            const int s = S[p] == kFineUndecided ? -9999 : S[p];
            ASSERT_EQ(s, ref.s[p]) << "trial " << trial << " cell " << p;
            ASSERT_EQ(H.data()[p], ref.h[p]) << "trial " << trial << " cell " << p;
        }
    }
}

TEST_F(RemapTest, DepthsAndNearestCentres) {
    const RemapFrame coarse{2, 2, 0.0, 0.0, 10.0, 10.0};
    grids::Grid Z = makeGrid(1, 5, 1.0f);
    grids::Grid H = makeGrid(1, 5, 2.0f);
    grids::Grid D = makeGrid(1, 5, 0.0f);
    Z(1, 2) = 2.0f;     // level on the ground: depth 0
    Z(1, 3) = kNoData;  // ground without data: no level, no depth
    H(1, 4) = 0.5f;     // level below the ground
    FineState S{kFineWet, kFineWet, kFineWet, kFineWet, kFineUndecided};  // row 1, columns 1-5
    remapDepths(Z, kNoData, kNoData, S, H, D);
    EXPECT_EQ(D(1, 1), 1.0f);
    EXPECT_EQ(D(1, 2), 0.0f);
    EXPECT_EQ(D(1, 3), kNoData);
    EXPECT_EQ(H(1, 3), kNoData);
    EXPECT_EQ(D(1, 4), kNoData);
    EXPECT_EQ(H(1, 4), kNoData);
    EXPECT_EQ(D(1, 5), kNoData);
    EXPECT_EQ(H(1, 5), kNoData);
    EXPECT_EQ(S, (FineState{kFineWet, kFineWet, kFineDry, kFineDry, kFineUndecided}));

    // Nearest centres (coarse columns at x = 5 and 15): fine centres west of the grid take the
    // edge column, 7.5 the first, 12.5 the second, and those east of the grid the last.
    const RemapFrame wide{1, 7, -10.0, 0.0, 5.0, 5.0};  // x = -7.5, -2.5, ..., 22.5
    grids::Grid K = makeGrid(2, 2, 0.0f);
    K(1, 1) = 11.0f;
    K(1, 2) = 12.0f;
    FineState all(7, kFineWet);
    all[at(wide, 1, 3)] = kFineDry;
    grids::Grid H7 = makeGrid(1, 7, 0.0f);
    remapNearestOntoFine(coarse, wide, K, all, kNoData, H7);
    const float expected[7] = {11.0f, 11.0f, kNoData, 11.0f, 12.0f, 12.0f, 12.0f};
    for (int j = 1; j <= 7; ++j) EXPECT_EQ(H7(1, j), expected[j - 1]) << j;
    // Halfway (x = 5): the western centre.
    const RemapFrame half{1, 1, 2.5, 0.0, 5.0, 5.0};
    grids::Grid H1 = makeGrid(1, 1, 0.0f);
    remapNearestOntoFine(coarse, half, K, FineState{kFineWet}, kNoData, H1);
    EXPECT_EQ(H1(1, 1), 11.0f);
}

}  // namespace
}  // namespace gm::gridops::remap_test
