// Grid cells inside regions and along segments, in a local grid frame.
//
// Frame: cell sizes dx (columns, along x) and dy (rows, along y); the row of a y value is
// trunc(y / dy) + 1 and the column of an x value trunc(x / dx) + 1 (trunc rounds towards zero;
// rows upwards, columns to the right, from 1).
// - The region fills test cell (r, c) at its sampling point (c * dx, r * dy).
// - The segment routines use the row line y = (r - 0.5) * dy and the column line
//   x = (c - 0.5) * dx.
//
// Grid arrays (mask, crossing counter, integer and real grids) hold nrows x ncols cells in the
// order of Grid (grid.h): row nrows first, each row from column 1; cell (r, c) is element
// cellIndex(nrows, ncols, r, c). An array that a call does not use may be empty.
//
// Regions are in the layout described in geometry.h (part ends are 1-based positions of each
// part's second-to-last entry). Cell lists are filled from element 0 (cell k of the list at
// [k - 1]); capacity is the most cells that may be listed and must not exceed the arrays.
//
// Failures (a part count exceeded, a capacity exceeded, a cell size that is not a positive
// number, arrays shorter than their counts) print their line and end the run through EXITS.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gm::geometry {

// 0-based position of cell (r, c) in a grid array of nrows x ncols (the order of Grid).
inline int64_t cellIndex(int nrows, int ncols, int r, int c) { return int64_t(nrows - r) * ncols + (c - 1); }

// Marks the cells of the window whose sampling points lie inside the region (even-odd rule) and
// optionally writes a value into each:
// - window: rows max(trunc(least y / dy) + 1, max(rowMargin, 1)) to
//   min(trunc(greatest y / dy) + 1, nrows - rowMargin), columns likewise; returned in
//   firstRow .. lastCol. An empty window gives cellCount 0 and changes nothing.
// - crossings is a work array (only its parity per cell matters); with clearMask the mask is
//   set to 0 over the window first, otherwise marks of earlier calls stay.
// - each cell found: mask 1, cellCount + 1, and with setValues: intFlag -> the integer grid
//   takes value rounded (halves away from zero) or has it added (addValue); else realFlag ->
//   the real grid takes (or adds) value; else, for n = 5 (a triangle), the real grid takes (or
//   adds) the value interpolated at the sampling point from entries 1 to 3 and cornerValues.
// Only cells of the window are read or written.
void GRID_INSIDE_POLYGON(std::span<uint8_t> mask, std::span<int8_t> crossings, std::span<int32_t> intGrid,
                         std::span<float> realGrid, int nrows, int ncols, float dx, float dy, int rowMargin,
                         int colMargin, bool clearMask, bool setValues, bool intFlag, bool realFlag,
                         float value, bool addValue, int& firstRow, int& firstCol, int& lastRow, int& lastCol,
                         int64_t& cellCount, std::span<const float> x, std::span<const float> y,
                         std::span<const float> cornerValues, int n, std::span<const int> partEnds,
                         int nParts);
// The same with double entries, cell sizes and sampling points.
void GRID_INSIDE_POLYGON_8(std::span<uint8_t> mask, std::span<int8_t> crossings, std::span<int32_t> intGrid,
                           std::span<float> realGrid, int nrows, int ncols, double dx, double dy,
                           int rowMargin, int colMargin, bool clearMask, bool setValues, bool intFlag,
                           bool realFlag, float value, bool addValue, int& firstRow, int& firstCol,
                           int& lastRow, int& lastCol, int64_t& cellCount, std::span<const double> x,
                           std::span<const double> y, std::span<const float> cornerValues, int n,
                           std::span<const int> partEnds, int nParts);

// In-region test for a list of npts points: flags[p] becomes 1 when point p + 1 lies inside
// the region (crossings strictly left of the point, the point's own height counting as above),
// else 0; insideCount is the number inside.
void GRID_INSIDE_POLYGON_4(std::span<int> flags, std::span<const float> px, std::span<const float> py,
                           int npts, int& insideCount, std::span<const float> x, std::span<const float> y,
                           int n, std::span<const int> partEnds, int nParts);
