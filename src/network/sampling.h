// Grid sampling along the cross-sections: the elevation or material of every sample point of
// every extracted section, taken from one grid by the section's method (point, perpendicular
// line or twelve-sided buffer; maximum, minimum or mean of several cells).
#pragma once

#include <string_view>

#include "grids/grid.h"
#include "network/records.h"

namespace gm::network {

// The cell of a position: the nearest whole numbers to (x - xllcorner)/cellsize and
// (y - yllcorner)/cellsize (halves away from zero), the cell whose north-east corner lies nearest.
// False when it lies outside the grid.
bool cellOf(const grids::GridHeader& header, double x, double y, int& row, int& col);

// The value of the cell of a position into `value` when the cell is inside the grid and does not
// hold NODATA_value; false otherwise (value unchanged).
bool sampleCell(const grids::GridHeader& header, const grids::Grid& values, double x, double y, float& value);

// Loads one grid, samples every extracted section into pt_z (materials false) or pt_mat, and
// releases the grid. The projection texts of the layers written are left as they are.
void xs_sample_grid(std::string_view gridName, CrossSectionTable& table, bool materials);

}  // namespace gm::network
