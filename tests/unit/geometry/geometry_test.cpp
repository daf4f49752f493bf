#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace gm::geometry::geometry_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Distances, ZeroRuleAndPrecision) {
    EXPECT_EQ(DISTANCE(0.0f, 0.0f, 0.0000005f, 0.0000005f), 0.0f);
    EXPECT_EQ(DISTANCE(0.0f, 0.0f, 0.000001f, 0.0f), 0.000001f);
    EXPECT_EQ(DISTANCE(1.0f, 1.0f, 4.0f, 5.0f), 5.0f);
    // The double differences are rounded to single: 0.1 apart far from the origin gives the
    // single 0.1, where single coordinates would already have lost it.
    EXPECT_EQ(DISTANCE_8(500000.0, 6000000.0, 500000.1, 6000000.0), 0.1f);
    EXPECT_NE(DISTANCE(500000.0f, 6000000.0f, 500000.1f, 6000000.0f), 0.1f);
    EXPECT_EQ(DISTANCE_8(0.0, 0.0, 0.0000005, -0.0000005), 0.0f);

    EXPECT_EQ(VECTOR_MAGNITUDE(3.0f, -4.0f), 5.0f);
    EXPECT_EQ(VECTOR_MAGNITUDE(0.000001f, -0.000001f), 0.0f);  // "not greater than" 1e-6
    EXPECT_GT(VECTOR_MAGNITUDE(0.000002f, 0.0f), 0.0f);
}

TEST(SideTests, PointsSidesAndSegments) {
    EXPECT_FALSE(SAME_POINT(1.0f, 1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(SAME_POINT(1.0f, 1.0f, 1.00005f, 0.99995f, 0.0001f));
    EXPECT_FALSE(SAME_POINT_8(1.0, 1.0, 1.0, 1.0002, 0.0001));

    EXPECT_GT(SAME_SIDE(0, 0, 2, 0, 1, 1, 5, 3), 0.0f);
    EXPECT_LT(SAME_SIDE(0, 0, 2, 0, 1, 1, 5, -3), 0.0f);
    EXPECT_EQ(SAME_SIDE(0, 0, 2, 0, 7, 0, 5, -3), 0.0f);
    EXPECT_LT(SAME_SIDE_8(0, 0, 2, 0, 1, 1, 5, -3), 0.0f);

    EXPECT_TRUE(INTERSECT_POINT(0, 0, 1, 1, 5, 5));  // beyond the segment's end
    EXPECT_FALSE(INTERSECT_POINT(0, 0, 1, 1, 5, 5.5f));

    struct Case {
        std::array<float, 8> c;
        bool meet;
    };
    const Case cases[] = {
        {{0, 0, 2, 0, 1, -1, 1, 1}, true},   // proper crossing
        {{0, 0, 2, 0, 2, 0, 3, 5}, true},    // touching at an end
        {{0, 0, 1, 0, 2, 0, 3, 0}, true},    // collinear, apart
        {{0, 0, 1, 1, 2, 0, 3, 1}, false},   // parallel, apart
        {{0, 0, 2, 0, 3, -1, 3, 1}, false},  // beyond the end
    };
    for (const Case& k : cases) {
        const auto& c = k.c;
        EXPECT_EQ(INTERSECT_LINE(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), k.meet);
        EXPECT_EQ(INTERSECT_LINE_8(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), k.meet);
    }
}

TEST(SideTests, CrossingCodes) {
    struct Case {
        std::array<float, 8> c;
        int code;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 2, 0, 1, -1, 1, 1}, 3},
        {{0, 0, 2, 0, 0, -1, 0, 1}, 2},  // at the first end of 1-2: outside it
        {{0, 0, 2, 0, 2, -1, 2, 1}, 3},  // at its second end: inside
        {{0, 0, 2, 0, 3, -1, 3, 1}, 2},
        {{0, 0, 1, 1, 2, 0, 3, 1}, 0},
        {{0, 0, 1, 1, 2, 2, 3, 3}, -1},
        {{0, 0, 2, 0, 1, 1, 1, 2}, 1},  // the line 3-4 would reach 1-2 below its first end
        {{0, 0, 2, 0, 5, 1, 5, 2}, 4},
    };
    // clang-format on
    for (const Case& k : cases) {
        const auto& c = k.c;
        EXPECT_EQ(INTERSECT_LINE_V2(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), k.code);
        EXPECT_EQ(INTERSECT_LINE_V2_8(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]), k.code);
    }
}

