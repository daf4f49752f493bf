// Breaklines: elevations taken from a DEM at the vertices of a densified line, by one of four
// rules chosen by the line's width W and options:
// - W < 0.0001: the single cell of the vertex (a fraction of more than one half of a cell goes to
//   the next cell: 3.5 cells lies in cell 3, 3.6 in cell 4);
// - W below 1.5 cells (a width within a millionth of a cell of 1.5 is not below): the four
//   cells around the vertex (rows r, r + 1 and columns c, c + 1 for the whole parts r, c of its
//   offsets in cells);
// - otherwise with "Perp" in the options: the 2m + 1 cells across the line (m = trunc(W / cell
//   size x 0.5 + 1)) by the nearest-corner rule;
// - otherwise: the cells whose centres lie inside the twelve-sided buffer of width W.
// Several cells give their maximum ("Max"), minimum ("Min") or mean. NODATA cells never count.
#pragma once

#include <string_view>
#include <vector>

#include "gridops/linesampling.h"
#include "grids/grid.h"

namespace gm::gridops {

// Densifies vertices 1..n at `spacing` into ox, oy: each segment longer than a spacing above 0
// gets floor(L / s) points at equal intervals; a spacing of 0 or less inserts nothing. False
// when the result would hold more than `limit` vertices.
bool densifyBreakline(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                      std::size_t limit, std::vector<double>& ox, std::vector<double>& oy);

enum class BreaklineRule { cell, fourCells, transect, buffer };
enum class BreaklineOutcome {
    value,    // an elevation was found
    noData,   // nothing counted (NODATA cells only, or a transect beside the DEM)
    outside,  // the vertex, its four cells or its buffer window leave the DEM
};

struct BreaklineSample {
    BreaklineRule rule = BreaklineRule::cell;
    BreaklineOutcome outcome = BreaklineOutcome::noData;
    float elevation = 0.0f;  // with outcome value
    int count = 0;           // cells that counted
    // Transect and buffer with "Max" or "Min": the centre of the cell that gave the elevation.
    bool hasCellPoint = false;
    double cellX = 0.0, cellY = 0.0;
    // Transect: its end points and whether the vertex lies within 0.0001 of the one before it.
    double endX1 = 0.0, endY1 = 0.0, endX2 = 0.0, endY2 = 0.0;
    bool duplicate = false;
    // Buffer: the polygon.
    BufferPolygon polygon;
};

// Samples the DEM at densified vertex k (1-based) of the m vertices of a line (m >= 2 for the
// transect rule, which needs the line's direction). The cells, the width against 1.5 cells and
// the buffer's cells are decided on the DEM's lines `lines` (gridLinesOf the header).
BreaklineSample sampleBreaklineVertex(const grids::GridHeader& h, const geometry::GridLines& lines,
                                      const grids::Grid& values, const std::vector<double>& x,
                                      const std::vector<double>& y, int m, int k, float width,
                                      std::string_view options);

}  // namespace gm::gridops
