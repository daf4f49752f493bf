// The value of a grid at any point, interpolated between cell centres, and the orientation test
// of three points.
//
// Grid arrays hold nrows x ncols values in the order of Grid (grid.h): row nrows first, each row
// from column 1; cell (i, j) is element cellIndex(nrows, ncols, i, j) (gridcells.h). Row 1 is
// the southernmost row and column 1 the westernmost; the centre of cell (i, j) lies at
// (xll + (j - 0.5) * cellwidth, yll + (i - 0.5) * cellheight).
#pragma once

#include <span>

namespace gm::grids {

// (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0): positive when the points 0, 1, 2 turn
// anticlockwise, negative when they turn clockwise, 0 when they lie on one line. ORIENT2D works
// in single precision; ORIENT2D_8 works in double and rounds the result to single.
float ORIENT2D(float x0, float y0, float x1, float y1, float x2, float y2);
float ORIENT2D_8(double x0, double y0, double x1, double y1, double x2, double y2);

// The grid's value at (x, y), linear on the four triangles that the two diagonals cut from the
// square of the four cell centres around the point (the square's centre taking the mean of its
// corners), or nodata:
// - nodata when the point lies outside: more than one cell width (row height) to the west
//   (south) of the grid, or more than half a cell beyond its east (north) edge;
// - nodata when the cell holding the point (the last column or row for points just beyond the
//   east or north edge) is a no-data cell;
// - at the grid's edges the square repeats the outermost row or column;
// - a no-data corner of the point's triangle takes the value of the triangle's other corner;
//   the square's centre is taken from the corners that hold data.
// A value is no-data when it lies within 0.001 of nodata (single precision). A grid without
// rows or columns gives nodata. values must hold nrows x ncols entries; a cell width or height
// that is not a positive number ends the run with an error.
float GRIDVALUEATPOINT(double x, double y, double xll, double yll, int ncols, int nrows, double cellwidth,
                       double cellheight, std::span<const float> values, float nodata);

}  // namespace gm::grids
