/*
 * Plane geometry routines in float form and in "_8" double form, mostly sharing one template per
 * pair. They cover distances, side and crossing tests, meeting points of lines, the even-odd
 * point-in-region test over parts, and triangle and element interpolation along a ray from the
 * third vertex. They also cover rotation into a local frame, grid windows around vertices,
 * wetted-section measures, polygon area and bounding boxes. The distanceOf and segmentsMeet
 * overloads route each template to the matching float or _8 routine. Spans shorter than the counts
 * given, and cell sizes that are not positive, end the run through detail::geometryStop. No
 * routine keeps state between calls.
 */
#include "geometry/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "geometry/regionwalk.h"
#include "platform/console.h"

namespace gm::geometry {

namespace {

// Cell indices are clamped to plus or minus this bound, so a huge or infinite quotient still
// converts to int without overflow.
constexpr double kCellLimit = 1073741824.0;  // 2^30

// Overloads that let one template serve a routine and its _8 twin.
float distanceOf(float x1, float y1, float x2, float y2) { return DISTANCE(x1, y1, x2, y2); }
// The double pair's distance is returned as a float, the precision the interpolation works in.
float distanceOf(double x1, double y1, double x2, double y2) { return DISTANCE_8(x1, y1, x2, y2); }
bool segmentsMeet(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    return INTERSECT_LINE(x1, y1, x2, y2, x3, y3, x4, y4);
}
bool segmentsMeet(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    return INTERSECT_LINE_8(x1, y1, x2, y2, x3, y3, x4, y4);
}

// The threshold 1e-6 in the working precision of T (the single value widened for double).
template <class T>
constexpr T tiny() {
    return static_cast<T>(kGeomTiny);
}

template <class T>
int intersectLineV2(T x1, T y1, T x2, T y2, T x3, T y3, T x4, T y4) {
    // den is the cross product of the two directions; na and nb are the numerators of the meeting
    // point's parameter ua along 1-2 and ub along 3-4.
    const T den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    const T na = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
    const T nb = (x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3);
    // Parallel lines give -1 when they are the same line (both numerators zero) and 0 when they
    // lie apart.
    if (den == T(0)) return (na == T(0) && nb == T(0)) ? -1 : 0;
    const T ua = na / den;
    const T ub = nb / den;
    // The range (0, 1] means a meeting exactly at a segment's first point does not count, but one
    // at its second point does. For example, (0,0)-(2,0) against (1,-1)-(1,1) gives den 4 and ua =
    // ub = 0.5, so the result is 3.
    const bool inA = ua > T(0) && ua <= T(1);
    const bool inB = ub > T(0) && ub <= T(1);
    // The codes are 3 for within both segments, 1 for the first only, 2 for the second only, and 4
    // for neither.
    if (inA && inB) return 3;
    if (inA) return 1;
    if (inB) return 2;
    return 4;
}

// The meeting of the line through 1 and 2 with the line through 3 and 4 in the slope form. With
// `flatter`, the second coordinate is taken through the flatter of the two lines, so that the
// rounding of the first is not multiplied by the slope of a line close to vertical; otherwise
// through the second line.
template <class T>
bool intersectionPoint(T x1, T y1, T x2, T y2, T x3, T y3, T x4, T y4, T& xi, T& yi, bool flatter = false) {
    // When the first line is vertical, x is fixed at x1 and y is taken on the second line; two
    // vertical lines have no single meeting point.
    if (x1 == x2) {
        if (x3 == x4) return false;
        const T m2 = (y4 - y3) / (x4 - x3);
        xi = x1;
        yi = m2 * (xi - x3) + y3;
        return true;
    }
    if (x3 == x4) {
        const T m1 = (y2 - y1) / (x2 - x1);
        xi = x3;
        yi = m1 * (xi - x1) + y1;
        return true;
    }
    const T m1 = (y2 - y1) / (x2 - x1);
    const T m2 = (y4 - y3) / (x4 - x3);
    // Equal slopes mean parallel or coincident lines, so there is no single point.
    if (m1 == m2) return false;
    // This comes from equating m1(x - x1) + y1 with m2(x - x3) + y3. For example, (0,0)-(1,1) has
    // m1 = 1 and (0,2)-(1,1) has m2 = -1, giving xi = -2 / -2 = 1 and yi = 1.
    xi = (m2 * x3 - y3 + y1 - m1 * x1) / (m2 - m1);
    yi = flatter && std::fabs(m1) < std::fabs(m2) ? m1 * (xi - x1) + y1 : m2 * (xi - x3) + y3;
    return true;
}

// Even-odd count of the sides of every part crossed by the ray (minX - 10, y) -> (x, y).
// A side that starts on the ray at or left of the point counts when the ring reached the ray
// from the other side; the height it came from is found within the same part, so the answer
// does not depend on earlier calls.
template <class T>
bool insidePolygon(T x, T y, std::span<const T> xs, std::span<const T> ys, int n, T minX,
                   std::span<const int> partEnds, int nParts, std::string_view tag,
                   std::string_view routine) {
    detail::checkRegionArgs(xs.size(), ys.size(), n, partEnds.size(), nParts, routine);
    const T* px = xs.data();
    const T* py = ys.data();
    // The ray starts 10 units left of minX, so it begins outside the region when minX is the
    // region's least x.
    const T rayX = minX - T(10);
    int crossings = 0;

    auto side = [&](int a, int b, T& h) {
        const T ya = py[a - 1];
        const T yb = py[b - 1];
        // Horizontal sides are left out of the count; they neither cross the ray nor change h.
        if (ya == yb) return;
        // A side that ends on the ray records its starting height in h, for the next side that
        // leaves the ray.
        if (yb == y) {
            h = ya;
        } else if (ya == y && px[a - 1] <= x) {
            // A side that starts on the ray counts only when h and its end lie on opposite sides.
            // Coming up from y - 1 and going on to y + 1 is a crossing; coming from y - 1 and
            // going back down is only a touch.
            if ((h - y) * (yb - y) < T(0)) ++crossings;
        } else if (segmentsMeet(rayX, y, x, y, px[a - 1], ya, px[b - 1], yb)) {
            ++crossings;
        }
    };

    const bool complete = detail::forEachPart(n, partEnds, nParts, 3, [&](int s, int e) {
        const detail::RingSides r = detail::ringSides(px, py, s, e);
        // Height from which the ring last arrived at the ray before its first side: the start
        // of the last non-horizontal side, when that side ends on the ray.
        T h = y;
        bool found = false;
        auto seek = [&](int a, int b) {
            if (found || py[a - 1] == py[b - 1]) return;
            found = true;
            if (py[b - 1] == y) h = py[a - 1];
        };
        // The closing side comes last in ring order, so it is examined first, then the sides
        // backwards from r.last, until a non-horizontal side is met.
        if (r.closing) seek(r.end, r.start);
        for (int i = r.last; i >= r.first && !found; --i) seek(i, i + 1);

        for (int i = r.first; i <= r.last; ++i) side(i, i + 1, h);
        if (r.closing) side(r.end, r.start, h);
    });
    // When forEachPart does not report completion, the region's part layout is taken as invalid
    // and the run ends.
    if (!complete) {
        detail::geometryStop("Invalid number of polygons in region sent to inside_polygon routine " +
                             std::string(tag) + " - contact " + std::string(core::supportContact()));
    }
    // An odd number of crossings means the point is inside; with several parts, a point inside a
    // hole is crossed twice more and reads as outside.
    return crossings % 2 == 1;
}

// The point Q where the line from T3 through P meets the line T1-T2, without a parallel test;
// parallel lines give Q = T1.
template <class T>
void rayFootNoChecks(T x, T y, std::span<const T, 3> tx, std::span<const T, 3> ty, T& xq, T& yq) {
    const T x1 = tx[0], y1 = ty[0], x2 = tx[1], y2 = ty[1], x3 = tx[2], y3 = ty[2];
    // Q starts at T1 and stays there whenever no meeting is found, including when both lines are
    // vertical.
    xq = x1;
    yq = y1;
    // This is the general case, with neither T1-T2 nor the ray T3-P vertical.
    if (x1 != x2 && x3 != x) {
        const T mA = (y2 - y1) / (x2 - x1);
        const T mB = (y - y3) / (x - x3);
        if (mB == mA) return;
        const T xs = (mB * x3 - y3 + y1 - mA * x1) / (mB - mA);
        const T ys = mB * (xs - x3) + y3;
        // Slopes that differ by too little can give a non-finite result; Q is then left at T1.
        if (!std::isfinite(xs) || !std::isfinite(ys)) return;
        xq = xs;
        yq = ys;
    } else if (x1 != x2) {
        const T mA = (y2 - y1) / (x2 - x1);
        xq = x3;
        yq = mA * (xq - x1) + y1;
    } else if (x3 != x) {
        const T mB = (y - y3) / (x - x3);
        xq = x1;
        yq = mB * (xq - x3) + y3;
    }
}

template <class T>
T plainDistance(T x1, T y1, T x2, T y2) {
    // Unlike DISTANCE, there is no threshold below which the result is forced to 0.
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// The distances T1-Q, T1-T2, T3-P and T3-Q of the interpolation without checks.
template <class T>
std::array<T, 4> noCheckDistances(T x, T y, std::span<const T, 3> tx, std::span<const T, 3> ty) {
    T xq, yq;
    rayFootNoChecks<T>(x, y, tx, ty, xq, yq);
    return {plainDistance(tx[0], ty[0], xq, yq), plainDistance(tx[0], ty[0], tx[1], ty[1]),
            plainDistance(tx[2], ty[2], x, y), plainDistance(tx[2], ty[2], xq, yq)};
}

template <class T>
bool interpolateTriangle(T x, T y, std::span<const T, 3> tx, std::span<const T, 3> ty,
                         std::span<const float, 3> tz, float& value) {
    T xq{}, yq{};
    // Q is where side T1-T2 meets the line from T3 through P. With no meeting, value becomes
    // kNoInterpolation and false is returned.
    if (!intersectionPoint(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2], x, y, xq, yq)) {
        value = kNoInterpolation;
        return false;
    }
    const float z1 = tz[0], z2 = tz[1], z3 = tz[2];
    const float d1q = distanceOf(tx[0], ty[0], xq, yq);
    const float d12 = distanceOf(tx[0], ty[0], tx[1], ty[1]);
    // zq is linear along T1-T2; a side shorter than kGeomTiny takes the mean of z1 and z2. For
    // example, z1 = 10, z2 = 20, d1q = 3 and d12 = 4 give zq = 17.5.
    const float zq = d12 >= kGeomTiny ? z1 + (z2 - z1) * d1q / d12 : z1 + (z2 - z1) * 0.5f;
    const float d3p = distanceOf(tx[2], ty[2], x, y);
    const float d3q = distanceOf(tx[2], ty[2], xq, yq);
    // The value is linear from T3 to Q. Continuing the example with z3 = 0, d3p = 1 and d3q = 2
    // gives 8.75. P beyond Q gives a ratio above 1, which extrapolates.
    value = d3q < kGeomTiny ? z3 + (zq - z3) * 0.5f : z3 + (zq - z3) * d3p / d3q;
    return true;
}

}  // namespace

// Along an axis atan2 gives 0, +-pi/2 or +-pi exactly rounded, and the products with 180/pi
// are then exactly 0, +-90 and +-180.
double atan2Degrees(double y, double x) { return std::atan2(y, x) * (180.0 / 3.14159265358979323846); }

void sinCosDegrees(float degrees, float& s, float& c) {
    // fmod keeps the sign of its input, so negatives are moved up by 360: -90 becomes 270, which
    // gives s = -1 and c = 0.
    const double d = std::fmod(static_cast<double>(degrees), 360.0);
    const double a = d < 0.0 ? d + 360.0 : d;
    // Quarter turns are answered exactly, where sin and cos of a rounded pi would give tiny
    // non-zero values.
    if (a == 0.0) {
        s = 0.0f;
        c = 1.0f;
        return;
    }
    if (a == 90.0) {
        s = 1.0f;
        c = 0.0f;
        return;
    }
    if (a == 180.0) {
        s = 0.0f;
        c = -1.0f;
        return;
    }
    if (a == 270.0) {
        s = -1.0f;
        c = 0.0f;
        return;
    }
    const double rad = a * std::numbers::pi / 180.0;
    s = static_cast<float>(std::sin(rad));
    c = static_cast<float>(std::cos(rad));
}

int truncCell(double v) {
    // NaN fails this test and so also maps to -2^30. Inside the range the value is truncated
    // toward zero: 3.7 gives 3 and -3.7 gives -3.
    if (!(v > -kCellLimit)) return -static_cast<int>(kCellLimit);
    if (v >= kCellLimit) return static_cast<int>(kCellLimit);
    return static_cast<int>(v);
}

bool narrowToFloat(double v, float& out) {
    // The largest float plus half its last place: anything below rounds to a finite float.
    constexpr double kLimit = 0x1.ffffffp127;
    // NaN and infinities fail, and out is then left unwritten.
    if (!(std::fabs(v) < kLimit)) return false;
    out = static_cast<float>(v);
    return true;
}

// ---- Distances and lengths ----------------------------------------------------------------

float DISTANCE(float x1, float y1, float x2, float y2) {
    const float dx = std::fabs(x2 - x1);
    const float dy = std::fabs(y2 - y1);
    // Differences both under kGeomTiny return exactly 0, even though their true distance is not
    // zero.
    if (dx < kGeomTiny && dy < kGeomTiny) return 0.0f;
    return std::sqrt(dx * dx + dy * dy);
}

float VECTOR_MAGNITUDE(float u, float v) {
    // The threshold here uses <=, where DISTANCE uses <.
    if (std::fabs(u) <= kGeomTiny && std::fabs(v) <= kGeomTiny) return 0.0f;
    return std::sqrt(u * u + v * v);
}

// ---- Side and crossing tests --------------------------------------------------------------

bool SAME_POINT(float x1, float y1, float x2, float y2, float tolerance) {
    // The test is strict, so a difference exactly equal to tolerance is not the same point.
    return std::fabs(x1 - x2) < tolerance && std::fabs(y1 - y2) < tolerance;
}

bool SAME_POINT_8(double x1, double y1, double x2, double y2, double tolerance) {
    return std::fabs(x1 - x2) < tolerance && std::fabs(y1 - y2) < tolerance;
}

float SAME_SIDE(float x1, float y1, float x2, float y2, float px, float py, float qx, float qy) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // This is the product of P's cross product against the line (measured from point 1) and Q's
    // (measured from point 2). It is positive when P and Q are on the same side, negative when
    // they are on opposite sides, and zero when either lies on the line.
    return (dx * (py - y1) - dy * (px - x1)) * (dx * (qy - y2) - dy * (qx - x2));
}

