// C wrappers of the plane geometry routines.
#include <algorithm>
#include <span>

#include "geometry/geometry.h"
#include "geometry/regionwalk.h"
#include "gridmorph/gridmorph.h"

namespace geo = gm::geometry;

namespace {

// An array of n values; a null pointer gives an empty span: an input array the routines report
// as shorter than its count (the fatal exit), an output GEO_SHIFT skips.
template <class T>
std::span<const T> arrayIn(const T* p, int32_t n) {
    // A negative n becomes a count of zero; for example, n = -3 gives an empty span. The routines
    // still get n itself as a separate argument.
    return p == nullptr ? std::span<const T>() : std::span<const T>(p, std::size_t(std::max(n, 0)));
}
template <class T>
std::span<T> arrayOut(T* p, int32_t n) {
    // Same rule as arrayIn, for arrays the routine writes into.
    return p == nullptr ? std::span<T>() : std::span<T>(p, std::size_t(std::max(n, 0)));
}

// The three corners of a triangle; null pointers end the run as a misuse.
template <class T>
std::span<const T, 3> corners(const T* p, const char* routine) {
    if (p == nullptr) geo::detail::geometryMisuse(routine);
    // The span has a fixed extent of three, so the caller must supply at least three readable
    // values; nothing here checks this.
    return std::span<const T, 3>(p, 3);
}

template <class T>
void put(T* out, T value) {
    // A null output pointer skips the write, so a C caller can pass null for any result it does
    // not want.
    if (out != nullptr) *out = value;
}

// Turns a bool into the 1 or 0 a C caller tests.
int32_t logical(bool b) { return b ? 1 : 0; }

// INTERPOLATE_TRIANGLE and its twin: *value in and out.
template <class T>
int32_t interpolateTriangle(bool (*fn)(T, T, std::span<const T, 3>, std::span<const T, 3>,
                                       std::span<const float, 3>, float&),
                            T x, T y, const T* tx, const T* ty, const float* tz, float* value,
                            const char* name) {
    // *value is read first and is the routine's value in; a null value starts it at 0.0.
    float v = value != nullptr ? *value : 0.0f;
    const bool ok = fn(x, y, corners(tx, name), corners(ty, name), corners(tz, name), v);
    // The value is written back whether or not ok is true.
    put(value, v);
    return logical(ok);
}

}  // namespace

extern "C" {

GM_EXPORT float ANGLE2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) {
    return geo::ANGLE2D(x1, y1, x2, y2, x3, y3, x4, y4);
}

GM_EXPORT void HYD_PARAM(float x1, float z1, float x2, float z2, float level, float switchValue, float* area,
                         float* width, float* wetted) {
    // These start uninitialised and are copied out only through put, after the core routine has
    // filled them.
    float a, w, l;
    geo::HYD_PARAM(x1, z1, x2, z2, level, switchValue, a, w, l);
    put(area, a);
    put(width, w);
    put(wetted, l);
}

GM_EXPORT void HYD_PARAM2(float x1, float z1, float switch1, float x2, float z2, float switch2, float level,
                          float* area1, float* area2, float* width1, float* width2, float* wetted1,
                          float* wetted2) {
    float a1, a2, w1, w2, l1, l2;
    geo::HYD_PARAM2(x1, z1, switch1, x2, z2, switch2, level, a1, a2, w1, w2, l1, l2);
    put(area1, a1);
    put(area2, a2);
    put(width1, w1);
    put(width2, w2);
    put(wetted1, l1);
    put(wetted2, l2);
}

GM_EXPORT float DISTANCE(float x1, float y1, float x2, float y2) { return geo::DISTANCE(x1, y1, x2, y2); }

GM_EXPORT float DISTANCE_8(double x1, double y1, double x2, double y2) {
    return geo::DISTANCE_8(x1, y1, x2, y2);
}

