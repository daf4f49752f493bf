// The grid value at a point and the orientation test.
#include "grids/gridvalue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "geometry/gridcells.h"
#include "support/message_fixture.h"

namespace gm::grids {
namespace {

constexpr float kNoData = -9999.0f;

// A grid of nrows x ncols values given row by row from row 1 (the south) upward.
struct TestGrid {
    int nrows;
    int ncols;
    std::vector<float> values;
    TestGrid(int rows, int cols, std::initializer_list<float> southFirst)
        : nrows(rows), ncols(cols), values(std::size_t(rows) * std::size_t(cols), 0.0f) {
        auto it = southFirst.begin();
        for (int i = 1; i <= rows; ++i) {
            for (int j = 1; j <= cols; ++j)
                values[std::size_t(geometry::cellIndex(rows, cols, i, j))] = *it++;
        }
    }
    float at(double x, double y, double xll, double yll, double size) const {
        return GRIDVALUEATPOINT(x, y, xll, yll, ncols, nrows, size, size, values, kNoData);
    }
};

TEST(Orient2d, SignOfTheTurn) {
    EXPECT_EQ(ORIENT2D_8(0, 0, 1, 0, 0, 1), 1.0f);
    EXPECT_EQ(ORIENT2D_8(0, 0, 0, 1, 1, 0), -1.0f);
    EXPECT_EQ(ORIENT2D_8(0, 0, 1, 1, 3, 3), 0.0f);
    EXPECT_EQ(ORIENT2D(0, 0, 1, 0, 0, 1), 1.0f);
    EXPECT_EQ(ORIENT2D(2, 2, 4, 4, -1, -1), 0.0f);
    // Double differences far from the origin: the single twin has lost the offset.
    EXPECT_FLOAT_EQ(ORIENT2D_8(500000.0, 6000000.0, 500000.1, 6000000.0, 500000.0, 6000000.1), 0.01f);
    EXPECT_EQ(ORIENT2D(500000.0f, 6000000.0f, 500000.1f, 6000000.0f, 500000.0f, 6000000.1f), 0.0f);
}

// Three columns, two rows on a 10 m grid at (100, 200): the values follow the plane
// f(x, y) = (x - 100) / 10 + 0.3 (y - 200) - 1 at the cell centres.
TEST(GridValueAtPoint, LinearBetweenCentresAndFlatBeyondThem) {
    const TestGrid g(2, 3, {1, 2, 3, 4, 5, 6});
    auto plane = [](double x, double y) { return (x - 100.0) / 10.0 + 0.3 * (y - 200.0) - 1.0; };
    struct Case {
        double x, y;
        double expected;
        double tolerance;  // the corners of the triangles are pushed out by 1/10000 of a cell
    };
    const Case cases[] = {
        {105, 205, 1, 1e-3},  // a cell centre
        {112, 207, plane(112, 207), 1e-3},
        {118, 212, plane(118, 212), 1e-3},
        {110, 210, plane(110, 210), 1e-3},  // the centre of a square of four centres
        {121, 214.9, plane(121, 214.9), 1e-3},
        // Beyond the outer centres the square repeats the outermost row or column.
        {102, 203, 1, 0},  // south-west corner: all four corners are cell (1, 1)
        {128, 203, 3, 0},
        {128, 210, 4.5, 0},  // east of the last centres: linear in y only
        {103, 217, 4, 0},
        {95, 205, 1, 1e-3},     // half a cell west of the grid
        {134.9, 215, 6, 1e-3},  // just under half a cell east of it
        {115, 224.9, 5, 1e-3},  // just under half a cell north of it
        {115, 190.1, 2, 1e-3},  // just under one cell south of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_NEAR(g.at(c.x, c.y, 100, 200, 10), c.expected, c.tolerance);
    }
}

TEST(GridValueAtPoint, OutsideTheGridGivesNoData) {
    const TestGrid g(2, 3, {1, 2, 3, 4, 5, 6});
    const double points[][2] = {
        {89.4, 205},   // more than one cell west
        {135, 205},    // half a cell east
        {115, 225},    // half a cell north
        {115, 189.9},  // more than one cell south
        {1e300, 205},
        {-1e300, 205},
        {115, 1e300},
        {std::numeric_limits<double>::quiet_NaN(), 205},
        {std::numeric_limits<double>::infinity(), 205},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
        EXPECT_EQ(g.at(p[0], p[1], 100, 200, 10), kNoData);
    }
    // An empty grid has nothing to offer.
    EXPECT_EQ(GRIDVALUEATPOINT(0.5, 0.5, 0, 0, 0, 0, 1, 1, {}, kNoData), kNoData);
}

TEST(GridValueAtPoint, ConstantGridGivesItsValueEverywhere) {
    const TestGrid g(3, 4,
                     {7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f});
    for (double x = -0.95; x < 4.5; x += 0.173) {
        for (double y = -0.95; y < 3.5; y += 0.131) {
            ASSERT_EQ(g.at(x, y, 0, 0, 1), 7.25f) << x << ", " << y;
        }
    }
}

// A 2 x 2 grid of unit cells: which corners hold data decides the value at the square's
// centre and the value of a missing corner of the point's triangle.
TEST(GridValueAtPoint, NoDataCornersAreReplaced) {
    constexpr float N = kNoData;
    struct Case {
        const char* what;
        std::initializer_list<float> southFirst;  // LL, LR, UL, UR
        double x, y;
        double expected;
    };
    const Case cases[] = {
        // Left triangle (a = UL, b = LL): a missing, so a = b = 10; c, d missing: centre 10.
        {"only the point's cell", {10, N, N, N}, 0.7, 0.9, 10},
        // Left triangle, a = UL missing (takes 10), c = LR and d = UR hold data: centre
        // (10 + 10 + 20 + 30) / 4 = 17.5; along the ray from the centre: 17.5 - 7.5 * 0.8.
        {"both others", {10, 20, N, 30}, 0.6, 0.9, 11.5},
        // Bottom triangle (a = LL, b = LR): only c = UR holds data: centre (10 + 30) / 2.
        {"only c", {10, 20, N, 30}, 0.9, 0.6, 15},
        // Left triangle (a = UL 40, b = LL 10): only d = UR holds data: centre (10 + 30) / 2.
        {"only d", {10, N, 40, 30}, 0.6, 0.9, 21},
        // Right triangle (a = LR, b = UR): b missing takes 20; centre (20 + 20 + 30 + 10) / 4.
        {"b missing", {10, 20, 30, N}, 1.4, 0.8, 20},
        // A value within 0.001 of the no-data value counts as no-data.
        {"near no-data", {10, -9999.0005f, -9998.9995f, -9999.0f}, 0.7, 0.9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestGrid g(2, 2, c.southFirst);
        EXPECT_NEAR(g.at(c.x, c.y, 0, 0, 1), c.expected, 1e-3);
    }
    // The cell that holds the point has no data: no-data, whatever its neighbours hold.
    const TestGrid hole(2, 2, {10, 20, 30, N});
    EXPECT_EQ(hole.at(1.6, 1.6, 0, 0, 1), kNoData);
    EXPECT_EQ(hole.at(1.9, 1.2, 0, 0, 1), kNoData);
    EXPECT_NE(hole.at(0.9, 1.2, 0, 0, 1), kNoData);
}

class GridValueFailures : public core::MessageFixture {};

TEST_F(GridValueFailures, CellSizeAndShortArray) {
    const std::vector<float> v(4, 1.0f);
    EXPECT_THROW(GRIDVALUEATPOINT(0.5, 0.5, 0, 0, 2, 2, 0.0, 1.0, v, kNoData), core::FatalExit);
    EXPECT_NE(output().find("ERROR - Cell size 0. given to GRIDVALUEATPOINT is not a positive number."),
              std::string::npos);
    EXPECT_THROW(GRIDVALUEATPOINT(0.5, 0.5, 0, 0, 3, 2, 1.0, 1.0, v, kNoData), core::FatalExit);
    EXPECT_NE(output().find("Should not be here [GRIDVALUEATPOINT]"), std::string::npos);
}

}  // namespace
}  // namespace gm::grids
