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

}  // namespace gm::geometry
