// Block resampling: tile counts, partial tiles at the north and east edges, the three methods
// and the coarse cell size.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "gridops/resample.h"
#include "support/stop_capture.h"

namespace gm::gridops::resample_test {
namespace {

constexpr float N = -9999.0f;

// A grid from rows given north first, as in a grid file.
grids::Grid gridOf(int nrows, int ncols, const std::vector<float>& northFirst) {
    grids::Grid g;
    EXPECT_EQ(g.allocate(nrows, ncols), 0);
    std::copy(northFirst.begin(), northFirst.end(), g.begin());
    return g;
}

std::vector<float> resampled(const grids::Grid& in, int f, BlockMethod method, float nodata = N) {
    grids::Grid out;
    EXPECT_EQ(out.allocate(blockCount(in.nrows(), f), blockCount(in.ncols(), f)), 0);
    resampleBlocks(in, f, method, nodata, out);
    return std::vector<float>(out.begin(), out.end());
}

TEST(BlockResample, CountsAndLastTiles) {
    struct Case {
        int n, f, count, last;
    };
    for (const Case& c : std::vector<Case>{{10, 3, 4, 1},
                                           {7, 3, 3, 1},
                                           {9, 3, 3, 3},
                                           {1, 5, 1, 1},
                                           {8, 1, 8, 1},
                                           {16777217, 1, 16777217, 1},
                                           {16777219, 3, 5592407, 1},
                                           {std::numeric_limits<int>::max(), 2, 1073741824, 1},
                                           {5, std::numeric_limits<int>::max(), 1, 5}}) {
        EXPECT_EQ(blockCount(c.n, c.f), c.count) << c.n << " / " << c.f;
        EXPECT_EQ(lastBlockSize(c.n, c.f), c.last) << c.n << " / " << c.f;
    }
    EXPECT_EQ(blockCount(0, 3), 0);
}

TEST(BlockResample, CellSizeIsSinglePrecision) {
    const double input = static_cast<double>(0.1f);
    // 3 x 0.1f = 0.30000000447... in double, held as the float 0.30000001192...
    EXPECT_EQ(blockCellSize(input, 3), 0.30000001192092896);
    EXPECT_EQ(blockCellSize(input, 3), static_cast<double>(static_cast<float>(3.0 * input)));
    EXPECT_EQ(blockCellSize(25.0, 4), 100.0);
    EXPECT_EQ(blockCellSize(2.5, 1), 2.5);
    EXPECT_EQ(blockCellSize(3.0e38, 2), std::numeric_limits<double>::infinity());
    // A cell size as a header's text gives it (0.1, not a single-precision number) stays in double.
    EXPECT_EQ(blockCellSize(0.1, 3), 3 * 0.1);
    EXPECT_EQ(blockCellSize(0.2, 2), 0.4);
}

TEST(BlockResample, TenBySevenByThreeTakesPartialTilesAtTheNorthAndEast) {
    // Cell (i, j) holds 100 i + j; row 1 is the south row, stored last.
    grids::Grid in;
    ASSERT_EQ(in.allocate(10, 7), 0);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 7; ++j) in(i, j) = float(100 * i + j);
    grids::Grid out;
    ASSERT_EQ(out.allocate(4, 3), 0);
    std::vector<int> rows;
    resampleBlocks(in, 3, BlockMethod::average, N, out, [&](int i) { rows.push_back(i); });
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4}));
    // South-west tile: rows 1-3, columns 1-3: mean 200 + 2.
    EXPECT_EQ(out(1, 1), 202.0f);
    EXPECT_EQ(out(1, 3), 207.0f);   // column 7 alone
    EXPECT_EQ(out(4, 1), 1002.0f);  // row 10 alone
    EXPECT_EQ(out(4, 3), 1007.0f);  // row 10, column 7
    EXPECT_EQ(out(3, 2), 805.0f);   // rows 7-9, columns 4-6

    grids::Grid minimum, maximum;
    ASSERT_EQ(minimum.allocate(4, 3), 0);
    ASSERT_EQ(maximum.allocate(4, 3), 0);
    resampleBlocks(in, 3, BlockMethod::minimum, N, minimum);
    resampleBlocks(in, 3, BlockMethod::maximum, N, maximum);
    EXPECT_EQ(minimum(2, 2), 404.0f);
    EXPECT_EQ(maximum(2, 2), 606.0f);
    EXPECT_EQ(maximum(4, 3), 1007.0f);
    EXPECT_EQ(minimum(1, 3), 107.0f);
}

