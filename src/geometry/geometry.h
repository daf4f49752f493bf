// Plane geometry on points, segments, polygons and triangles.
//
// Most routines come as a single-precision routine and a double-precision twin ending in _8.
// In a twin only the coordinates are double: values attached to points (elevations, water
// levels, interpolated values) stay single. DISTANCE_8 and SAME_SIDE_8 form their coordinate
// differences in double, round each to single and finish in single.
//
// Arrays: a point list is two parallel arrays x, y passed as spans together with the count n
// of entries in use (n may be less than the span length; more is a programming error that
// ends the run). Entry p of the routine's 1-based numbering is x[p - 1].
//
// Region layout (INSIDE_POLYGON and the grid fills in gridcells.h): the entries hold the parts
// of a region one after another. A part of m corners occupies m + 2 entries: its corners, then
// its first and second corner again. partEnds[k - 1] is the 1-based position of the
// second-to-last entry of part k; nParts is the number of parts. A one-part region may give 1
// as its only part end. A part whose entries are not laid out that way (a ring closed by its
// first corner alone, or not closed at all) is closed from its last entry back to its first,
// so it keeps all of its sides.
//
// Thresholds are the single-precision values 1e-6f and 1e-5f; double routines compare with
// them widened to double.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace gm::geometry {

inline constexpr float kGeomTiny = 1e-6f;
// The value of a failed interpolation.
inline constexpr float kNoInterpolation = -99999.0f;

// trunc(v) (rounding towards zero) as an int, for cell numbers. Values beyond +-2^30 are held
// at +-2^30 (far outside any grid, so windows and tests come out as for the exact value) and
// NaN gives -2^30; the result plus or minus a grid size never overflows.
int truncCell(double v);

// v rounded to single precision into `out` when that gives a finite number; false (out untouched)
// when v is no finite number or rounds past the single-precision range. For values formed in
// double precision where the single-precision form overflowed.
bool narrowToFloat(double v, float& out);

// The two-argument arctangent of (y, x) in degrees (-180 to 180), exact along the axes:
// 0, 90, -90 and 180 for directions due east, north, south and west.
double atan2Degrees(double y, double x);
// Sine and cosine of an angle in degrees (single results), exact at multiples of 90.
void sinCosDegrees(float degrees, float& s, float& c);

// Whether every coordinate given is a finite number (a line or ring with a NaN or infinite
// vertex has no length, direction or place).
bool finiteVertices(std::span<const double> x, std::span<const double> y);

// ---- Bounding boxes -----------------------------------------------------------------------

template <class T>
struct BoundingBox {
    T xmin, xmax, ymin, ymax;
};

// The box of the first n vertices (at most the spans' lengths), each folded into `start` in
// vertex order by std::min and std::max, in the precision of the coordinates. Start from an
// empty box of the caller's choosing (the result when there is no vertex) or, in the form
// without `start`, from the first vertex (no vertex gives the box from +infinity to -infinity).
// A NaN coordinate never replaces a number; it stays only where the box starts with it.
BoundingBox<float> boundingBox(std::span<const float> x, std::span<const float> y, int n,
                               BoundingBox<float> start);
BoundingBox<double> boundingBox(std::span<const double> x, std::span<const double> y, int n,
                                BoundingBox<double> start);
BoundingBox<float> boundingBox(std::span<const float> x, std::span<const float> y, int n);
BoundingBox<double> boundingBox(std::span<const double> x, std::span<const double> y, int n);

// ---- Distances and lengths --------------------------------------------------------------

// Distance of two points; exactly 0 when both differences are below 1e-6.
float DISTANCE(float x1, float y1, float x2, float y2);
// The same for double points: each difference is rounded to single first. Inline, since the
// rainfall weights call it for every cell and point.
inline float DISTANCE_8(double x1, double y1, double x2, double y2) {
    const float dx = std::fabs(static_cast<float>(x2 - x1));
    const float dy = std::fabs(static_cast<float>(y2 - y1));
    if (dx < kGeomTiny && dy < kGeomTiny) return 0.0f;
    return std::sqrt(dx * dx + dy * dy);
}
// Length of (u, v); 0 when both |u| and |v| are at most 1e-6.
float VECTOR_MAGNITUDE(float u, float v);

// ---- Side and crossing tests ------------------------------------------------------------

// |x1 - x2| < tolerance and |y1 - y2| < tolerance (a tolerance of 0 never matches).
bool SAME_POINT(float x1, float y1, float x2, float y2, float tolerance);
bool SAME_POINT_8(double x1, double y1, double x2, double y2, double tolerance);

// Product of the cross products of the line 1-2 with P (from point 1) and with Q (from point
// 2): positive when P and Q lie on the same side, negative on opposite sides, 0 on the line.
float SAME_SIDE(float x1, float y1, float x2, float y2, float px, float py, float qx, float qy);
float SAME_SIDE_8(double x1, double y1, double x2, double y2, double px, double py, double qx, double qy);

// P lies on the infinite line through points 1 and 2 (SAME_SIDE exactly 0).
bool INTERSECT_POINT(float x1, float y1, float x2, float y2, float px, float py);