float SAME_SIDE_8(double x1, double y1, double x2, double y2, double px, double py, double qx, double qy) {
    // The differences are taken in double and narrowed only afterwards, so large coordinates lose
    // less than narrowing them first would.
    const float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    const float py1 = static_cast<float>(py - y1);
    const float px1 = static_cast<float>(px - x1);
    const float qy2 = static_cast<float>(qy - y2);
    const float qx2 = static_cast<float>(qx - x2);
    return (dx * py1 - dy * px1) * (dx * qy2 - dy * qx2);
}

bool INTERSECT_POINT(float x1, float y1, float x2, float y2, float px, float py) {
    // Passing P twice makes the product a square, which is zero only when P lies on the line
    // within float rounding.
    return SAME_SIDE(x1, y1, x2, y2, px, py, px, py) == 0.0f;
}

bool INTERSECT_LINE(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float s1 = SAME_SIDE(x1, y1, x2, y2, x3, y3, x4, y4);
    const float s2 = SAME_SIDE(x3, y3, x4, y4, x1, y1, x2, y2);
    // Neither segment may have both ends strictly on one side of the other's line, so touching
    // counts as meeting.
    return s1 <= 0.0f && s2 <= 0.0f;
}

bool INTERSECT_LINE_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4) {
    const float s1 = SAME_SIDE_8(x1, y1, x2, y2, x3, y3, x4, y4);
    const float s2 = SAME_SIDE_8(x3, y3, x4, y4, x1, y1, x2, y2);
    return s1 <= 0.0f && s2 <= 0.0f;
}