void GRID_INSIDE_POLYGON_5(std::span<int> flags, std::span<const double> px, std::span<const double> py,
                           int npts, int& insideCount, std::span<const double> x, std::span<const double> y,
                           int n, std::span<const int> partEnds, int nParts);

// The value step of the fill for a point list: each point whose flag is 1 takes (or, with
// addValue, has added) the rounded value (intFlag), the value (realFlag), or, for an entry count
// of 5, the value interpolated in the triangle of the corners when that succeeds.
void SET_POINT_VALUES(std::span<const int> flags, std::span<const double> px, std::span<const double> py,
                      std::span<int32_t> intValues, std::span<float> realValues, int npts, bool intFlag,
                      bool realFlag, float value, bool addValue, std::span<const double, 3> cornerX,
                      std::span<const double, 3> cornerY, std::span<const float, 3> cornerValues,
                      int entryCount);

// Cells along the segment (x1, y1)-(x2, y2): one cell for each column line (or, for a steep
// segment, row line) that the segment crosses, in order from point 1, plus the end cells that
// the segment enters across their row (column) line within the cell. singleCell returns only
// the cell of point 1 (count 1, no offsets); ends within 0.0001 of each other list nothing
// (count 0) and set the window from the end cells. Otherwise the offsets are added to every
// cell listed and the window is the first and last cell listed (unchanged when none).
void GRIDLINE_5(float x1, float y1, float x2, float y2, bool singleCell, float dx, float dy, int& firstRow,
                int& lastRow, int& firstCol, int& lastCol, int& cellCount, std::span<int> rows,
                std::span<int> cols, int capacity, int rowOffset, int colOffset);
// As GRIDLINE_5, the end cells being found on the whole row (column) line of the end cells.
void GRIDLINE_B(float x1, float y1, float x2, float y2, bool singleCell, float dx, float dy, int& firstRow,
                int& lastRow, int& firstCol, int& lastCol, int& cellCount, std::span<int> rows,
                std::span<int> cols, int capacity, int rowOffset, int colOffset);
// One cell per line crossed between the first and the last row (column) line that the segment
// meets; ends within 0.0001 list the cell of point 1.
void GRIDLINE_A(float x1, float y1, float x2, float y2, float dx, float dy, int& firstRow, int& lastRow,
                int& firstCol, int& lastCol, int& cellCount, std::span<int> rows, std::span<int> cols,
                int capacity);

// Steps of a walk from cell (i1, j1) to cell (i2, j2): an index below 1 first takes the value
// of its partner (written back); steps = max(|di|, |dj|) + 1 and the step in i and j per step.
void CELLSTEP(int& i1, int& j1, int& i2, int& j2, int& steps, float& stepI, float& stepJ);
// steps = 1 + s with s = max(|di|, |dj|); outA = inQ / s and outB = inP / s (0 when s = 0).
void CELLSTEPSIZE(int i1, int j1, int i2, int j2, int& steps, float& outA, float& outB, float inP, float inQ);

// A run of cells of one row: `count` cells from position `first` (cellIndex order, so the
// cells of a row run west to east at consecutive positions).
struct CellRun {
    int64_t first;
    int64_t count;
};

// The cells (r, c), rows firstRow..lastRow and columns firstCol..lastCol, whose test points
// (xOrigin + c * cellSize, yOrigin + r * cellSize; the products in single precision) lie inside
// the region by the rule of INSIDE_POLYGON_8 with the west reference xRef (which must lie at or
// west of every entry): the same answer, point for point, as calling INSIDE_POLYGON_8 for each,
// edges and vertices included. They are appended to `runs` as runs of neighbouring cells, rows
// first (south to north), each row west to east, so a large region costs a few runs a row.
// Each row's crossings are found once; only test points too close to a crossing for the test's
// single-precision sides to be sure, and rows through a vertex, are handed to INSIDE_POLYGON_8
// itself. The window must lie inside the grid.
void cellsInsideRegion8(double xOrigin, double yOrigin, float cellSize, int nrows, int ncols, int firstRow,
                        int lastRow, int firstCol, int lastCol, std::span<const double> x,
                        std::span<const double> y, int n, std::span<const int> partEnds, int nParts,
                        double xRef, std::vector<CellRun>& runs);

}  // namespace gm::geometry
