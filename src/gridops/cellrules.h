// Per-cell rules of the grid operations that combine or summarise whole grids: the wet-cell
// count, the maximum and minimum of grids, the difference of two grids with its wet/dry
// classes, the product of two grids and the fuzzy map (fraction of grids in which a cell holds
// a value).
//
// Every routine works on runs of cells in any order (each cell depends only on itself), so a
// caller may pass whole grids or any range of rows. A cell of an input holds a value when it
// differs from that input's own NODATA value; results that have no value get `outNodata` (the
// first grid's NODATA value). All arithmetic is single precision. Arrays of one call must have
// the same length (a shorter one is a "Should not be here" stop) and be distinct.
//
// The results of two grids replace the inputs they came from, cell by cell: an input cell is
// no longer needed once its result is known, so no further grid-sized array is touched.
//
// An output is a run of cells (grids::CellRun): a run of a grid's cells, where a result that
// holds a value equal to outNodata is noted (grids/valuenotes.h), so that the grid is written
// with another NODATA value, or an array, where nothing is noted.
#pragma once

#include <cstdint>
#include <span>

#include "grids/cellrun.h"
#include "grids/nodatamark.h"

namespace gm::gridops {

// The number of cells that differ from nodata.
int64_t countWetCells(std::span<const float> values, float nodata);
// The number of cells that differ from nodata and are greater than cutoff (a not-a-number value
// never counts).
int64_t countWetCellsAbove(std::span<const float> values, float nodata, float cutoff);

// Class values of the wet/dry grid of a difference.
inline constexpr float kWetInFirstOnly = 99.0f;    // a holds a value, b none
inline constexpr float kWetInSecondOnly = -99.0f;  // b holds a value, a none

// How a difference treats a cell that holds a value in only one of the grids.
enum class DifferenceRule {
    wetDry,    // no difference there; the wet/dry class marks it
    change,    // a missing value counts as zero: a gives a, b gives -b; no wet/dry classes
    noWetDry,  // no difference there; no wet/dry classes
};

// The difference replaces a: a - b where both hold values; otherwise as the rule says, else
// outNodata. With DifferenceRule::wetDry the wet/dry classes replace b (99, -99 or outNodata);
// with the other rules b is left as it is.
void differenceCells(grids::CellRun a, float nodataA, grids::CellRun b, float nodataB, DifferenceRule rule,
                     float outNodata);

// The product replaces a: a * b where both hold values, else outNodata.
void productCells(grids::CellRun a, float nodataA, std::span<const float> b, float nodataB, float outNodata);

// Fuzzy map, first pass: adds 1 to counts (which start at 0) where input holds a value.
void fuzzyCountCells(std::span<const float> input, float nodata, std::span<float> counts);
// Fuzzy map, last pass: a count c > 0 becomes c / nFiles, a count of 0 becomes outNodata.
void fuzzyFractionCells(grids::CellRun counts, int nFiles, float outNodata);

// Maximum and minimum of grids, one input at a time: where input holds a value that takes the
// cell, result takes it and source (when not empty) the input's number k. The maximum takes a
// value greater than the result's (result starts at the first grid's NODATA, resultMark), or
// any value while the result is still empty at a marker that lies above the values; the minimum
// takes a value smaller than the result's, or any value while the result is still empty at
// resultNodata. Ties keep the earlier input's cell. The start marker is the NODATA value of both
// outputs: a value or input number k taken that equals it is noted; a result cell is empty while
// it holds the marker and is not noted.
void foldMaximumCells(std::span<const float> input, float nodata, grids::CellRun result,
                      const grids::NoDataMark& resultMark, grids::CellRun source, float k);
void foldMinimumCells(std::span<const float> input, float nodata, grids::CellRun result, float resultNodata,
                      grids::CellRun source, float k);

}  // namespace gm::gridops