int INTERSECT_LINE_V2(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    return intersectLineV2(x1, y1, x2, y2, x3, y3, x4, y4);
}

int INTERSECT_LINE_V2_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
    return intersectLineV2(x1, y1, x2, y2, x3, y3, x4, y4);
}

bool INTERSECTION_POINT(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        float& xi, float& yi) {
    return intersectionPoint(x1, y1, x2, y2, x3, y3, x4, y4, xi, yi);
}

bool INTERSECTION_POINT_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& xi, double& yi) {
    // Only the double form takes its second coordinate through the flatter line.
    return intersectionPoint(x1, y1, x2, y2, x3, y3, x4, y4, xi, yi, true);
}

// ---- Point in region ----------------------------------------------------------------------

bool INSIDE_POLYGON(float x, float y, std::span<const float> xs, std::span<const float> ys, int n, float minX,
                    std::span<const int> partEnds, int nParts) {
    // The tag names the calling routine in the stop message.
    return insidePolygon<float>(x, y, xs, ys, n, minX, partEnds, nParts, "[1]", "INSIDE_POLYGON");
}

bool INSIDE_POLYGON_8(double x, double y, std::span<const double> xs, std::span<const double> ys, int n,
                      double minX, std::span<const int> partEnds, int nParts) {
    return insidePolygon<double>(x, y, xs, ys, n, minX, partEnds, nParts, "[2]", "INSIDE_POLYGON_8");
}

