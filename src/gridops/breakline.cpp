/*
 * Picks a DEM elevation for one densified breakline vertex by the first rule that fits its width:
 * the vertex's own cell, the four cells around it, a transect across the line (with "Perp"), or
 * the cells inside a buffer polygon. The multi-cell rules gather valid cells in a CellStats, and
 * finish turns that into the sample's outcome, elevation and count. densifyBreakline only forwards
 * to densifyLine with a fixed placement rule.
 */
#include "gridops/breakline.h"

#include <cmath>

#include "core/text.h"
#include "geometry/geometry.h"

namespace gm::gridops {

bool densifyBreakline(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                      std::size_t limit, std::vector<double>& ox, std::vector<double>& oy) {
    const DensifyRule rule{SegmentPoints::deltaTimesIndexOverParts, false, false};
    return densifyLine(x, y, n, spacing, rule, limit, ox, oy);
}

namespace {

// The whole part of v plus one when the fraction left over is more than one half.
int cellAbove(double v) {
    const int whole = geometry::truncCell(v);
    // A fraction of exactly one half stays in the lower cell: 3.5 gives 3, 3.6 gives 4.
    return v - std::trunc(v) > 0.5 ? whole + 1 : whole;
}

void finish(BreaklineSample& r, const CellStats& stats, Statistic statistic, bool cellPoint) {
    r.count = stats.count;
    // No cell counted, so the elevation keeps its default and only count 0 is reported.
    if (stats.count == 0) {
        r.outcome = BreaklineOutcome::noData;
        return;
    }
    r.outcome = BreaklineOutcome::value;
    r.elevation = stats.value(statistic);
    // Only the maximum or minimum comes from a single cell, so a mean never sets a cell point.
    if (cellPoint && statistic == Statistic::maximum) {
        r.hasCellPoint = true, r.cellX = stats.maxX, r.cellY = stats.maxY;
    } else if (cellPoint && statistic == Statistic::minimum) {
        r.hasCellPoint = true, r.cellX = stats.minX, r.cellY = stats.minY;
    }
}

}  // namespace

BreaklineSample sampleBreaklineVertex(const grids::GridHeader& h, const geometry::GridLines& lines,
                                      const grids::Grid& values, const std::vector<double>& x,
                                      const std::vector<double>& y, int m, int k, float width,
                                      std::string_view options) {
    BreaklineSample r;
    const std::size_t at = static_cast<std::size_t>(k - 1);
    const double px = x[at], py = y[at];
    const double cs = h.cellsize;
    const Statistic statistic = statisticOf(options);
    CellStats stats;

    if (width < 0.0001f) {
        r.rule = BreaklineRule::cell;
        const int col = cellAbove(lines.u(px));
        const int row = cellAbove(lines.v(py));
        if (row < 1 || row > h.nrows || col < 1 || col > h.ncols) {
            r.outcome = BreaklineOutcome::outside;
            return r;
        }
        float v = values(row, col);
        // A NODATA cell returns with the default outcome noData and count 0.
        if (v == h.NODATA_value) return r;
        r.outcome = BreaklineOutcome::value;
        r.elevation = v;
        r.count = 1;
        return r;
    }

    // A result below 0 means the width is under 1.5 cells by more than the comparison's tolerance.
    if (geometry::compareCellLengths(lines.cells(width), 1.5) < 0) {
        r.rule = BreaklineRule::fourCells;
        const int c = geometry::truncCell(lines.u(px));
        const int row0 = geometry::truncCell(lines.v(py));
        // The window also needs row0 + 1 and c + 1 inside the grid, so row0 equal to nrows is
        // already outside.
        if (row0 <= 0 || row0 + 1 > h.nrows || c <= 0 || c + 1 > h.ncols) {
            r.outcome = BreaklineOutcome::outside;
            return r;
        }
        for (int row = row0; row <= row0 + 1; ++row) {
            for (int col = c; col <= c + 1; ++col) {
                float v = 0.0f;
                // Cells that cellValue rejects are left out of the statistic.
                if (cellValue(h, values, row, col, v)) stats.take(v);
            }
        }
        finish(r, stats, statistic, false);
        return r;
    }

    if (core::FLAGEXISTS(options, "Perp")) {
        r.rule = BreaklineRule::transect;
        float angle = chordDirection(x, y, m, k) + 90.0f;
        // Keeps the perpendicular direction within 360 degrees, so 300 + 90 becomes 30.
        if (angle > 360.0f) angle -= 360.0f;
        // Only interior vertices have a neighbour before them to compare with.
        if (k > 1 && k < m) r.duplicate = geometry::DISTANCE_8(x[at - 1], y[at - 1], px, py) < 0.0001f;
        // Width 10 and cell size 2 give trunc(10 / 2 x 0.5 + 1) = trunc(3.5) = 3, so seven
        // positions from -3 to 3.
        const int reach = geometry::truncCell(width / h.cellsize * 0.5f + 1.0f);
        const Transect t(lines, px, py, cs, angle);
        t.point(-reach, r.endX1, r.endY1);
        t.point(reach, r.endX2, r.endY2);
        t.forEachCell(h, values, -reach, reach, [&](float v, int row, int col, int) {
            double cx = 0.0, cy = 0.0;
            cellCentre(h, row, col, cx, cy);
            // Each cell's centre goes into the stats, so that a maximum or minimum can report
            // where it lies.
            stats.take(v, cx, cy);
        });
        finish(r, stats, statistic, true);
        return r;
    }

    r.rule = BreaklineRule::buffer;
    r.polygon = bufferPolygon(lines, px, py, width);
    const CellWindow w = bufferWindow(r.polygon);
    // The whole window around the buffer must lie inside the DEM, otherwise the vertex counts as
    // outside.
    if (!w.inside(h)) {
        r.outcome = BreaklineOutcome::outside;
        return r;
    }
    for (int row = w.rowLow; row <= w.rowHigh; ++row) {
        for (int col = w.colLow; col <= w.colHigh; ++col) {
            float v = 0.0f;
            // The cell is tested at col - 0.5, row - 0.5, the position of its centre in the lines'
            // cell offsets.
            if (insideBuffer(r.polygon, col - 0.5, row - 0.5) && cellValue(h, values, row, col, v)) {
                double cx = 0.0, cy = 0.0;
                cellCentre(h, row, col, cx, cy);
                stats.take(v, cx, cy);
            }
        }
    }
    finish(r, stats, statistic, true);
    return r;
}

}  // namespace gm::gridops