TEST(IntersectionPoint, LinesAndParallels) {
    double xi = 0, yi = 0;
    EXPECT_TRUE(INTERSECTION_POINT_8(0, 0, 2, 2, 0, 2, 2, 0, xi, yi));
    EXPECT_EQ(xi, 1.0);
    EXPECT_EQ(yi, 1.0);
    EXPECT_TRUE(INTERSECTION_POINT_8(1, 5, 1, 7, 0, 0, 2, 1, xi, yi));  // first line vertical
    EXPECT_EQ(xi, 1.0);
    EXPECT_EQ(yi, 0.5);
    EXPECT_TRUE(INTERSECTION_POINT_8(0, 0, 2, 1, 3, 9, 3, 8, xi, yi));  // second line vertical
    EXPECT_EQ(xi, 3.0);
    EXPECT_EQ(yi, 1.5);

    // Parallel lines (vertical, equal slopes, collinear) leave the point alone.
    xi = 7;
    yi = 8;
    EXPECT_FALSE(INTERSECTION_POINT_8(1, 0, 1, 1, 2, 0, 2, 5, xi, yi));
    EXPECT_FALSE(INTERSECTION_POINT_8(0, 0, 1, 1, 0, 1, 1, 2, xi, yi));
    EXPECT_FALSE(INTERSECTION_POINT_8(0, 0, 1, 1, 2, 2, 3, 3, xi, yi));
    EXPECT_EQ(xi, 7.0);
    EXPECT_EQ(yi, 8.0);

    float fx = 0, fy = 0;
    EXPECT_TRUE(INTERSECTION_POINT(0, 0, 2, 2, 0, 2, 2, 0, fx, fy));
    EXPECT_EQ(fx, 1.0f);
    EXPECT_EQ(fy, 1.0f);
}

// A line a little off vertical (or off horizontal), either way, at either end, meeting a sloping
// line at metre and at feet magnitudes: the point lies within the rounding of the coordinates of
// where the exact line meets it, in either order of the two lines.
TEST(IntersectionPoint, LinesNearlyVerticalOrHorizontalMeetWhereTheyCross) {
    struct Place {
        double x, y, half;  // where the lines meet, and the half length of the lines
    };
    for (const Place& p : {Place{335100.0, 6252150.0, 25.0}, Place{1099000.0, 20512000.0, 80.0}}) {
        for (const double off : {1e-9, 2e-9, 1e-8, 1e-7, 1e-6, -1e-9, -1e-6}) {
            for (const bool horizontal : {false, true}) {
                for (const bool atStart : {false, true}) {
                    SCOPED_TRACE(std::to_string(p.x) + " off " + std::to_string(off) +
                                 (horizontal ? " h" : " v") + (atStart ? " start" : " end"));
                    // The sloping line through the place; the near-axis line through it, one end moved.
                    const double a = 0.37;
                    const double bx1 = p.x - p.half, by1 = p.y - p.half * a, bx2 = p.x + p.half,
                                 by2 = p.y + p.half * a;
                    double sx1 = p.x, sy1 = p.y - p.half, sx2 = p.x, sy2 = p.y + p.half;
                    if (horizontal) {
                        sx1 = p.x - p.half, sy1 = p.y, sx2 = p.x + p.half, sy2 = p.y;
                        (atStart ? sy1 : sy2) += off;
                    } else {
                        (atStart ? sx1 : sx2) += off;
                    }
                    // The moved end shifts the meeting by at most |off|.
                    const double reach = std::fabs(off) + 1e-8;
                    // A branch crossing a horizontal line must not be horizontal too: a steep one.
                    const double cx1 = horizontal ? p.x - p.half * a : bx1,
                                 cy1 = horizontal ? p.y - p.half : by1,
                                 cx2 = horizontal ? p.x + p.half * a : bx2,
                                 cy2 = horizontal ? p.y + p.half : by2;
                    double xi = 0, yi = 0;
                    ASSERT_TRUE(INTERSECTION_POINT_8(cx1, cy1, cx2, cy2, sx1, sy1, sx2, sy2, xi, yi));
                    EXPECT_NEAR(xi, p.x, reach);
                    EXPECT_NEAR(yi, p.y, reach);
                    ASSERT_TRUE(INTERSECTION_POINT_8(sx1, sy1, sx2, sy2, cx1, cy1, cx2, cy2, xi, yi));
                    EXPECT_NEAR(xi, p.x, reach);
                    EXPECT_NEAR(yi, p.y, reach);
                }
            }
        }
    }
}

