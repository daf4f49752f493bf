// Sampling a grid along lines: the pieces shared by the long profiles, the breaklines and the
// cross-section generator.
//
// - Densifying a line: points inserted at equal intervals on every segment longer than a
//   spacing, in the arithmetic of each caller's rule (DensifyRule).
// - Directions along a line (degrees counter-clockwise from the east, exact along the axes) and
//   sine and cosine of angles in degrees, exact at multiples of 90.
// - Cells of positions: the nearest whole numbers to the position's grid units u, v (halves away
//   from zero), so the cell whose north-east corner lies nearest; a cell counts when it lies in
//   the grid and does not hold NODATA_value. Every decision of which cell a point takes is made
//   on the grid's own lines (geometry/gridlines.h): a point on a line or a centre as a GIS
//   computes it from the header is there for these rules too, at any cell size and origin.
// - Transects: sample points s = -w..w one cell size apart across a line, with the stretch of s
//   that can reach the grid at all (so a search distance far larger than the grid costs nothing).
// - Twelve-sided buffers around a point and their cell windows.
// - The statistics of the cells examined (count, sum, maximum and minimum with their positions).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/gridlines.h"
#include "grids/grid.h"

namespace gm::gridops {

// ---- Angles -------------------------------------------------------------------------------

// Sine and cosine of an angle in degrees: sinCosDegrees of geometry.h.

// The direction in degrees of the vector (dx, dy), rounded to single; 0 for a zero vector.
float directionDegrees(double dx, double dy);

// The direction of a line at its vertex k (1-based) of m: that of the first segment at k = 1,
// of the last at k = m, elsewhere of the chord from vertex k - 1 to vertex k + 1. Needs m >= 2.
float chordDirection(const std::vector<double>& x, const std::vector<double>& y, int m, int k);

// ---- Densifying ---------------------------------------------------------------------------

// How a segment from a to b of length L (DISTANCE_8) is cut when L exceeds the spacing s > 0:
// c = floor(L / s) points inside it (the division in single or double precision), point j at
// - fractionTimesDelta:        a + (j / (c + 1)) * (b - a)            (long profiles)
// - deltaTimesIndexOverParts:  a + (b - a) * j / (c + 1)              (breaklines)
// - fractionTimesSingleDelta:  a + float(b - a) * (j / (c + 1))       (cross-sections)
// each in double precision, x and y alike. A spacing of 0 or less (or not a number) inserts
// nothing.
enum class SegmentPoints { fractionTimesDelta, deltaTimesIndexOverParts, fractionTimesSingleDelta };
struct DensifyRule {
    SegmentPoints points = SegmentPoints::fractionTimesDelta;
    bool countInDouble = true;  // c formed from L / s in double (else in single)
    bool repeatJoints = false;  // each segment gives its start and its end (a joint twice)
    // Above 0: the grid's cell size (on its lines), by which a segment whose length lies within
    // kOnLine cells of a whole number k of spacings (the spacing as written) is taken as exactly
    // k spacings long: cut into k + 1 parts for k of 2 or more, not cut for k = 1, at any cell
    // size as at one exact in binary.
    double tieCellSize = 0.0;
};

// Densifies vertices 1..n (x[p-1], y[p-1]) into ox, oy (replaced): per segment its start and its
// inserted points (and its end with repeatJoints), then the last vertex (without repeatJoints).
// n = 1 gives the vertex alone (nothing with repeatJoints). False, with ox, oy holding the points so far,
// when the result would hold more than `limit` points (nothing beyond the limit is ever formed).
bool densifyLine(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                 const DensifyRule& rule, std::size_t limit, std::vector<double>& ox,
                 std::vector<double>& oy);

// ---- Cells --------------------------------------------------------------------------------

// The decimal a single-precision value was read from: its shortest form that reads back to the
// same float, in double (0.1f gives 0.1). Not a number and infinities come back as they are.
double asWritten(float v);

// The lines of a grid: its corner, and its cell size as the header's text gives it
// (grids::gridLines).
geometry::GridLines gridLinesOf(const grids::GridHeader& h);

// The nearest whole number to v (halves away from zero) as a cell number (held far outside any
// grid for huge values, see truncCell).
int nearestCell(double v);

// The cell of a position by the nearest-corner rule on the grid's lines (both axes alike). False
// when it lies outside the grid.
bool cellOf(const geometry::GridLines& g, const grids::GridHeader& h, double x, double y, int& row, int& col);

// The value of cell (row, col) when it lies in the grid and is not NODATA_value.
inline bool cellValue(const grids::GridHeader& h, const grids::Grid& values, int row, int col, float& v) {
    if (row < 1 || row > h.nrows || col < 1 || col > h.ncols) return false;
    v = values(row, col);
    return v != h.NODATA_value;
}

// The value of the cell of a position (nearest-corner rule) when it counts; false otherwise
// (value unchanged).
bool sampleCell(const geometry::GridLines& g, const grids::GridHeader& h, const grids::Grid& values, double x,
                double y, float& value);

// The centre of cell (row, col): (xllcorner + (col - 0.5) cs, yllcorner + (row - 0.5) cs).
inline void cellCentre(const grids::GridHeader& h, int row, int col, double& x, double& y) {
    const double cs = h.cellsize;
    x = h.xllcorner + (col - 0.5) * cs;
    y = h.yllcorner + (row - 0.5) * cs;
}

// ---- Transects ----------------------------------------------------------------------------

// Sample points across a line at (x0, y0) in the direction `angle` (degrees): point s lies at
// x0 + s * cs * cos(angle), y0 + s * cs * sin(angle), the sine and cosine in single precision,
// the products in double. Its cell is decided in grid units: sample s lies at u0 + s cos,
// v0 + s sin (u0, v0 the grid units of (x0, y0) on the lines g), one cell of the grid's lines
// apart, snapped onto a line or centre within kOnLine.
struct Transect {
    double x0 = 0.0, y0 = 0.0, cs = 1.0;
    double u0 = 0.0, v0 = 0.0;
    float cosine = 1.0f, sine = 0.0f;

