// Interpolation factors of a triangulation over a grid.
#include "grids/interpfactors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/gridcells.h"
#include "grids/gridvalue.h"
#include "support/message_fixture.h"

namespace gm::grids {
namespace {

// A grid of unit cells (unless told otherwise) with its result arrays, and the triangulation
// laid over it.
struct Factors {
    int nrows, ncols;
    double xll = 0.0, yll = 0.0, size = 1.0;
    std::vector<double> x, y;
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> crossings, element;
    std::vector<float> side, ray;

    Factors(int rows, int cols) : nrows(rows), ncols(cols) {
        const std::size_t n = std::size_t(rows) * std::size_t(cols);
        crossings.assign(n, 0);
        element.assign(n, -1);
        side.assign(n, -1.0f);
        ray.assign(n, -1.0f);
    }
    int node(double px, double py) {
        x.push_back(px);
        y.push_back(py);
        return static_cast<int>(x.size());
    }
    void triangle(int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); }
    void run() {
        CALCREMAPFACTORS(xll, yll, size, size, crossings, element, side, ray, nrows, ncols, triangles,
                         static_cast<int>(triangles.size() / 3), x, y, static_cast<int>(x.size()));
    }
    std::size_t at(int i, int j) const { return std::size_t(geometry::cellIndex(nrows, ncols, i, j)); }
    // The value spread from the node values by the factors of cell (i, j).
    double spread(int i, int j, const std::vector<float>& nodeValue) const {
        const std::size_t p = at(i, j);
        const int e = element[p];
        const float v1 = nodeValue[std::size_t(triangles[std::size_t(e - 1) * 3] - 1)];
        const float v2 = nodeValue[std::size_t(triangles[std::size_t(e - 1) * 3 + 1] - 1)];
        const float v3 = nodeValue[std::size_t(triangles[std::size_t(e - 1) * 3 + 2] - 1)];
        return v3 + ((v1 + (v2 - v1) * side[p]) - v3) * ray[p];
    }
    double centreX(int j) const { return xll + (j - 0.5) * size; }
    double centreY(int i) const { return yll + (i - 0.5) * size; }
};

using InterpFactorsTest = core::MessageFixture;

TEST_F(InterpFactorsTest, CentroidMidSideAndCorner) {
    Factors f(10, 10);
    const int a = f.node(0.5, 0.5), b = f.node(6.5, 0.5), c = f.node(3.5, 6.5);
    f.triangle(a, b, c);
    f.run();
    struct Case {
        const char* what;
        int i, j;
        float s, t;
    };
    const Case cases[] = {
        {"centroid (3.5, 2.5)", 3, 4, 0.5f, 2.0f / 3.0f},
        {"midpoint of side 1-2", 1, 4, 0.5f, 1.0f},
        {"node 1", 1, 1, 0.0f, 1.0f},
        {"node 2", 1, 7, 1.0f, 1.0f},
        {"on side 1-3", 3, 2, 0.0f, 2.0f / 3.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(f.element[f.at(k.i, k.j)], 1);
        EXPECT_NEAR(f.side[f.at(k.i, k.j)], k.s, 1e-5);
        EXPECT_NEAR(f.ray[f.at(k.i, k.j)], k.t, 1e-5);
    }
    // Every centre inside the closed triangle is assigned, every one outside is not and keeps
    // zeros.
    int assigned = 0;
    for (int i = 1; i <= 10; ++i) {
        for (int j = 1; j <= 10; ++j) {
            const double px = f.centreX(j), py = f.centreY(i);
            const bool inside = ORIENT2D_8(0.5, 0.5, 6.5, 0.5, px, py) >= 0 &&
                                ORIENT2D_8(6.5, 0.5, 3.5, 6.5, px, py) >= 0 &&
                                ORIENT2D_8(3.5, 6.5, 0.5, 0.5, px, py) >= 0;
            const std::size_t p = f.at(i, j);
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            EXPECT_EQ(f.element[p], inside ? 1 : 0);
            if (!inside) {
                EXPECT_EQ(f.side[p], 0.0f);
                EXPECT_EQ(f.ray[p], 0.0f);
            }
            assigned += inside;
        }
    }
    EXPECT_EQ(assigned, 7 + 5 + 5 + 3 + 3 + 1 + 1);
    EXPECT_EQ(output(),
              "\nCalculating grid interpolation factors...\nElement: \n"
              "Finished calculating grid interpolation factors.\n");
}

// Four triangles around an inner node cover a square far from the origin: the spread values
// reproduce a plane, every centre of the square is assigned, and a centre on the edge shared by
// two triangles goes to the later one.
TEST_F(InterpFactorsTest, TriangulationReproducesAPlane) {
    Factors f(40, 50);
    f.xll = 500000.0;
    f.yll = 6000000.0;
    f.size = 2.0;
    const double x0 = f.xll, y0 = f.yll;
    const int sw = f.node(x0 + 1, y0 + 1), se = f.node(x0 + 99, y0 + 1);
    const int ne = f.node(x0 + 99, y0 + 79), nw = f.node(x0 + 1, y0 + 79);
    const int mid = f.node(x0 + 37.3, y0 + 41.9);
    f.triangle(sw, se, mid);
    f.triangle(se, ne, mid);
    f.triangle(ne, nw, mid);
    f.triangle(nw, sw, mid);
    f.run();
    auto plane = [&](double px, double py) { return 100.0 + 2.0 * (px - x0) - 3.0 * (py - y0); };
    std::vector<float> values;
    for (std::size_t k = 0; k < f.x.size(); ++k) values.push_back(float(plane(f.x[k], f.y[k])));
    for (int i = 1; i <= 40; ++i) {
        for (int j = 1; j <= 50; ++j) {
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            ASSERT_GE(f.element[f.at(i, j)], 1);
            EXPECT_NEAR(f.spread(i, j, values), plane(f.centreX(j), f.centreY(i)), 2e-3);
        }
    }
    // The centre (x0 + 1, y0 + 1) is node sw, shared by triangles 1 and 4.
    EXPECT_EQ(f.element[f.at(1, 1)], 4);
}

TEST_F(InterpFactorsTest, SharedEdgeGoesToTheLaterTriangle) {
    Factors f(8, 8);
    const int sw = f.node(0.5, 0.5), ne = f.node(6.5, 6.5);
    const int nw = f.node(0.5, 6.5), se = f.node(6.5, 0.5);
    f.triangle(sw, ne, nw);  // above the diagonal
    f.triangle(sw, se, ne);  // below it
    f.run();
    for (int i = 1; i <= 8; ++i) {
        for (int j = 1; j <= 8; ++j) {
            const int expected = (i > 7 || j > 7) ? 0 : (i > j ? 1 : 2);
            EXPECT_EQ(f.element[f.at(i, j)], expected) << i << ", " << j;
        }
    }
}

TEST_F(InterpFactorsTest, TrianglesOutsideOrAcrossTheGridEdge) {
    Factors f(5, 5);
    // Entirely outside (east, south-west and far away): nothing.
    f.triangle(f.node(10, 1), f.node(12, 1), f.node(11, 3));
    f.triangle(f.node(-5, -5), f.node(-1, -5), f.node(-3, -0.2));
    f.triangle(f.node(1e300, 1e300), f.node(2e300, 1e300), f.node(1e300, 3e300));
    // Across the west edge: only the cells of the grid it covers.
    f.triangle(f.node(-3.5, 0.5), f.node(2.5, 0.5), f.node(-3.5, 4.5));
    f.run();
    int assigned = 0;
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            const int e = f.element[f.at(i, j)];
            EXPECT_TRUE(e == 0 || e == 4);
            assigned += e == 4;
        }
    }
    // Row 1: columns 1-3; row 2 (y = 1.5): x <= 1.0, column 1; row 3 (y = 2.5): x <= -0.5.
    EXPECT_EQ(assigned, 4);
    EXPECT_EQ(f.element[f.at(2, 1)], 4);
    EXPECT_EQ(f.element[f.at(2, 2)], 0);

