// Grid sampling along the cross-sections: the elevation or material of every sample point of
// every extracted section, taken from one grid by the section's method (point, perpendicular
// line or twelve-sided buffer; maximum, minimum or mean of several cells). The cell rules and the
// transect and buffer geometry are those of grids/linesampling.h.
#pragma once

#include <string_view>

#include "grids/grid.h"
#include "network/records.h"

namespace gm::network {

// Loads one grid, samples every extracted section into pt_z (materials false) or pt_mat, and
// releases the grid. The projection texts of the layers written are left as they are.
void xs_sample_grid(std::string_view gridName, CrossSectionTable& table, bool materials);

}  // namespace gm::network
