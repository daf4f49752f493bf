// Fatal checks that the grid operations lean on (allocations, matching grids, netCDF status),
// the grid built from x y z points, a sort that returns input positions, and a row writer.
// Every failure prints its messages and ends the run through gm::core::EXITS.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "grids/grid.h"

namespace gm::grids {

// A grid held in one record (the grid built from points). The owner allocates values with
// nrows x ncols cells before POINTSTOGRID fills it.
struct GridRecord {
    int nrows = 0;
    int ncols = 0;
    double xllcorner = 0.0;
    double yllcorner = 0.0;
    double cellsize = 0.0;  // the lattice spacing as found (not rounded to single precision)
    float NODATA_value = 0.0f;
    Grid values;
};

// One x y z point of a point set; row and column (1-based) are written by POINTSTOGRID.
struct GridPoint {
    double x = 0.0;
    double y = 0.0;
    float z = 0.0f;
    int row = 0;
    int column = 0;
};

// A set of x y z points prepared for gridding. The grid gets lastRow + 1 rows and
// lastColumn + 1 columns, where lastRow = round(yrange / dy) and lastColumn = round(xrange / dx)
// (see xyzpoints.h).
struct PointSetRecord {
    int count = 0;  // number of points (points.size() when filled)
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    float zmin = 0.0f, zmax = 0.0f;  // extent of z (not used by POINTSTOGRID)
    double dx = 0.0, dy = 0.0;       // point spacing in x and y; dx is the cell size
    double xrange = 0.0, yrange = 0.0;
    int lastRow = 0;
    int lastColumn = 0;
    std::vector<GridPoint> points;  // points[0 .. count-1]
};
using PointSet = PointSetRecord;

// The tolerance the operations pass to CHECKGRIDSMATCH: the single-precision 0.01 widened to double
// (0.009999999776482582).
inline constexpr double kGridMatchTolerance = double(0.01f);

// status 0: nothing. Otherwise "ERROR - Could not allocate enough memory (RAM)." and EXITS.
void CHECKALLOCATION(int status);
// That error and EXITS, whatever the status (a std::bad_alloc caught by the run).
[[noreturn]] void allocationFailed();

// Nothing when the grids agree in rows and columns and their corners and cell sizes differ by
// at most tolerance; otherwise prints one line per difference, the closing line, and EXITS.
void CHECKGRIDSMATCH(int nrows1, int ncols1, double xllcorner1, double yllcorner1, double cellsize1,
                     int nrows2, int ncols2, double xllcorner2, double yllcorner2, double cellsize2,
                     double tolerance);

// status: the result of a netCDF library call; label names the call. Nothing when status is 0;
// otherwise prints the call and the library's error text and EXITS.
void NCCHECK(int status, std::string_view label);
// The same end of a failed call with the reason given in the place of the library's text.
[[noreturn]] void ncFailure(std::string_view label, std::string_view reason);

// Prints the netCDF library version.
void NCVERSION();

// Sets up grid (sizes, corner half a cell dx south-west of the lowest point, cell size dx,
// NODATA_value -999.0, every value -999.0) and stores each point's z in the cell of its nearest
// lattice position, round((x - xmin) / dx) + 1 and round((y - ymin) / dy) + 1, recording the
// point's row and column; a later point in the same cell replaces an earlier one. A z of -999.0
// is noted (valuenotes.h), so that the grid is written with another NODATA value. grid.values
// must already hold lastRow + 1 rows and lastColumn + 1 columns.
void POINTSTOGRID(PointSetRecord& points, GridRecord& grid);

// Sorts values[0 .. n-1] ascending into sorted[0 .. n-1] and puts the 1-based input position of
// each sorted value into index[0 .. n-1]; equal values keep their input order. NODATA_value
// does not change the result. n <= 0 does nothing.
void SORTWITHINDEX(const float* values, int n, float* sorted, int* index, float NODATA_value);

// Writes the rows of the grid to the open text unit, northernmost first, each value with 4
// decimals in 11 characters (a value too wide for them in full after one blank), with progress
// every 100 rows.
void WRITEGRIDROWS(const GridRecord& grid, int unit);

}  // namespace gm::grids
