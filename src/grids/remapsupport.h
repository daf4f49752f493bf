// Support of the remap operation: marking the dry cells near wet cells, and giving a dry cell an
// inverse-distance-weighted value drawn from the wet cells around it.
//
// Grids hold nrows x ncols cells in the order of Grid (grid.h): row nrows first, each row from
// column 1; cell (i, j) is element cellIndex(nrows, ncols, i, j) (gridcells.h). Row 1 is the
// southernmost row, column 1 the westernmost. Flag grids hold one byte per cell: a non-zero
// byte is a set flag; the flags written are 1 and 0.
//
// Distances between cell centres are counted in cells, sqrt(di^2 + dj^2) in single precision
// (the integer sum of squares rounded to single). Weights are 1 / d^exponent (single-precision
// power) and a value is sum(w * v) / sum(w) in single precision (InverseDistanceSum), summed
// nearest first by REMAPVALUE and in window order (rows, then columns) by IDWNEIGHBOURVALUE.
//
// Arrays shorter than nrows x ncols, and rows or columns outside the grid, end the run as an
// internal failure.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gm::grids {

// The value REMAPVALUE and IDWNEIGHBOURVALUE return, unless told otherwise, for a cell without
// any wet cell to draw from (the usual no-data value of grids).
inline constexpr float kNoWetCellValue = -9999.0f;

// The inverse-distance sums of one cell, added to in the caller's order: weights 1 / d^exponent
// and sum(w * v) / sum(w) in single precision. Where a sum of finite values passes the
// single-precision range (wet cells of 3e38 and more, say), value() gives the same weights
// summed in double precision when that result is within range; else the single-precision result
// stands.
struct InverseDistanceSum {
    float exponent;
    float weights = 0.0f;
    float weighted = 0.0f;
    double weightsDouble = 0.0;
    double weightedDouble = 0.0;
    void add(float d, float v);
    float value() const;
};

// Sets buffered to 1 for every wet cell and for every dry cell whose centre lies within radius
// (map units) of a wet cell's centre, cellsize * sqrt(di^2 + dj^2) <= radius in single
// precision, with |di| and |dj| at most trunc(radius / cellsize) + 1; 0 elsewhere. Prints
//     "Found " + wet count + " wet cells in input grid and added " + added count +
//     " buffered cells."
// with both counts right-aligned in 12 characters. wet and buffered must be distinct arrays. A
// cell size that is not a positive number ends the run with an error.
void BUFFERWETCELLS(int ncols, int nrows, float cellsize, std::span<const std::uint8_t> wet, float radius,
                    std::span<std::uint8_t> buffered);

// The inverse-distance value at cell (i, j) from the npt wet cells nearest to it, found by a
// square window of half-width trunc(sqrt(npt)) around the cell, widened one ring at a time
// while fewer than npt wet cells were found and the window does not yet cover the grid; of the
// cells found, the npt nearest are used (the first found among equal distances). distances and
// candidates are work space: they are overwritten and grow as needed (reuse them from call to
// call). npt below 1 counts as 1.
// When the whole grid holds fewer than npt wet cells, the value comes from those there are;
// when it holds none, the result is noWetCells. A wet cell (i, j) itself gives its own value.
float REMAPVALUE(int npt, int i, int j, int nrows, int ncols, std::span<const std::uint8_t> wet,
                 std::span<const float> values, std::vector<float>& distances, std::vector<float>& candidates,
                 float exponent, float noWetCells = kNoWetCellValue);

// The inverse-distance value at cell (i, j) from the wet cells among its eight neighbours
// (fewer at the grid's edges). With exponent 2 a side neighbour weighs 1 and a diagonal one
// 1/2. Without a wet neighbour the result is noWetCells; a wet cell (i, j) itself gives its own
// value.
float IDWNEIGHBOURVALUE(int i, int j, int nrows, int ncols, std::span<const std::uint8_t> wet,
                        std::span<const float> values, float exponent, float noWetCells = kNoWetCellValue);

}  // namespace gm::grids