// ---- Triangle and element interpolation ---------------------------------------------------

bool INTERPOLATE_TRIANGLE(float x, float y, std::span<const float, 3> tx, std::span<const float, 3> ty,
                          std::span<const float, 3> tz, float& value) {
    return interpolateTriangle<float>(x, y, tx, ty, tz, value);
}

bool INTERPOLATE_TRIANGLE_8(double x, double y, std::span<const double, 3> tx, std::span<const double, 3> ty,
                            std::span<const float, 3> tz, float& value) {
    return interpolateTriangle<double>(x, y, tx, ty, tz, value);
}

void INTERPOLATE_TRIANGLE_NO_CHECKS(float x, float y, std::span<const float, 3> tx,
                                    std::span<const float, 3> ty, std::span<const float, 3> tz,
                                    float& value) {
    const auto [d1q, d12, d3p, d3q] = noCheckDistances<float>(x, y, tx, ty);
    const float z1 = tz[0], z2 = tz[1], z3 = tz[2];
    const float zq = d12 >= kGeomTiny ? z1 + (z2 - z1) * d1q / d12 : z1 + (z2 - z1) * 0.5f;
    value = d3q < kGeomTiny ? z3 + (zq - z3) * 0.5f : z3 + ((zq - z3) * d3p) / d3q;
}