    Transect(const geometry::GridLines& g, double x, double y, double cellsize, float angle);
    void point(int s, double& x, double& y) const {
        x = x0 + s * cs * static_cast<double>(cosine);
        y = y0 + s * cs * static_cast<double>(sine);
    }
    // The part of lo..hi whose points can lie in a cell of the grid (one sample of margin on
    // each side); lo > hi when none can. The points left out are all outside the grid, so a
    // loop over the part finds exactly what a loop over lo..hi finds.
    void clipToGrid(const grids::GridHeader& h, int& lo, int& hi) const;
    // Visits samples lo..hi in order and calls take(v, row, col, s) for each whose cell (by the
    // nearest-corner rule) counts; t.point(s, ...) gives the sample point.
    template <class Take>
    void forEachCell(const grids::GridHeader& h, const grids::Grid& values, int lo, int hi, Take take) const;
};

// The cells of the samples of a transect: the nearest whole numbers to snapped u0 + s cos and
// v0 + s sin. Where such a sum lies too near a half for a quick rounding to be sure (within a
// few units in the last place, or within kOnLine, where the snap decides), the sample's own
// snapped position decides.
class TransectCells {
public:
    // For samples lo..hi (within the clipped part).
    TransectCells(const Transect& t, const grids::GridHeader& h, int lo, int hi);
    // The cell of sample s; false when it lies outside the grid.
    bool cell(int s, int& row, int& col) const {
        if (quick_) {
            const double u = colBase_ + s * colStep_, w = rowBase_ + s * rowStep_;
            // floor of the offsets plus a half; |u|, |w| < 2^30 here.
            int c = static_cast<int>(u), r = static_cast<int>(w);
            c -= u < c;
            r -= w < r;
            const double fu = u - c, fw = w - r;
            if (fu > tolerance_ && fu < 1.0 - tolerance_ && fw > tolerance_ && fw < 1.0 - tolerance_) {
                row = r, col = c;
                return r >= 1 && r <= nrows_ && c >= 1 && c <= ncols_;
            }
        }
        return exactCell(s, row, col);
    }

