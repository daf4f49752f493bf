// Cell-by-cell rules that map one grid (or a test grid and a value grid) to a new grid of the
// same size: cut-off filter, linear transform and flood extent. Each works on runs of cells in
// any order (a cell depends only on itself), so callers pass whole grids or single rows.
// Every span and run of one call has the same length; a shorter one is a "Should not be here"
// stop. The output is a run of cells (grids::CellRun): in a run of a grid's cells, a cell that
// takes a value equal to the output's NODATA value is noted (grids/valuenotes.h); in an array
// nothing is.
#pragma once

#include <span>

#include "grids/cellrun.h"
#include "grids/nodatamark.h"

namespace gm::gridops {

// Cut-off filter of one grid: a cell at or above the cut-off keeps its value, any other cell
// (NaN included) becomes nodataOut. The input's own NODATA value is not special: it passes
// when it lies at or above the cut-off.
void cutoffFilter(std::span<const float> values, float cutoff, float nodataOut, grids::CellRun out);

// Cut-off filter of two grids: where the test grid is at or above the cut-off and the value
// grid holds a value (not its own NODATA value), the cell takes the value grid's value;
// elsewhere nodataOut. The test grid's NODATA value passes like any other value, unless it lies
// above the test grid's values (testNodata, grids::NoDataMark): then its cells never pass.
void cutoffFilter(std::span<const float> test, const grids::NoDataMark& testNodata, float cutoff,
                  std::span<const float> values, float valuesNodata, float nodataOut, grids::CellRun out);

// y = m x + c in single precision (the product rounded, then the sum: never fused) for every
// cell not equal to nodata; NODATA cells stay nodata.
void linearTransform(std::span<const float> values, float nodata, float m, float c, grids::CellRun out);

// Magnitude from which a cell counts as wet in the flood extent.
inline constexpr float kExtentWetDepth = 0.0001f;

// Flood extent: 1 for a cell whose magnitude reaches kExtentWetDepth, nodata for a NODATA
// cell and for a dry one.
void floodExtent(std::span<const float> values, float nodata, grids::CellRun out);

}  // namespace gm::gridops