void INTERPOLATE_TRIANGLE_NO_CHECKS_8(double x, double y, std::span<const double, 3> tx,
                                      std::span<const double, 3> ty, std::span<const float, 3> tz,
                                      float& value) {
    const auto [d1q, d12, d3p, d3q] = noCheckDistances<double>(x, y, tx, ty);
    const float z1 = tz[0], z2 = tz[1], z3 = tz[2];
    const float side = d12 >= tiny<double>() ? static_cast<float>(d1q / d12) : 0.5f;
    const float ray = d3q < tiny<double>() ? 0.5f : static_cast<float>(d3p / d3q);
    const float zq = z1 + (z2 - z1) * side;
    value = z3 + (zq - z3) * ray;
}

bool INTERPOLATE_ELEMENT_8(double x, double y, std::span<const double> nodeX, std::span<const double> nodeY,
                           std::span<const float> nodeValues, int n, double minX, float& value) {
    // Only triangles and quadrilaterals are handled; any other n returns false and leaves value
    // untouched.
    if (n != 3 && n != 4) return false;
    if (nodeX.size() < std::size_t(n) || nodeY.size() < std::size_t(n) ||
        nodeValues.size() < std::size_t(n)) {
        detail::geometryMisuse("INTERPOLATE_ELEMENT_8");
    }
    static constexpr int kPartEnd[1] = {4};
    // The triangle of nodes a, b, c (0-based) laid out as a one-part region of 5 entries:
    // false when the point lies outside it, else the result of the interpolation (v is
    // written only then).
    auto triangle = [&](int a, int b, int c, float& v) {
        const double rx[5] = {nodeX[a], nodeX[b], nodeX[c], nodeX[a], nodeX[b]};
        const double ry[5] = {nodeY[a], nodeY[b], nodeY[c], nodeY[a], nodeY[b]};
        if (!INSIDE_POLYGON_8(x, y, rx, ry, 5, minX, kPartEnd, 1)) return false;
        const float tz[3] = {nodeValues[a], nodeValues[b], nodeValues[c]};
        return INTERPOLATE_TRIANGLE_8(x, y, std::span<const double, 3>(rx, 3),
                                      std::span<const double, 3>(ry, 3), tz, v);
    };
    // For a quad, each of the four triangles leaving out one node is tried, and the results are
    // averaged over those that contain the point; a point inside two of them takes the mean of
    // two.
    if (n == 3) return triangle(0, 1, 2, value);
    float sum = 0.0f;
    int count = 0;
    static constexpr int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    for (const auto& t : kOthers) {
        float v = 0.0f;
        if (triangle(t[0], t[1], t[2], v)) {
            sum += v;
            ++count;
        }
    }
    if (count > 0) {
        value = sum / static_cast<float>(count);
        return true;
    }
    value = kNoInterpolation;
    return false;
}