    // A triangle far larger than the grid covers every cell, with finite factors.
    Factors big(6, 7);
    big.triangle(big.node(-1e12, -1e12), big.node(1e12, -1e12), big.node(0, 1e12));
    big.run();
    for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 7; ++j) {
            EXPECT_EQ(big.element[big.at(i, j)], 1);
            EXPECT_TRUE(std::isfinite(big.side[big.at(i, j)]));
            EXPECT_TRUE(std::isfinite(big.ray[big.at(i, j)]));
        }
    }
}

// An edge whose ends differ in x by less than 0.001 crosses every row at the x of its first
// end: the centre (2.5, 6.5), west of the edge's upper end, is still inside.
TEST_F(InterpFactorsTest, NearlyVerticalEdge) {
    Factors f(8, 8);
    f.triangle(f.node(2.5, 0.5), f.node(2.5005, 6.5), f.node(6.5, 3.5));
    f.run();
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(f.element[f.at(i, 3)], 1) << i;
    const std::size_t top = f.at(7, 3);
    EXPECT_TRUE(std::isfinite(f.side[top]) && std::isfinite(f.ray[top]));
    EXPECT_NEAR(f.side[top], 1.0f, 1e-3);
    EXPECT_EQ(f.element[f.at(4, 2)], 0);
}