GM_EXPORT void GEO_SHIFT(const double* x, const double* y, int32_t n, double originX, double originY,
                         float angle, float* localX, float* localY) {
    // x, y, localX and localY are all spanned with the same n. A null output pointer gives an
    // empty span, which GEO_SHIFT skips.
    geo::GEO_SHIFT(arrayIn(x, n), arrayIn(y, n), n, originX, originY, angle, arrayOut(localX, n),
                   arrayOut(localY, n));
}

GM_EXPORT void SET_SUB_GRID_AREA(const float* x, const float* y, int32_t n, float cellSize, int32_t nrows,
                                 int32_t ncols, int32_t* firstRow, int32_t* firstCol, int32_t* lastRow,
                                 int32_t* lastCol, float* minX, float* minY, float* maxX, float* maxY) {
    int r0, c0, r1, c1;
    float x0, y0, x1, y1;
    // The rows and columns come back through int locals and the bounds through float locals; each
    // is copied only to the pointers that are not null.
    geo::SET_SUB_GRID_AREA(arrayIn(x, n), arrayIn(y, n), n, cellSize, nrows, ncols, r0, c0, r1, c1, x0, y0,
                           x1, y1);
    put(firstRow, r0);
    put(firstCol, c0);
    put(lastRow, r1);
    put(lastCol, c1);
    put(minX, x0);
    put(minY, y0);
    put(maxX, x1);
    put(maxY, y1);
}

GM_EXPORT int32_t SAME_POINT(float x1, float y1, float x2, float y2, float tolerance) {
    return logical(geo::SAME_POINT(x1, y1, x2, y2, tolerance));
}

GM_EXPORT int32_t SAME_POINT_8(double x1, double y1, double x2, double y2, double tolerance) {
    return logical(geo::SAME_POINT_8(x1, y1, x2, y2, tolerance));
}

GM_EXPORT float SAME_SIDE(float x1, float y1, float x2, float y2, float px, float py, float qx, float qy) {
    return geo::SAME_SIDE(x1, y1, x2, y2, px, py, qx, qy);
}

GM_EXPORT float SAME_SIDE_8(double x1, double y1, double x2, double y2, double px, double py, double qx,
                            double qy) {
    return geo::SAME_SIDE_8(x1, y1, x2, y2, px, py, qx, qy);
}

GM_EXPORT int32_t INTERSECT_POINT(float x1, float y1, float x2, float y2, float px, float py) {
    return logical(geo::INTERSECT_POINT(x1, y1, x2, y2, px, py));
}

GM_EXPORT int32_t INTERSECT_LINE(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                 float y4) {
    return logical(geo::INTERSECT_LINE(x1, y1, x2, y2, x3, y3, x4, y4));
}

GM_EXPORT int32_t INTERSECT_LINE_8(double x1, double y1, double x2, double y2, double x3, double y3,
                                   double x4, double y4) {
    return logical(geo::INTERSECT_LINE_8(x1, y1, x2, y2, x3, y3, x4, y4));
}

GM_EXPORT int32_t INTERSECT_LINE_V2(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                    float y4) {
    // The core result is returned as it stands, not narrowed to 1 or 0 through logical.
    return geo::INTERSECT_LINE_V2(x1, y1, x2, y2, x3, y3, x4, y4);
}

GM_EXPORT int32_t INTERSECT_LINE_V2_8(double x1, double y1, double x2, double y2, double x3, double y3,
                                      double x4, double y4) {
    return geo::INTERSECT_LINE_V2_8(x1, y1, x2, y2, x3, y3, x4, y4);
}

GM_EXPORT int32_t INTERSECTION_POINT(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                     float y4, float* xi, float* yi) {
    // xi and yi are read in, and written back only when the segments meet. With no intersection,
    // the caller's values stay as they were.
    float px = xi != nullptr ? *xi : 0.0f;
    float py = yi != nullptr ? *yi : 0.0f;
    const bool met = geo::INTERSECTION_POINT(x1, y1, x2, y2, x3, y3, x4, y4, px, py);
    if (met) {
        put(xi, px);
        put(yi, py);
    }
    return logical(met);
}