// ---- Local frames and windows -------------------------------------------------------------

void GEO_SHIFT(std::span<const double> x, std::span<const double> y, int n, double originX, double originY,
               float angle, std::span<float> localX, std::span<float> localY) {
    // With n below 1 nothing is checked or written.
    if (n < 1) return;
    const std::size_t count = std::size_t(n);
    // An output with no storage at all is not wanted; one that holds fewer than n values (but
    // some) is a misuse.
    auto tooShort = [count](std::size_t size) { return size != 0 && size < count; };
    if (x.size() < count || y.size() < count || tooShort(localX.size()) || tooShort(localY.size())) {
        detail::geometryMisuse("GEO_SHIFT");
    }
    const bool wantX = !localX.empty();
    const bool wantY = !localY.empty();
    // This rotates offsets by angle, in radians, into the local frame. For example, angle pi/2
    // takes the offset (0,1) to local (1,0).
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = x[i] - originX;
        const double dy = y[i] - originY;
        if (wantX) localX[i] = static_cast<float>(dx * c + dy * s);
        if (wantY) localY[i] = static_cast<float>(dy * c - dx * s);
    }
}

void SET_SUB_GRID_AREA(std::span<const float> x, std::span<const float> y, int n, float cellSize, int nrows,
                       int ncols, int& firstRow, int& firstCol, int& lastRow, int& lastCol, float& minX,
                       float& minY, float& maxX, float& maxY) {
    // The cell size is checked before anything else, even when there are no vertices.
    detail::checkCellSize(cellSize, "SET_SUB_GRID_AREA");
    if (n < 1) {
        minX = minY = maxX = maxY = 0.0f;
        // With no vertices the window is empty, rows and columns 1 to 0.
        firstRow = firstCol = 1;
        lastRow = lastCol = 0;
        return;
    }
    if (x.size() < std::size_t(n) || y.size() < std::size_t(n)) {
        detail::geometryMisuse("SET_SUB_GRID_AREA");
    }
    minX = maxX = x[0];
    minY = maxY = y[0];
    // NaN is tracked separately because comparisons with it are false and would not move the
    // extents.
    bool nanX = std::isnan(x[0]);
    bool nanY = std::isnan(y[0]);
    for (int i = 1; i < n; ++i) {
        if (x[i] < minX) minX = x[i];
        if (x[i] > maxX) maxX = x[i];
        if (y[i] < minY) minY = y[i];
        if (y[i] > maxY) maxY = y[i];
        nanX = nanX || std::isnan(x[i]);
        nanY = nanY || std::isnan(y[i]);
    }
    // The 1-based index is trunc(coordinate / cellSize) + 1, clamped to 0 and to the grid size.
    // For example, cellSize 10 and minX 25 give column 3, and maxX 1e12 is clamped to ncols.
    firstCol = std::max(truncCell(minX / cellSize) + 1, 0);
    lastCol = std::min(truncCell(maxX / cellSize) + 1, ncols);
    firstRow = std::max(truncCell(minY / cellSize) + 1, 0);
    lastRow = std::min(truncCell(maxY / cellSize) + 1, nrows);
    // A coordinate that is no number lies in no cell: that direction's extents are NaN and its
    // window is the empty 1 to 0, which numbers give only on a grid of no columns (rows).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (nanX) {
        minX = maxX = nan;
        firstCol = 1;
        lastCol = 0;
    }
    if (nanY) {
        minY = maxY = nan;
        firstRow = 1;
        lastRow = 0;
    }
}