// A region in the shared layout, with its part ends.
struct Region {
    std::vector<double> x, y;
    std::vector<int> ends;
    // Adds a part of corners c: the corners, then the first and second again.
    void addPart(std::initializer_list<std::array<double, 2>> c) {
        for (const auto& p : c) push(p);
        push(*c.begin());
        push(*(c.begin() + 1));
        ends.push_back(static_cast<int>(x.size()) - 1);
    }
    void push(const std::array<double, 2>& p) {
        x.push_back(p[0]);
        y.push_back(p[1]);
    }
    int n() const { return static_cast<int>(x.size()); }
    bool inside(double px, double py, double minX = -100.0) const {
        return INSIDE_POLYGON_8(px, py, x, y, n(), minX, ends, static_cast<int>(ends.size()));
    }
    bool insideSingle(float px, float py) const {
        std::vector<float> fx(x.begin(), x.end()), fy(y.begin(), y.end());
        return INSIDE_POLYGON(px, py, fx, fy, n(), -100.0f, ends, static_cast<int>(ends.size()));
    }
};

TEST(PointInRegion, UnitSquareAndItsSides) {
    // (0,1), (0,0), (1,0), (1,1), (0,1), (0,0) with part end 1.
    Region sq;
    sq.x = {0, 0, 1, 1, 0, 0};
    sq.y = {1, 0, 0, 1, 1, 0};
    sq.ends = {1};
    struct Case {
        double x, y;
        bool in;
    };
    const Case cases[] = {
        {0.5, 0.5, true},   {1.5, 0.5, false},
        {-0.5, 0.5, false}, {0.0, 0.5, true},  // on the left side: that side counts as crossed
        {1.0, 0.5, false},                     // on the right side: both sides crossed
        {0.5, 1.5, false},  {0.5, -0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(INSIDE_POLYGON_8(c.x, c.y, sq.x, sq.y, 6, 0.0, sq.ends, 1), c.in);
        EXPECT_EQ(sq.insideSingle(float(c.x), float(c.y)), c.in);
    }
    // Fewer than 3 entries: never inside.
    EXPECT_FALSE(INSIDE_POLYGON_8(0.5, 0.5, sq.x, sq.y, 2, 0.0, sq.ends, 1));
}

TEST(PointInRegion, RingsNotInTheLayoutKeepAllSides) {
    // The square closed by its first corner alone, and not closed at all: the side
    // (0,1)-(0,0) still counts, so the centre is inside.
    const std::vector<double> x5 = {0, 0, 1, 1, 0}, y5 = {1, 0, 0, 1, 1};
    const std::vector<double> x4 = {0, 0, 1, 1}, y4 = {1, 0, 0, 1};
    const std::vector<int> ends = {1};
    EXPECT_TRUE(INSIDE_POLYGON_8(0.5, 0.5, x5, y5, 5, 0.0, ends, 1));
    EXPECT_TRUE(INSIDE_POLYGON_8(0.5, 0.5, x4, y4, 4, 0.0, ends, 1));
    EXPECT_FALSE(INSIDE_POLYGON_8(1.5, 0.5, x5, y5, 5, 0.0, ends, 1));
    EXPECT_FALSE(INSIDE_POLYGON_8(1.5, 0.5, x4, y4, 4, 0.0, ends, 1));
}

TEST(PointInRegion, HolesAndSeveralParts) {
    Region r;
    r.addPart({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    r.addPart({{1, 1}, {3, 1}, {3, 3}, {1, 3}});  // a hole
    r.addPart({{10, 0}, {12, 0}, {11, 2}});       // a separate island
    EXPECT_TRUE(r.inside(0.5, 0.5));
    EXPECT_FALSE(r.inside(2, 2));  // in the hole: inside two rings
    EXPECT_TRUE(r.inside(3.5, 2));
    EXPECT_TRUE(r.inside(11, 1));
    EXPECT_FALSE(r.inside(8, 1));
    EXPECT_FALSE(r.insideSingle(2, 2));
    EXPECT_TRUE(r.insideSingle(11, 1));

    // The last part end may be given as 1: the rest of the entries form that part.
    Region h = r;
    h.ends.back() = 1;
    EXPECT_TRUE(h.inside(11, 1));
    EXPECT_FALSE(h.inside(2, 2));
}

TEST(PointInRegion, RayThroughCorners) {
    // The ray at height 1 passes through the corner (1,1), whose sides go down and up: one
    // crossing. The layout starts at that corner and, in a second form, one entry earlier so
    // that the corner is the part's second entry (the first side starts on the ray).
    Region a;
    a.addPart({{1, 1}, {2, 0}, {5, 0}, {5, 2}, {2, 2}});
    Region b;
    b.addPart({{2, 2}, {1, 1}, {2, 0}, {5, 0}, {5, 2}});
    for (const Region* r : {&a, &b}) {
        EXPECT_TRUE(r->inside(3, 1));
        EXPECT_TRUE(r->insideSingle(3, 1));
        EXPECT_FALSE(r->inside(6, 1));
    }
    // A corner whose sides both go up: no crossing there.
    Region c;
    c.addPart({{1, 1}, {5, 3}, {1, 3}});
    EXPECT_FALSE(c.inside(4, 1));
    Region d;
    d.addPart({{1, 3}, {1, 1}, {5, 3}});  // the corner as the second entry
    EXPECT_FALSE(d.inside(4, 1));
    // Horizontal sides on the ray between arriving and leaving do not disturb the count.
    Region e;
    e.addPart({{0, 0}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {6, 0}});
    EXPECT_TRUE(e.inside(5, 1));
    Region f;
    f.addPart({{2, 1}, {3, 1}, {4, 2}, {6, 2}, {6, 0}, {0, 0}});
    EXPECT_TRUE(f.inside(5, 1));
}

TEST(PointInRegion, SameAnswerWhateverWasAskedBefore) {
    // The centre of the diamond (2,2), (0,1), (2,0), (4,1): its first side starts on the ray.
    Region diamond;
    diamond.addPart({{2, 2}, {0, 1}, {2, 0}, {4, 1}});
    Region other;
    other.addPart({{0, 5}, {1, 0}, {2, 5}});
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(diamond.inside(2, 1));
        EXPECT_TRUE(diamond.insideSingle(2, 1));
        EXPECT_FALSE(other.inside(5, 0));  // a call that leaves the ray at a corner
        EXPECT_FALSE(other.insideSingle(5, 0));
    }
}

TEST(TriangleInterpolation, WithChecks) {
    const std::array<float, 3> tx = {0, 2, 1}, ty = {0, 0, 2}, tz = {1, 3, 5};
    const std::array<double, 3> dx = {0, 2, 1}, dy = {0, 0, 2};
    float v = 0;
    EXPECT_TRUE(INTERPOLATE_TRIANGLE(1, 2, tx, ty, tz, v));  // the apex
    EXPECT_EQ(v, 5.0f);
    EXPECT_TRUE(INTERPOLATE_TRIANGLE(0.5f, 0, tx, ty, tz, v));  // on side T1-T2
    EXPECT_EQ(v, 1.5f);
    EXPECT_TRUE(INTERPOLATE_TRIANGLE_8(0.5, 0, dx, dy, tz, v));
    EXPECT_EQ(v, 1.5f);
    EXPECT_TRUE(INTERPOLATE_TRIANGLE_8(1, 2.0 / 3.0, dx, dy, tz, v));  // centroid
    EXPECT_NEAR(v, 3.0f, 1e-5);
    // The line from the apex through (0,2) is parallel to T1-T2.
    EXPECT_FALSE(INTERPOLATE_TRIANGLE(0, 2, tx, ty, tz, v));
    EXPECT_EQ(v, -99999.0f);
    v = 0;
    EXPECT_FALSE(INTERPOLATE_TRIANGLE_8(0, 2, dx, dy, tz, v));
    EXPECT_EQ(v, -99999.0f);
}

TEST(TriangleInterpolation, WithoutChecks) {
    const std::array<float, 3> tx = {0, 2, 1}, ty = {0, 0, 2}, tz = {1, 3, 5};
    const std::array<double, 3> dx = {0, 2, 1}, dy = {0, 0, 2};
    // A plane z = 1 + x + 1.5 y matches the corners, so inside points give the plane.
    const double pts[][2] = {{1, 0.5}, {0.5, 0.25}, {1.5, 0.5}, {1, 2}, {0.5, 0}, {1, 1e-3}};
    for (const auto& p : pts) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const float plane = float(1 + p[0] + 1.5 * p[1]);
        float v = 0, w = 0;
        INTERPOLATE_TRIANGLE_NO_CHECKS(float(p[0]), float(p[1]), tx, ty, tz, v);
        INTERPOLATE_TRIANGLE_NO_CHECKS_8(p[0], p[1], dx, dy, tz, w);
        EXPECT_NEAR(v, plane, 2e-5);
        EXPECT_NEAR(w, plane, 2e-5);
    }
    // A vertical first side and a point below the apex use the vertical forms.
    const std::array<double, 3> vx = {0, 0, 2}, vy = {0, 2, 1};
    float w = 0;
    INTERPOLATE_TRIANGLE_NO_CHECKS_8(1, 1, vx, vy, tz, w);  // Q = (0, 1): zQ 2, halfway to T3
    EXPECT_EQ(w, 3.5f);
}

TEST(TriangleInterpolation, ZeroAreaGivesNumbers) {
    const std::array<float, 3> tz = {1, 3, 5};
    const std::array<std::array<double, 6>, 3> triangles = {{
        {0, 0, 2, 0, 1, 0},  // corners on one line
        {1, 1, 1, 1, 1, 1},  // one point
        {0, 0, 0, 0, 3, 3},  // two equal corners
    }};
    const double pts[][2] = {{0.5, 0}, {1, 1}, {1, 0}, {2, 2}, {0, 0}};
    for (const auto& t : triangles) {
        const std::array<double, 3> dx = {t[0], t[2], t[4]}, dy = {t[1], t[3], t[5]};
        const std::array<float, 3> fx = {float(t[0]), float(t[2]), float(t[4])};
        const std::array<float, 3> fy = {float(t[1]), float(t[3]), float(t[5])};
        for (const auto& p : pts) {
            float v = 0, w = 0, c = 0;
            INTERPOLATE_TRIANGLE_NO_CHECKS(float(p[0]), float(p[1]), fx, fy, tz, v);
            INTERPOLATE_TRIANGLE_NO_CHECKS_8(p[0], p[1], dx, dy, tz, w);
            INTERPOLATE_TRIANGLE_8(p[0], p[1], dx, dy, tz, c);
            EXPECT_TRUE(std::isfinite(v) && std::isfinite(w) && std::isfinite(c))
                << t[0] << " " << t[4] << " at " << p[0] << "," << p[1];
        }
    }
}

TEST(ElementInterpolation, TrianglesAndSquares) {
    // Values of the plane z = 1 + 2x + 3y at the nodes of the unit square.
    const std::vector<double> sx = {0, 1, 1, 0}, sy = {0, 0, 1, 1};
    const std::vector<float> sz = {1, 3, 6, 4};
    float v = 0;
    EXPECT_TRUE(INTERPOLATE_ELEMENT_8(0.25, 0.5, sx, sy, sz, 4, 0.0, v));
    // The mean of the triangles without node 2 and without node 3.
    float a = 0, b = 0;
    const std::array<double, 3> ax = {0, 1, 0}, ay = {0, 1, 1}, bx = {0, 1, 0}, by = {0, 0, 1};
    ASSERT_TRUE(INTERPOLATE_TRIANGLE_8(0.25, 0.5, ax, ay, std::array<float, 3>{1, 6, 4}, a));
    ASSERT_TRUE(INTERPOLATE_TRIANGLE_8(0.25, 0.5, bx, by, std::array<float, 3>{1, 3, 4}, b));
    EXPECT_EQ(v, (a + b) / 2.0f);
    EXPECT_NEAR(v, 3.0f, 1e-5);

    EXPECT_FALSE(INTERPOLATE_ELEMENT_8(2, 2, sx, sy, sz, 4, 0.0, v));
    EXPECT_EQ(v, -99999.0f);

    // Three nodes: outside leaves the value alone.
    v = 42;
    EXPECT_FALSE(INTERPOLATE_ELEMENT_8(0.2, 0.9, sx, sy, sz, 3, 0.0, v));
    EXPECT_EQ(v, 42.0f);
    EXPECT_TRUE(INTERPOLATE_ELEMENT_8(0.9, 0.5, sx, sy, sz, 3, 0.0, v));
    EXPECT_NEAR(v, 1 + 1.8f + 1.5f, 1e-5);
    v = 42;
    EXPECT_FALSE(INTERPOLATE_ELEMENT_8(0.5, 0.5, sx, sy, sz, 5, 0.0, v));
    EXPECT_EQ(v, 42.0f);
}

TEST(LocalFrames, ShiftAndWindow) {
    const std::vector<double> x = {110, 100, 100}, y = {200, 210, 200};
    std::vector<float> u(3), v(3);
    GEO_SHIFT(x, y, 3, 100, 200, 0.0f, u, v);
    EXPECT_EQ(u, (std::vector<float>{10, 0, 0}));
    EXPECT_EQ(v, (std::vector<float>{0, 10, 0}));
    GEO_SHIFT(x, y, 3, 100, 200, float(kPi / 2), u, v);  // x axis pointing north
    EXPECT_NEAR(u[0], 0, 1e-5);
    EXPECT_NEAR(v[0], -10, 1e-5);
    EXPECT_NEAR(u[1], 10, 1e-5);
    EXPECT_NEAR(v[1], 0, 1e-5);

    int r0, c0, r1, c1;
    float xmin, ymin, xmax, ymax;
    const std::vector<float> px = {-1.5f, 2.5f, 0.2f}, py = {0.5f, 3.5f, 1.0f};
    SET_SUB_GRID_AREA(px, py, 3, 1.0f, 5, 5, r0, c0, r1, c1, xmin, ymin, xmax, ymax);
    EXPECT_EQ(c0, 0);  // trunc(-1.5) + 1
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 4);
    EXPECT_EQ(xmin, -1.5f);
    EXPECT_EQ(ymax, 3.5f);
    // Far-away points are held to the grid without overflow.
    const std::vector<float> fx = {-1e30f, 1e30f}, fy = {-0.5f, 1e12f};
    SET_SUB_GRID_AREA(fx, fy, 2, 2.0f, 7, 9, r0, c0, r1, c1, xmin, ymin, xmax, ymax);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(c1, 9);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 7);
}