// Triangles whose corners lie on one line: the even-odd scan may still take a centre on the
// line by rounding (the last two here did, with side fractions of 1.5 and 2.7), so they are
// passed over.
TEST_F(InterpFactorsTest, ZeroAreaTrianglesAssignNothing) {
    Factors f(12, 12);
    f.triangle(f.node(0.5, 2.5), f.node(3.5, 2.5), f.node(6.5, 2.5));  // on one row line
    f.triangle(f.node(1.5, 0.5), f.node(1.5, 7.5), f.node(1.5, 3.5));  // on one column line
    f.triangle(f.node(0.5, 0.5), f.node(3.5, 3.5), f.node(6.5, 6.5));  // on the diagonal
    f.triangle(f.node(4.5, 4.5), f.node(4.5, 4.5), f.node(4.5, 4.5));  // one point
    f.triangle(f.node(6.5, 6.5), f.node(7.6, 5.84), f.node(4.05, 7.97));
    f.triangle(f.node(1, 7.5), f.node(4.87, 4.92), f.node(-1.52, 9.18));
    f.run();
    for (std::size_t p = 0; p < f.element.size(); ++p) {
        EXPECT_EQ(f.element[p], 0);
        EXPECT_EQ(f.side[p], 0.0f);
        EXPECT_EQ(f.ray[p], 0.0f);
    }
}

TEST_F(InterpFactorsTest, ProgressEveryTenThousandTriangles) {
    Factors f(2, 2);
    const int a = f.node(10, 10), b = f.node(11, 10), c = f.node(10, 11);
    for (int e = 0; e < 25000; ++e) f.triangle(a, b, c);
    f.run();
    EXPECT_EQ(output(),
              "\nCalculating grid interpolation factors...\nElement:     10000    20000\n"
              "Finished calculating grid interpolation factors.\n");
}

TEST_F(InterpFactorsTest, Failures) {
    {
        Factors f(2, 2);
        f.triangle(f.node(0, 0), f.node(1, 0), f.node(0, 1));
        f.size = 0.0;
        EXPECT_THROW(f.run(), core::FatalExit);
        EXPECT_NE(output().find("ERROR - Cell size 0. given to CALCREMAPFACTORS is not a positive number."),
                  std::string::npos);
    }
    {
        Factors f(2, 2);
        f.triangle(f.node(0, 0), f.node(1, 0), f.node(0, 1));
        f.triangle(1, 2, 5);
        EXPECT_THROW(f.run(), core::FatalExit);
        EXPECT_EQ(output(),
                  "\nERROR - Triangle 2 refers to node 5, which is not one of the 3 nodes.\n"
                  "\nPress Enter to Close\n");
    }
    {
        Factors f(2, 2);
        f.triangle(f.node(0, 0), f.node(1, 0), f.node(0, 1));
        f.side.resize(3);
        EXPECT_THROW(f.run(), core::FatalExit);
        EXPECT_NE(output().find("Should not be here [CALCREMAPFACTORS] - please contact "),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace gm::grids
