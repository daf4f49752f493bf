// Grid sampling along the cross-sections: the elevation or material of every sample point of
// every extracted section, taken from one grid by the section's method (point, perpendicular
// line or twelve-sided buffer; maximum, minimum or mean of several cells). The cell rules and the
// transect and buffer geometry are those of grids/linesampling.h.
#pragma once

#include <string_view>
#include <vector>

#include "gis/offgrid.h"
#include "grids/grid.h"
#include "network/records.h"

namespace gm::network {

// Loads one grid, samples every extracted section into pt_z (materials false) or pt_mat, and
// releases the grid. The projection texts of the layers written are left as they are. An
// elevation grid counts as sampled for each section of sample points it visits (z_grids), and
// notes each point it gave a value (z_taken). Returns the grid's name and extent.
gis::SampledGrid xs_sample_grid(std::string_view gridName, CrossSectionTable& table, bool materials);

// Notes in `s` one elevation grid sampled at its sample points.
void noteElevationGrid(CrossSectionRecord& s);
// Notes that an elevation grid gave sample point j (1-based) of `s` a value.
void noteElevationTaken(CrossSectionRecord& s, int j);

// Says, layer by layer, the sections at whose sample points the elevation grids `grids` were
// sampled and some or all of whose points took no value from any of them (gis::ObjectsOffGrid):
// once for a layer none of whose sections took one, otherwise once per such section. Constant
// elevations ("Set XS Z") and material grids play no part.
void xs_warn_sections_off_grid(const CrossSectionTable& table, const std::vector<gis::SampledGrid>& grids);

}  // namespace gm::network