TEST(SectionMeasures, HydraulicParameters) {
    struct Case {
        float x1, z1, x2, z2, level, sw;
        float area, width, wetted;
    };
    const Case cases[] = {
        {0, 1, 2, 3, 4, 1, 4, 2, std::sqrt(8.0f)},     // both ends under water
        {0, 0, 2, 2, 1, 1, 0.5f, 1, std::sqrt(2.0f)},  // first end only
        {0, 2, 2, 0, 1, 1, 0.5f, 1, std::sqrt(2.0f)},  // second end only
        {0, 1, 2, 3, -1, 1, 0, 0, 0},                  // dry
        {0, 1, 2, 3, 4, 0, 0, 0, 0},                   // switched off
        {0, 1, 2, 3, 4, -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float a = -1, w = -1, l = -1;
        HYD_PARAM(c.x1, c.z1, c.x2, c.z2, c.level, c.sw, a, w, l);
        EXPECT_EQ(a, c.area);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(l, c.wetted);
    }
    // Split at the midpoint: the first half (0,0)-(1,1) is half under the level 0.5, the
    // second half (1,1)-(2,2) is dry; the second switch is off anyway.
    float a1, a2, w1, w2, l1, l2;
    HYD_PARAM2(0, 0, 1, 2, 2, 0, 0.5f, a1, a2, w1, w2, l1, l2);
    EXPECT_EQ(a1, 0.125f);
    EXPECT_EQ(w1, 0.5f);
    EXPECT_EQ(l1, DISTANCE(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(a2, 0.0f);
    EXPECT_EQ(w2, 0.0f);
    EXPECT_EQ(l2, 0.0f);

    EXPECT_EQ(CIRCLE_WIDTH(1, 1), 2.0f);
    EXPECT_EQ(CIRCLE_WIDTH(1, 2), 0.0f);
    EXPECT_EQ(CIRCLE_WIDTH(1, 0.000001f), 0.0f);
    EXPECT_EQ(CIRCLE_WIDTH(2, 1), 2.0f * std::sqrt(3.0f));
}

TEST(OtherMeasures, AnglesAndAreas) {
    EXPECT_EQ(ANGLE2D(0, 0, 0, 1, 0, 0, 1, 1), 0.0f);  // first direction vertical
    EXPECT_EQ(ANGLE2D(0, 0, 1, 0, 0, 0, 0, 5), 0.0f);
    EXPECT_EQ(ANGLE2D(0, 0, 1, 0, 0, 0, -1, 0), 180.0f);
    EXPECT_EQ(ANGLE2D(0, 0, 1, 0, 5, 5, 6, 6), 45.0f);
    EXPECT_EQ(ANGLE2D(0, 0, 1, 0, 0, 0, -1, 1), 135.0f);
    // West along y = +0 is 180 and along y = -0 is -180: the same direction, angle 0.
    EXPECT_EQ(ANGLE2D(0, 0, -1, 0, 0, 0, -2, -0.0), 0.0f);
    EXPECT_EQ(ANGLE2D(0, 0, -1, 0, 0, 0, 3, -0.0), 180.0f);
    const double c = std::cos(170 * kPi / 180), s = std::sin(170 * kPi / 180);
    EXPECT_NEAR(ANGLE2D(0, 0, c, s, 0, 0, c, -s), 20.0f, 1e-4);

    const std::vector<double> x = {0, 1, 1, 0, 0}, y = {0, 0, 1, 1, 0};
    EXPECT_EQ(POLYGON_AREA(x, y, 4), 1.0f);
    EXPECT_EQ(POLYGON_AREA(x, y, 5), 1.0f);
}

TEST(CellNumbers, TruncationIsBounded) {
    EXPECT_EQ(truncCell(2.9), 2);
    EXPECT_EQ(truncCell(-0.5), 0);
    EXPECT_EQ(truncCell(-1.5), -1);
    EXPECT_EQ(truncCell(1e300), 1 << 30);
    EXPECT_EQ(truncCell(-1e300), -(1 << 30));
    EXPECT_EQ(truncCell(std::nan("")), -(1 << 30));
}

// Each caller's box comes out as its own loop gave it: from the first vertex a NaN there stays,
// from an empty box a NaN is passed over; no vertex leaves the start as it was; a count beyond
// the arrays reads only what they hold.
TEST(BoundingBoxes, StartsNaNAndCounts) {
    const double nan = std::nan("");
    const std::vector<double> x{3.0, -1.0, nan, 2.5}, y{nan, 4.0, -2.0, 0.5};
    const BoundingBox<double> first = boundingBox(x, y, 4);
    EXPECT_EQ(first.xmin, -1.0);
    EXPECT_EQ(first.xmax, 3.0);
    EXPECT_TRUE(std::isnan(first.ymin) && std::isnan(first.ymax));

    const BoundingBox<double> empty{1e10, -1e10, 1e10, -1e10};
    for (const int n : {4, 9}) {
        const BoundingBox<double> b = boundingBox(x, y, n, empty);
        EXPECT_EQ(b.xmin, -1.0);
        EXPECT_EQ(b.xmax, 3.0);
        EXPECT_EQ(b.ymin, -2.0);
        EXPECT_EQ(b.ymax, 4.0);
    }
    const BoundingBox<double> none = boundingBox(x, y, 0, empty);
    EXPECT_EQ(none.xmin, 1e10);
    EXPECT_EQ(none.ymax, -1e10);
    const BoundingBox<double> noFirst = boundingBox(x, y, 0);
    EXPECT_TRUE(std::isinf(noFirst.xmin) && noFirst.xmin > 0 && std::isinf(noFirst.xmax) && noFirst.xmax < 0);

    const std::vector<float> fx{0.1f, 0.3f}, fy{0.7f, 0.2f};
    const BoundingBox<float> f = boundingBox(fx, fy, 2);
    EXPECT_EQ(f.xmax, 0.3f);
    EXPECT_EQ(f.ymin, 0.2f);
}

}  // namespace
}  // namespace gm::geometry::geometry_test

#include "support/stop_capture.h"

namespace gm::geometry::geometry_test {
namespace {

using GeometryStops = grids::StopCapture;

TEST_F(GeometryStops, PartCountExceeded) {
    // Two rings but a part count of 1: the first part's end is reached while entries remain.
    const std::vector<double> x = {0, 1, 1, 0, 0, 1, 5, 6, 6, 5, 5, 6};
    const std::vector<double> y = {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0};
    const std::vector<int> ends = {5, 11};
    EXPECT_TRUE(INSIDE_POLYGON_8(5.5, 0.5, x, y, 12, -1.0, ends, 2));
    std::string out = stops([&] { INSIDE_POLYGON_8(0.5, 0.5, x, y, 12, -1.0, ends, 1); });
    EXPECT_NE(out.find("\nInvalid number of polygons in region sent to inside_polygon "
                       "routine [2] - contact "),
              std::string::npos)
        << out;
    const std::vector<float> fx(x.begin(), x.end()), fy(y.begin(), y.end());
    out = stops([&] { INSIDE_POLYGON(0.5f, 0.5f, fx, fy, 12, -1.0f, ends, 1); });
    EXPECT_NE(out.find("inside_polygon routine [1] - contact "), std::string::npos);
}

TEST_F(GeometryStops, ArraysShorterThanTheirCountsAndZeroSizes) {
    const std::vector<double> x = {0, 1, 1}, y = {0, 0, 1};
    const std::vector<int> ends = {1};
    std::string out = stops([&] { INSIDE_POLYGON_8(0.5, 0.5, x, y, 4, -1.0, ends, 1); });
    EXPECT_NE(out.find("Should not be here [INSIDE_POLYGON_8] - please contact "), std::string::npos);
    int r0, c0, r1, c1;
    float a, b, c, d;
    const std::vector<float> px = {1}, py = {1};
    out = stops([&] { SET_SUB_GRID_AREA(px, py, 1, 0.0f, 5, 5, r0, c0, r1, c1, a, b, c, d); });
    EXPECT_NE(out.find("ERROR - Cell size 0. given to SET_SUB_GRID_AREA"), std::string::npos);
}

}  // namespace
}  // namespace gm::geometry::geometry_test

#include <dlfcn.h>

#include "gridmorph/gridmorph.h"

namespace {

TEST(GeometryExports, NamesAndCalls) {
    void* lib = dlopen(GM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"ANGLE2D",
                           "HYD_PARAM",
                           "HYD_PARAM2",
                           "DISTANCE",
                           "DISTANCE_8",
                           "GEO_SHIFT",
                           "SET_SUB_GRID_AREA",
                           "SAME_POINT",
                           "SAME_POINT_8",
                           "SAME_SIDE",
                           "SAME_SIDE_8",
                           "INTERSECT_POINT",
                           "INTERSECT_LINE",
                           "INTERSECT_LINE_8",
                           "INTERSECT_LINE_V2",
                           "INTERSECT_LINE_V2_8",
                           "INTERSECTION_POINT",
                           "INTERSECTION_POINT_8",
                           "INSIDE_POLYGON",
                           "INSIDE_POLYGON_8",
                           "INTERPOLATE_TRIANGLE",
                           "INTERPOLATE_TRIANGLE_8",
                           "INTERPOLATE_TRIANGLE_NO_CHECKS",
                           "INTERPOLATE_ELEMENT_8",
                           "VECTOR_MAGNITUDE",
                           "CIRCLE_WIDTH"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "POLYGON_AREA"), nullptr);

    auto* v2 = reinterpret_cast<decltype(&::INTERSECT_LINE_V2_8)>(dlsym(lib, "INTERSECT_LINE_V2_8"));
    auto* inside = reinterpret_cast<decltype(&::INSIDE_POLYGON_8)>(dlsym(lib, "INSIDE_POLYGON_8"));
    auto* point = reinterpret_cast<decltype(&::INTERSECTION_POINT)>(dlsym(lib, "INTERSECTION_POINT"));
    ASSERT_TRUE(v2 && inside && point);
    EXPECT_EQ(v2(0, 0, 2, 0, 1, -1, 1, 1), 3);
    const double x[] = {2, 0, 2, 4, 2, 0}, y[] = {2, 1, 0, 1, 2, 1};
    const int32_t ends[] = {5};
    EXPECT_EQ(inside(2, 1, x, y, 6, 0, ends, 1), 1);
    EXPECT_EQ(inside(5, 1, x, y, 6, 0, ends, 1), 0);
    float xi = 9, yi = 9;
    EXPECT_EQ(point(1, 0, 1, 1, 2, 0, 2, 5, &xi, &yi), 0);
    EXPECT_EQ(xi, 9.0f);
    EXPECT_EQ(point(0, 0, 2, 2, 0, 2, 2, 0, &xi, &yi), 1);
    EXPECT_EQ(xi, 1.0f);
    dlclose(lib);
}

}  // namespace