GM_EXPORT int32_t INTERSECTION_POINT_8(double x1, double y1, double x2, double y2, double x3, double y3,
                                       double x4, double y4, double* xi, double* yi) {
    double px = xi != nullptr ? *xi : 0.0;
    double py = yi != nullptr ? *yi : 0.0;
    const bool met = geo::INTERSECTION_POINT_8(x1, y1, x2, y2, x3, y3, x4, y4, px, py);
    if (met) {
        put(xi, px);
        put(yi, py);
    }
    return logical(met);
}

GM_EXPORT int32_t INSIDE_POLYGON(float x, float y, const float* xs, const float* ys, int32_t n, float minX,
                                 const int32_t* partEnds, int32_t nParts) {
    // xs and ys are spanned by n and partEnds by nParts. Both counts are also passed on as plain
    // arguments.
    return logical(geo::INSIDE_POLYGON(x, y, arrayIn(xs, n), arrayIn(ys, n), n, minX,
                                       arrayIn(partEnds, nParts), nParts));
}

GM_EXPORT int32_t INSIDE_POLYGON_8(double x, double y, const double* xs, const double* ys, int32_t n,
                                   double minX, const int32_t* partEnds, int32_t nParts) {
    return logical(geo::INSIDE_POLYGON_8(x, y, arrayIn(xs, n), arrayIn(ys, n), n, minX,
                                         arrayIn(partEnds, nParts), nParts));
}

GM_EXPORT int32_t INTERPOLATE_TRIANGLE(float x, float y, const float* tx, const float* ty, const float* tz,
                                       float* value) {
    // The routine's name goes to corners, and from there to geometryMisuse when a corner pointer
    // is null.
    return interpolateTriangle(geo::INTERPOLATE_TRIANGLE, x, y, tx, ty, tz, value, "INTERPOLATE_TRIANGLE");
}

GM_EXPORT int32_t INTERPOLATE_TRIANGLE_8(double x, double y, const double* tx, const double* ty,
                                         const float* tz, float* value) {
    // The corner coordinates are double, but tz and the value stay float.
    return interpolateTriangle(geo::INTERPOLATE_TRIANGLE_8, x, y, tx, ty, tz, value,
                               "INTERPOLATE_TRIANGLE_8");
}

GM_EXPORT void INTERPOLATE_TRIANGLE_NO_CHECKS(float x, float y, const float* tx, const float* ty,
                                              const float* tz, float* value) {
    const char* name = "INTERPOLATE_TRIANGLE_NO_CHECKS";
    // Unlike interpolateTriangle, v starts at 0.0 rather than at *value, and no success flag is
    // returned.
    float v = 0.0f;
    geo::INTERPOLATE_TRIANGLE_NO_CHECKS(x, y, corners(tx, name), corners(ty, name), corners(tz, name), v);
    put(value, v);
}

GM_EXPORT int32_t INTERPOLATE_ELEMENT_8(double x, double y, const double* nodeX, const double* nodeY,
                                        const float* nodeValues, int32_t n, double minX, float* value) {
    // Value in and out as in interpolateTriangle; nodeX, nodeY and nodeValues are all spanned by
    // the same n.
    float v = value != nullptr ? *value : 0.0f;
    const bool ok = geo::INTERPOLATE_ELEMENT_8(x, y, arrayIn(nodeX, n), arrayIn(nodeY, n),
                                               arrayIn(nodeValues, n), n, minX, v);
    put(value, v);
    return logical(ok);
}

GM_EXPORT float VECTOR_MAGNITUDE(float u, float v) { return geo::VECTOR_MAGNITUDE(u, v); }

GM_EXPORT float CIRCLE_WIDTH(float r, float d) { return geo::CIRCLE_WIDTH(r, d); }

}  // extern "C"