// ---- Section measures ---------------------------------------------------------------------

void HYD_PARAM(float x1, float z1, float x2, float z2, float level, float switchValue, float& area,
               float& width, float& wetted) {
    area = width = wetted = 0.0f;
    // A switch that is not positive, or is NaN, leaves the segment with no water.
    if (!(switchValue > 0.0f)) return;
    const float w = x2 - x1;
    if (level >= z1 && level >= z2) {
        // When the segment is fully wet, the area is the width times the mean depth.
        area = w * (level - (z1 + z2) * 0.5f);
        width = w;
        wetted = DISTANCE(x1, z1, x2, z2);
    } else if (level < z1 && level < z2) {
        // dry
    } else if (level >= z1) {
        // This branch has z1 <= level < z2, so z2 > z1 and the fraction is safe to divide. For
        // example, x1 = 0, z1 = 0, x2 = 10, z2 = 10 and level 4 give f = 0.4, area 8, width 4 and
        // wetted length about 5.657.
        const float f = (level - z1) / (z2 - z1);
        area = f * w * (level - z1) * 0.5f;
        width = f * w;
        wetted = DISTANCE(x1, z1, x1 + f * w, level);
    } else {
        // This is the mirror case: z2 <= level < z1, with the wet part against x2.
        const float f = (level - z2) / (z1 - z2);
        area = f * w * (level - z2) * 0.5f;
        width = f * w;
        wetted = DISTANCE(x2 - f * w, level, x2, z2);
    }
}

void HYD_PARAM2(float x1, float z1, float switch1, float x2, float z2, float switch2, float level,
                float& area1, float& area2, float& width1, float& width2, float& wetted1, float& wetted2) {
    // The segment is split at its midpoint, and each half uses its own switch.
    const float xm = (x1 + x2) * 0.5f;
    const float zm = (z1 + z2) * 0.5f;
    HYD_PARAM(x1, z1, xm, zm, level, switch1, area1, width1, wetted1);
    HYD_PARAM(xm, zm, x2, z2, level, switch2, area2, width2, wetted2);
}

float CIRCLE_WIDTH(float r, float d) {
    // This is the chord width at depth d in a circle of radius r: r = 1 and d = 1 give 2. Depths
    // within 1e-5 of 0 or of 2r give 0.
    if (d > 2.0f * r - 1e-5f || d < 1e-5f) return 0.0f;
    return 2.0f * std::sqrt(r * r - (r - d) * (r - d));
}

// ---- Other measures -----------------------------------------------------------------------

float ANGLE2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    // A line whose x extent is under the tiny threshold gives 0, whatever the other line's
    // direction.
    if (std::fabs(x2 - x1) < tiny<double>() || std::fabs(x4 - x3) < tiny<double>()) return 0.0f;
    const float a1 = static_cast<float>(atan2Degrees(y2 - y1, x2 - x1));
    const float a2 = static_cast<float>(atan2Degrees(y4 - y3, x4 - x3));
    const float d = std::fabs(a2 - a1);
    // The difference is folded into 0 to 180: headings 170 and -170 differ by 340, which gives 20.
    return d > 180.0f ? 360.0f - d : d;
}

