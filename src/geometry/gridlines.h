// The lines of a grid where its header puts them, and the one home of the answers to "which
// cell does this point take" and "which region does this cell's point belong to".
//
// A grid's column lines lie at x = xll + k * cellSize and its row lines at y = yll + k *
// cellSize, worked in double from the corner and cell size as the header's text gives them (as
// every GIS computes them from the same header), never from a single-precision cell size.
// Geometry is placed on cells in grid units: u = (x - xll) / cellSize along the rows (0 at the
// west edge, k at column line k, k - 0.5 at the centres of column k) and v likewise from the
// south edge. A coordinate within kOnLine cells of a line or a centre (a multiple of one half)
// is taken as lying on it, so that points and vertices that a GIS put on the grid's lines or
// centres are there for the program too, while nothing away from them moves noticeably. Each
// operation then applies its own rule (the cell whose north-east corner, the centre, the
// search window, halves away from zero) to these positions, and gives the same answer at any
// cell size and origin as the same case at a cell size exact in binary at origin 0.
#pragma once

#include <span>
#include <vector>

#include "geometry/gridcells.h"

namespace gm::geometry {

// How close, in cells, a coordinate must lie to a grid line or a cell centre to be taken as on it.
inline constexpr double kOnLine = 1e-6;

// t moved onto the nearest multiple of one half when it lies within kOnLine of it; otherwise t
// itself. NaN and infinities come back unchanged.
double snapToGridLine(double t);

// Lengths in cells compared as positions are: -1 when a is shorter than b, 0 when they are
// equal within kOnLine, +1 when a is longer. For the
// distances an operation compares with a given radius or spacing, so that a cell lying exactly
// that far away as a GIS computes it is decided by the operation's own rule for equality.
int compareCellLengths(double a, double b);

// A grid's frame of lines: its lower-left corner and cell size as the header's text gives them.
struct GridLines {
    double xll = 0.0;
    double yll = 0.0;
    double cellSize = 1.0;

    // Grid units of a map position, snapped onto a line or centre that lies within kOnLine.
    double u(double x) const { return snapToGridLine((x - xll) / cellSize); }
    double v(double y) const { return snapToGridLine((y - yll) / cellSize); }
    // Map position of grid units: column line k at x(k), the centre of column c at x(c - 0.5).
    double x(double u) const { return xll + u * cellSize; }
    double y(double v) const { return yll + v * cellSize; }
    // A length in map units as cells (not snapped: compare with compareCellLengths).
    double cells(double length) const { return length / cellSize; }
};

// ---- Which region holds a point -------------------------------------------------------------
//
// A point that lies exactly on a side or a corner of a region belongs to the region that holds
// the point moved an infinitesimal step west and then, by a far smaller step, south. Along grid
// lines this takes the east and north sides in and the west and south sides out, so regions
// that share sides (a partition) hold every point of their union exactly once, whether their
// shared sides run along grid lines or slant. The decision is exact on the coordinates given:
// no rounding of the arithmetic can move a point across a side.

// The exact sign of (bx - ax) * (py - ay) - (by - ay) * (px - ax): +1 when p lies left of the
// directed line a -> b, -1 when right, 0 when on it. A rounded evaluation decides when its error
// bound allows, an exact sum of the products decides the rest. 0 when a value is not finite and
// the rounded form gives no number.
int orientationSign(double ax, double ay, double bx, double by, double px, double py);

// Whether the region (the layout of geometry.h: entries u, v with n entries, part ends) holds
// the point (pu, pv) by the rule above, by the even-odd rule over all parts (a hole is a part
// inside another). Coordinates in grid units, already snapped (GridLines::u and v). A region
// whose part ends leave entries over ends the run as the point-in-region test does.
bool regionHoldsPoint(double pu, double pv, std::span<const double> u, std::span<const double> v, int n,
                      std::span<const int> partEnds, int nParts);

// The point of a cell that decides whether a region takes it: the north-east corner (column
// line c, row line r of cell (r, c)) or the centre (c - 0.5, r - 0.5).
enum class TestPoint { NorthEastCorner, Centre };

// The cells (r, c) of rows firstRow..lastRow and columns firstCol..lastCol (limited to the
// grid's 1..nrows and 1..ncols) whose test point the region holds by regionHoldsPoint, the
// region given in map units (x, y with n entries, part ends) and put into snapped grid units by
// `lines`. Appended to `runs` as runs of neighbouring cells (cellIndex order), rows south to
// north, each row west to east. A scanline fill: the crossings of each row are found once from
// the sides that reach it, and only the cell beside each crossing takes an exact test, so the
// cost is the sides and crossings plus one run per stretch of cells, not a test per cell.
void cellsOfRegion(const GridLines& lines, int nrows, int ncols, TestPoint point, int firstRow, int lastRow,
                   int firstCol, int lastCol, std::span<const double> x, std::span<const double> y, int n,
                   std::span<const int> partEnds, int nParts, std::vector<CellRun>& runs);

}  // namespace gm::geometry