TEST(BlockResample, MethodsOnNoDataAndExtremeValues) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // One 2 x 2 tile per case, north row first.
    struct Case {
        const char* what;
        std::vector<float> tile;
        float nodata, average, minimum, maximum;
    };
    const std::vector<Case> cases = {
        {"all NODATA", {N, N, N, N}, N, N, N, N},
        {"average skips NODATA", {1.0f, 2.0f, N, N}, N, 1.5f, 1.0f, 2.0f},
        {"minimum above 100000", {150000.0f, N, N, 200000.0f}, N, 175000.0f, 150000.0f, 200000.0f},
        {"minimum exactly 100000", {100000.0f, N, N, N}, N, 100000.0f, 100000.0f, 100000.0f},
        {"maximum below NODATA", {-3.0f, -5.0f, N, N}, 9999.0f, -4.0f, -5.0f, -3.0f},
        {"negatives", {-3.0f, -5.0f, N, N}, N, -4.0f, -5.0f, -3.0f},
        {"one value", {N, N, 2.0f, N}, N, 2.0f, 2.0f, 2.0f},
        // A NaN cell holds no value: with a NaN NODATA_value (as GDAL writes it) or any other.
        {"NaN cells skipped", {kNaN, 1.0f, N, 3.0f}, N, 2.0f, 1.0f, 3.0f},
        {"NaN NODATA_value", {kNaN, 1.0f, kNaN, 3.0f}, kNaN, 2.0f, 1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> tile = c.tile;
        for (float& v : tile)
            if (v == N) v = c.nodata;
        grids::Grid in = gridOf(2, 2, tile);
        EXPECT_EQ(resampled(in, 2, BlockMethod::average, c.nodata)[0], c.average) << c.what;
        EXPECT_EQ(resampled(in, 2, BlockMethod::minimum, c.nodata)[0], c.minimum) << c.what;
        EXPECT_EQ(resampled(in, 2, BlockMethod::maximum, c.nodata)[0], c.maximum) << c.what;
    }
}

TEST(BlockResample, AverageSumsInDoublePrecision) {
    // 2^24 + 1 + 1 - 2^24 in single precision loses the ones; in double it keeps them.
    grids::Grid in = gridOf(1, 4, {16777216.0f, 1.0f, 1.0f, -16777216.0f});
    EXPECT_EQ(resampled(in, 4, BlockMethod::average)[0], 0.5f);
    // The quotient rounded once to single: 1/3 of (0.1f + 0.2f + 0.4f).
    grids::Grid in3 = gridOf(1, 3, {0.1f, 0.2f, 0.4f});
    const double sum = double(0.1f) + double(0.2f) + double(0.4f);
    EXPECT_EQ(resampled(in3, 3, BlockMethod::average)[0], static_cast<float>(sum / 3.0));
}

TEST(BlockResample, FactorOneCopiesAndLargeFactorsGiveOneCell) {
    std::vector<float> values{1, 2, N, 4, 5, 6};
    grids::Grid in = gridOf(2, 3, values);
    for (BlockMethod m : {BlockMethod::average, BlockMethod::minimum, BlockMethod::maximum})
        EXPECT_EQ(resampled(in, 1, m), values);
    EXPECT_EQ(resampled(in, std::numeric_limits<int>::max(), BlockMethod::average),
              (std::vector<float>{18.0f / 5.0f}));
    EXPECT_EQ(resampled(in, 1000, BlockMethod::maximum), (std::vector<float>{6.0f}));
}

class ResampleMisuse : public grids::StopCapture {};

TEST_F(ResampleMisuse, BadFactorOrOutputSizeStops) {
    grids::Grid in = gridOf(2, 2, {1, 2, 3, 4});
    grids::Grid out;
    ASSERT_EQ(out.allocate(1, 1), 0);
    EXPECT_NE(stops([&] { resampleBlocks(in, 0, BlockMethod::average, N, out); }).find("Should not be here"),
              std::string::npos);
    EXPECT_NE(stops([&] { resampleBlocks(in, 1, BlockMethod::average, N, out); }).find("resampleBlocks"),
              std::string::npos);
    EXPECT_NE(stops([] { blockCount(3, -1); }).find("blockCount"), std::string::npos);
}

}  // namespace
}  // namespace gm::gridops::resample_test