// Segments 1-2 and 3-4 meet; touching and any two collinear segments count as meeting.
bool INTERSECT_LINE(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
bool INTERSECT_LINE_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

// How segments 1-2 and 3-4 meet: -1 parallel and coinciding, 0 parallel and distinct,
// 3 crossing inside both (0 < ua <= 1 and 0 < ub <= 1), 1 inside 1-2 only, 2 inside 3-4 only,
// 4 outside both. ua, ub run from 0 at a segment's first end to 1 at its second end.
int INTERSECT_LINE_V2(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
int INTERSECT_LINE_V2_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4);

// The point where the line through 1 and 2 meets the line through 3 and 4. False (xi, yi
// unchanged) when the lines are parallel (both vertical, or of equal slope). The double twin
// takes y through the flatter of the two lines, so its error stays at the rounding of the
// coordinates whatever their angle (a line a few 1e-9 off vertical included).
bool INTERSECTION_POINT(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        float& xi, float& yi);
bool INTERSECTION_POINT_8(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& xi, double& yi);

// ---- Point in region --------------------------------------------------------------------

// Whether (x, y) lies inside the region of n entries (region layout above), by the even-odd
// count of the sides crossed by the ray from (minX - 10, y) to (x, y). minX must not exceed the
// least x of the region. A point on a non-horizontal side counts that side as crossed. The
// answer depends only on the arguments. Ends the run when the last part ends while entries
// remain ("[1]" single, "[2]" double).
bool INSIDE_POLYGON(float x, float y, std::span<const float> xs, std::span<const float> ys, int n, float minX,
                    std::span<const int> partEnds, int nParts);
bool INSIDE_POLYGON_8(double x, double y, std::span<const double> xs, std::span<const double> ys, int n,
                      double minX, std::span<const int> partEnds, int nParts);

// ---- Triangle and element interpolation -------------------------------------------------
//
// Triangle T1, T2, T3 with values z1, z2, z3: Q is where the line from T3 through P meets the
// line T1-T2; the value at Q is taken along T1-T2, the value at P along T3-Q.

// False (value = -99999.0) when the line from T3 through P is parallel to T1-T2.
bool INTERPOLATE_TRIANGLE(float x, float y, std::span<const float, 3> tx, std::span<const float, 3> ty,
                          std::span<const float, 3> tz, float& value);
bool INTERPOLATE_TRIANGLE_8(double x, double y, std::span<const double, 3> tx, std::span<const double, 3> ty,
                            std::span<const float, 3> tz, float& value);
// The same without the parallel test, for points known to lie inside the triangle. When the
// line from T3 through P is parallel to T1-T2 (a triangle of zero area, or P on a line
// through T3 parallel to T1-T2), Q is taken as T1, so the value is always a number for
// finite input.
void INTERPOLATE_TRIANGLE_NO_CHECKS(float x, float y, std::span<const float, 3> tx,
                                    std::span<const float, 3> ty, std::span<const float, 3> tz, float& value);
void INTERPOLATE_TRIANGLE_NO_CHECKS_8(double x, double y, std::span<const double, 3> tx,
                                      std::span<const double, 3> ty, std::span<const float, 3> tz,
                                      float& value);

// Value at (x, y) in a triangular (n = 3) or four-node (n = 4) element. Three nodes: false and
// value unchanged when the point lies outside. Four nodes: the mean over the triangles of three
// nodes that hold the point; false and -99999.0 when none does. Other n: false, value
// unchanged.
bool INTERPOLATE_ELEMENT_8(double x, double y, std::span<const double> nodeX, std::span<const double> nodeY,
                           std::span<const float> nodeValues, int n, double minX, float& value);

// ---- Local frames and windows -----------------------------------------------------------

// Local coordinates of n points in the frame at (originX, originY) whose x axis makes
// `angle` radians (anticlockwise) with the world x axis; worked in double, stored in single.
// An output given as an empty span (the exported routine's null pointer) is skipped, the other
// still computed; x, y and an output that is given hold at least n values.
void GEO_SHIFT(std::span<const double> x, std::span<const double> y, int n, double originX, double originY,
               float angle, std::span<float> localX, std::span<float> localY);

// The cell window of n points in local coordinates whose origin is the grid's lower-left
// corner: first column = max(trunc(least x / cellSize) + 1, 0), last column =
// min(trunc(greatest x / cellSize) + 1, ncols), rows likewise. With n < 1 the extents are 0
// and the window is empty (first 1, last 0); an x (y) that is NaN makes the least and greatest
// x (y) NaN and the columns (rows) that same empty 1 to 0. A cell size that is not a positive
// number ends the run.
void SET_SUB_GRID_AREA(std::span<const float> x, std::span<const float> y, int n, float cellSize, int nrows,
                       int ncols, int& firstRow, int& firstCol, int& lastRow, int& lastCol, float& minX,
                       float& minY, float& maxX, float& maxY);

// ---- Section measures -------------------------------------------------------------------

// Flow area, surface width and wetted length of the bed segment (x1, z1)-(x2, z2) under a
// water level; all 0 when switchValue is not greater than 0.
void HYD_PARAM(float x1, float z1, float x2, float z2, float level, float switchValue, float& area,
               float& width, float& wetted);
// HYD_PARAM on the two halves of the segment (split at its midpoint).
void HYD_PARAM2(float x1, float z1, float switch1, float x2, float z2, float switch2, float level,
                float& area1, float& area2, float& width1, float& width2, float& wetted1, float& wetted2);
// Water-surface width of a circular conduit of radius r at depth d; 0 when full or dry.
float CIRCLE_WIDTH(float r, float d);

// ---- Other measures ---------------------------------------------------------------------

// Angle in degrees (0 to 180) between directions 1->2 and 3->4; 0 when either is vertical.
float ANGLE2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// Area of the ring of n corners (the first corner may be repeated at the end).
float POLYGON_AREA(std::span<const double> x, std::span<const double> y, int n);

}  // namespace gm::geometry