float POLYGON_AREA(std::span<const double> x, std::span<const double> y, int n) {
    if (n < 1) return 0.0f;
    if (x.size() < std::size_t(n) || y.size() < std::size_t(n)) {
        detail::geometryMisuse("POLYGON_AREA");
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // This is the shoelace sum with each vertex's predecessor, j wrapping to n - 1. The unit
        // square sums to -2, so its area is 1 whichever way it turns.
        const int j = i == 0 ? n - 1 : i - 1;
        sum += (x[j] + x[i]) * (y[j] - y[i]);
    }
    return static_cast<float>(std::fabs(sum) * 0.5);
}

// ---- Shared stops -------------------------------------------------------------------------

namespace detail {

void geometryStop(std::string_view line, bool blankLine) {
    platform::Console& con = platform::console();
    // A new line is started when asked, or when the console line is still open, so the message
    // starts on a line of its own.
    if (blankLine || con.lineOpen()) con.newline();
    con.line(line);
    core::EXITS();
}

void checkCellSize(double size, std::string_view routine) {
    // Zero, negatives, NaN and infinities all fail.
    if (size > 0.0 && std::isfinite(size)) return;
    geometryStop("ERROR - Cell size " + core::AREAL8(size) + " given to " + std::string(routine) +
                 " is not a positive number.");
}

void geometryMisuse(std::string_view tag) {
    geometryStop("Should not be here [" + std::string(tag) + "] - please contact " +
                 std::string(core::supportContact()) + ".");
}

void checkRegionArgs(std::size_t xLen, std::size_t yLen, int n, std::size_t partEndsLen, int nParts,
                     std::string_view tag) {
    // A negative n is treated as 0, so it asks for no length.
    if (n < 0) n = 0;
    if (xLen < std::size_t(n) || yLen < std::size_t(n) || (nParts > 0 && partEndsLen < std::size_t(nParts))) {
        geometryMisuse(tag);
    }
}

}  // namespace detail

bool finiteVertices(std::span<const double> x, std::span<const double> y) {
    auto finite = [](double v) { return std::isfinite(v); };
    return std::all_of(x.begin(), x.end(), finite) && std::all_of(y.begin(), y.end(), finite);
}

namespace {

template <class T>
BoundingBox<T> foldBox(std::span<const T> x, std::span<const T> y, int n, BoundingBox<T> box) {
    // Only the first m vertices count, m being the least of n, x.size() and y.size().
    const std::size_t m = std::min({static_cast<std::size_t>(std::max(n, 0)), x.size(), y.size()});
    for (std::size_t i = 0; i < m; ++i) {
        box.xmin = std::min(box.xmin, x[i]);
        box.xmax = std::max(box.xmax, x[i]);
        box.ymin = std::min(box.ymin, y[i]);
        box.ymax = std::max(box.ymax, y[i]);
    }
    return box;
}

template <class T>
BoundingBox<T> firstVertexBox(std::span<const T> x, std::span<const T> y, int n) {
    if (n < 1 || x.empty() || y.empty()) {
        // The empty box is inverted (min +infinity, max -infinity), so the first vertex folded
        // into it replaces each bound.
        const T inf = std::numeric_limits<T>::infinity();
        return {inf, -inf, inf, -inf};
    }
    return foldBox(x, y, n, {x[0], x[0], y[0], y[0]});
}

}  // namespace

BoundingBox<float> boundingBox(std::span<const float> x, std::span<const float> y, int n,
                               BoundingBox<float> start) {
    // The start box lets one box be extended over several vertex lists in turn.
    return foldBox(x, y, n, start);
}

BoundingBox<double> boundingBox(std::span<const double> x, std::span<const double> y, int n,
                                BoundingBox<double> start) {
    return foldBox(x, y, n, start);
}

BoundingBox<float> boundingBox(std::span<const float> x, std::span<const float> y, int n) {
    return firstVertexBox(x, y, n);
}

BoundingBox<double> boundingBox(std::span<const double> x, std::span<const double> y, int n) {
    return firstVertexBox(x, y, n);
}

}  // namespace gm::geometry
