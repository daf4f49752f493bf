// Block resampling: a grid coarsened by a whole factor f, each output cell summarising a block
// (tile) of f x f input cells by the average, minimum or maximum of its valid values.
//
// Tiles are anchored at the south-west corner: tile (i, j) holds input rows (i-1) f + 1 to
// (i-1) f + h and columns (j-1) f + 1 to (j-1) f + w, with h = w = f except in the northernmost
// output row and easternmost output column, where the tile holds what is left of the input
// (nrows mod f rows, ncols mod f columns, f when the remainder is 0).
#pragma once

#include <functional>

#include "grids/grid.h"

namespace gm::gridops {

enum class BlockMethod { average, minimum, maximum };

// Number of tiles along an axis of n cells: n / f rounded up (f >= 1).
int blockCount(int n, int f);

// Size of the last tile along an axis of n cells: n mod f, or f when that is 0 (f >= 1).
int lastBlockSize(int n, int f);

// The cell size of the coarse grid: f times the input's, in double for a cell size as a
// header's text gives it (0.1 gives 0.3 for f = 3), rounded to single precision for one that is
// a single-precision number (widened again); infinity when no float holds it.
double blockCellSize(double cellsize, int f);

// Fills `out` (already blockCount(nrows) x blockCount(ncols)) from `in`. A value is valid when
// it is not equal to nodata; a tile without a valid value gives nodata.
//   average: the valid values summed in double precision (tile rows south to north, each west
//            to east), divided by their count, rounded to single precision;
//   minimum, maximum: the smallest or largest valid value, whatever its size.
// A NaN cell is never valid. An average equal to nodata is noted on `out` (grids/valuenotes.h).
// `beforeRow(i)`, when given, is called before output row i (1 = southernmost) is formed.
// A factor below 1 or an `out` of another size is a "Should not be here" stop.
void resampleBlocks(const grids::Grid& in, int f, BlockMethod method, float nodata, grids::Grid& out,
                    const std::function<void(int)>& beforeRow = {});

}  // namespace gm::gridops