    // The values of samples lo..hi into out[0..hi - lo], a quiet NaN for a sample that does not
    // count (its cell outside the grid or holding NODATA_value). A NaN never passes a strict
    // comparison, so a search for the lowest or highest value finds the same cells in these as
    // in the counting samples; the cells are worked out first and fetched after, so the
    // fetches do not wait on one another.
    void gatherValues(const grids::Grid& values, int lo, int hi, float* out) const;

private:
    bool exactCell(int s, int& row, int& col) const;
    const Transect& t_;
    const grids::GridHeader& h_;
    int nrows_ = 0, ncols_ = 0;
    bool quick_ = false;
    double colBase_ = 0.0, colStep_ = 0.0, rowBase_ = 0.0, rowStep_ = 0.0, tolerance_ = 0.0;
};

template <class Take>
void Transect::forEachCell(const grids::GridHeader& h, const grids::Grid& values, int lo, int hi,
                           Take take) const {
    clipToGrid(h, lo, hi);
    if (lo > hi) return;
    const TransectCells cells(*this, h, lo, hi);
    const float nodata = h.NODATA_value;
    for (int s = lo; s <= hi; ++s) {
        int row = 0, col = 0;
        if (!cells.cell(s, row, col)) continue;
        const float v = values(row, col);
        if (v != nodata) take(v, row, col, s);
    }
}

// ---- Buffers ------------------------------------------------------------------------------

// The twelve corners of the buffer of width w around (x, y): corner j at
// (x + w sin b 0.5, y + w cos b 0.5), b = (j - 1)/12 x 360 degrees (north first, clockwise),
// then corners 1 and 2 again (14 entries, the region layout of INSIDE_POLYGON_8).
// The same corners in grid units decide which cells lie inside: the centre (u0, v0) on the lines
// g and the radius in cells, snapped onto a multiple of one half within kOnLine (a buffer as wide
// as a whole number of cells is exactly that wide, at any cell size), so that a cell point on a
// side or corner of the buffer is decided as at a cell size exact in binary.
struct BufferPolygon {
    std::array<double, 14> x{};  // map units, as written to a check layer
    std::array<double, 14> y{};
    std::array<double, 14> u{};  // grid units, for the tests of cells
    std::array<double, 14> v{};
    // In grid units: the centre, the radius, and the squares of radii a little inside the
    // inscribed circle and a little outside the corners: points nearer than the first are
    // inside, beyond the second outside, so only points near the sides need the polygon test.
    double cu = 0.0, cv = 0.0, radius = 0.0, innerSq = 0.0, outerSq = 0.0;
};
BufferPolygon bufferPolygon(const geometry::GridLines& g, double x, double y, float width);

// The cell window of that buffer, in grid units: columns from trunc(u0 - radius) to
// ceil(u0 + radius), rows the same with v0. Inside when the whole window lies in the grid.
struct CellWindow {
    int rowLow = 0, rowHigh = -1, colLow = 0, colHigh = -1;
    bool inside(const grids::GridHeader& h) const {
        return rowLow >= 1 && colLow >= 1 && rowHigh <= h.nrows && colHigh <= h.ncols;
    }
};
CellWindow bufferWindow(const BufferPolygon& p);

// Whether the point at grid units (pu, pv) lies inside the buffer by INSIDE_POLYGON_8 on the
// grid-unit corners (the grid's west edge as the western reference), decided at once for points
// well inside or well outside.
bool insideBuffer(const BufferPolygon& p, double pu, double pv);

// ---- Statistics of the cells examined -------------------------------------------------------

// Which value of several cells a rule takes: FLAGEXISTS "Max" the maximum, else "Min" the
// minimum, else the mean.
enum class Statistic { maximum, minimum, mean };
Statistic statisticOf(std::string_view options);

struct CellStats {
    int count = 0;
    float sum = 0.0f;
    // -99999 and 99999 until a value that is a number is taken (NaN never is); every number is a
    // value, whatever its size.
    float maximum = -99999.0f;
    float minimum = 99999.0f;
    bool hasExtremes = false;
    double maxX = 0.0, maxY = 0.0, minX = 0.0, minY = 0.0;  // where the maximum, minimum lie

    // Takes one value; the first number, then a strictly greater (smaller) value, moves the
    // maximum (minimum) and its position.
    void take(float v, double x = 0.0, double y = 0.0) {
        ++count;
        sum += v;
        const bool first = !hasExtremes && !std::isnan(v);
        if (first || v > maximum) {
            maximum = v;
            maxX = x;
            maxY = y;
        }
        if (first || v < minimum) {
            minimum = v;
            minX = x;
            minY = y;
        }
        hasExtremes = hasExtremes || first;
    }
    // The statistic's value (count must be above 0); the mean is sum / count in single.
    float value(Statistic s) const {
        if (s == Statistic::maximum) return maximum;
        if (s == Statistic::minimum) return minimum;
        return sum / static_cast<float>(count);
    }
};

}  // namespace gm::gridops
