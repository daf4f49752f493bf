// Damages: the level of every building in a results grid, its damage, and the average annual
// damage over the results.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/gridlines.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gridops/linesampling.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "hydrology/damages.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// Ends the run for a building whose damage passes the single-precision range.
[[noreturn]] void tooLarge(const std::string& what, const Building& bd) {
    core::failAfterEmptyLine("ERROR - " + what + " of building " + core::TRIMF(bd.propertyId) +
                             " lies beyond the single-precision range (a damage times the building's "
                             "multiplier).");
}

// Nearest whole number of a quotient, halves away from zero; false beyond the int range.
bool nearestCell(double q, int& cell) {
    const double r = std::round(q);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    cell = static_cast<int>(r);
    return true;
}

// The WARNING of building `bd`, which reaches beyond `grid`, and for the first of its layer
// (`named`, by layer) the line naming it, its layer and the grid.
void sayOutside(const BuildingList& list, const Building& bd, const gis::SampledGrid& grid,
                std::vector<gis::ObjectsNamed>& named) {
    sayAfterEmptyLine(bd.kind == 1 ? "WARNING - Building is outside grid area."
                                   : "WARNING - Polygon partially or fully outside of results grid.");
    if (bd.layer < 1 || std::size_t(bd.layer) > named.size() || !named[std::size_t(bd.layer - 1)].count())
        return;
    const BuildingLayer& layer = list.layers[std::size_t(bd.layer - 1)];
    gis::Extent box;
    const auto xs = list.vertX(bd), ys = list.vertY(bd);
    for (std::size_t v = 0; v < xs.size(); ++v) box.add(xs[v], ys[v]);
    // A point on the grid takes no cell within half a cell of its west or south edge, where the
    // nearest north-east corner of a cell is the grid's own edge.
    const gis::Extent gridBox(grid);
    const std::string where = bd.kind == 1 && box.meets(gridBox)
                                  ? "within half a cell of the west or south edge of the grid " + grid.name
                                  : gis::outsideTheGrid(box, gridBox, grid.name);
    say("   In " +
        gis::gisObjectWithId(bd.objectNumber, core::textInUtf8(bd.propertyId, layer.charset), layer.name) +
        ", " + where);
}

}  // namespace

void RegionCells::prepare(const BuildingList& list, const grids::GridHeader& h) {
    if (ready_ && nrows_ == h.nrows && ncols_ == h.ncols && xll_ == h.xllcorner && yll_ == h.yllcorner &&
        cellsize_ == h.cellsize && cellsize8_ == h.cellsize8 &&
        start_.size() == std::size_t(list.nBuildings) + 1) {
        return;
    }
    ready_ = true;
    nrows_ = h.nrows;
    ncols_ = h.ncols;
    xll_ = h.xllcorner;
    yll_ = h.yllcorner;
    cellsize_ = h.cellsize;
    cellsize8_ = h.cellsize8;
    runs_.clear();
    start_.assign(1, 0);
    leaves_.assign(std::size_t(list.nBuildings), 0);
    // Buildings are placed on the grid's lines: a cell is a building's when the building holds
    // the cell's north-east corner, one on a wall by the rule for a point on a region's side.
    const geometry::GridLines lines = grids::gridLines(h);
    static constexpr int kOnePart[1] = {1};
    for (int b = 1; b <= list.nBuildings; ++b) {
        const Building& bd = list.buildings[std::size_t(b - 1)];
        if (bd.kind == 2 && !geometry::finiteVertices(list.vertX(bd), list.vertY(bd))) {
            // A vertex that is no finite number places the region nowhere: no cell is its own.
            leaves_[std::size_t(b - 1)] = 1;
        } else if (bd.kind == 2 && bd.nVert > 0) {
            const double uMin = lines.u(bd.xMin), uMax = lines.u(bd.xMax);
            const double vMin = lines.v(bd.yMin), vMax = lines.v(bd.yMax);
            leaves_[std::size_t(b - 1)] =
                uMin < 0.0 || vMin < 0.0 || uMax > double(h.ncols) || vMax > double(h.nrows);
            // The bounding box widened by one cell, clipped to the grid.
            const int fc = std::max(geometry::truncCell(uMin) - 1, 1);
            const int lc = std::min(geometry::truncCell(uMax) + 1, h.ncols);
            const int fr = std::max(geometry::truncCell(vMin) - 1, 1);
            const int lr = std::min(geometry::truncCell(vMax) + 1, h.nrows);
            geometry::cellsOfRegion(lines, h.nrows, h.ncols, geometry::TestPoint::NorthEastCorner, fr, lr, fc,
                                    lc, list.vertX(bd), list.vertY(bd), bd.nVert, kOnePart, 1, runs_);
        }
        start_.push_back(runs_.size());
    }
}

std::span<const geometry::CellRun> RegionCells::cells(int b) const {
    const std::size_t first = start_[std::size_t(b - 1)];
    return {runs_.data() + first, start_[std::size_t(b)] - first};
}

bool RegionCells::samplesNoCell(int b) const {
    for (const geometry::CellRun& run : cells(b))
        if (run.count > 0) return false;
    return true;
}

float dmg_building_level(const BuildingList& list, int b, const grids::GridHeader& h,
                         const grids::Grid& values, int regionMethod, const RegionCells& cells,
                         bool& outside) {
    const Building& bd = list.buildings[std::size_t(b - 1)];
    const float nodata = h.NODATA_value;
    outside = false;
    if (bd.kind == 1) {
        // The cell whose north-east corner is nearest, from the point's place on the grid's lines
        // (a point at a cell's centre takes that cell).
        const geometry::GridLines lines = grids::gridLines(h);
        const double x = list.x[bd.firstVertex], y = list.y[bd.firstVertex];
        int col = 0, row = 0;
        if (!nearestCell(lines.u(x), col) || !nearestCell(lines.v(y), row) || row < 1 || row > h.nrows ||
            col < 1 || col > h.ncols) {
            outside = true;
            return nodata;
        }
        return values(row, col);
    }
    if (bd.kind != 2) core::failAfterEmptyLine("ERROR - Should not be here dmg_calc_res[a]");
    outside = cells.leavesGrid(b);
    // Every level is a value, whatever its size: the highest starts below every number.
    constexpr float kNone = -std::numeric_limits<float>::infinity();
    float maximum = kNone, sum = 0.0f;
    int count = 0;
    const float* data = values.data();
    for (const geometry::CellRun& run : cells.cells(b)) {
        for (const float v : std::span<const float>(data + run.first, std::size_t(run.count))) {
            if (v == nodata) continue;
            maximum = std::max(maximum, v);
            sum += v;
            ++count;
        }
    }
    if (regionMethod == 1) return maximum > kNone ? maximum : nodata;
    if (regionMethod == 2) return count > 0 ? sum / static_cast<float>(count) : nodata;
    core::failAfterEmptyLine("ERROR - Unexpected region inspection method [dmg_calc_res]");
}

void dmg_calc_res(BuildingList& list, const DamageCurveList& curves, const DamageResultList& results, int k,
                  int regionMethod, RegionCells& cells) {
    const std::string name = core::TRIMF(results.results[std::size_t(k - 1)].gridName);
    sayAfterEmptyLine("Loading grid data...");
    grids::GridHeader h;
    grids::READGRIDHEADER(name, h);
    if (!(h.cellsize > 0.0f) || !std::isfinite(h.cellsize)) {
        core::failAfterEmptyLine("ERROR - The cell size of grid " + name + " is not a positive number.");
    }
    const std::int64_t kb = std::int64_t(std::max(h.nrows, 0)) * std::max(h.ncols, 0) * 4 / 1000;
    sayAfterEmptyLine("Allocating " + core::AINTEGER8(kb) + "Kb memory for storing input grid...");
    grids::Grid values;
    grids::CHECKALLOCATION(values.allocate(h.nrows, h.ncols));
    sayAfterEmptyLine("Reading data...");
    grids::READGRIDDATA(name, h.unit, h.format, values, h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                        h.skipBytes);
    say("   Done.");
    cells.prepare(list, h);
    const gis::SampledGrid grid = gis::sampledGrid(name, h);
    // The buildings of each layer that reach beyond this grid: ten named, the rest counted.
    std::vector<gis::ObjectsNamed> outside(list.layers.size());
    for (int b = 1; b <= list.nBuildings; ++b) {
        Building& bd = list.buildings[std::size_t(b - 1)];
        bool leaves = false;
        const float level = dmg_building_level(list, b, h, values, regionMethod, cells, leaves);
        if (leaves) sayOutside(list, bd, grid, outside);
        // A region smaller than a cell, or beside the grid, may hold no cell's test point: its
        // damage from this grid is 0 whatever the water stands at.
        if (bd.kind == 2 && cells.samplesNoCell(b)) {
            sayAfterEmptyLine("WARNING - Building " + core::inQuotes(core::TRIMF(bd.propertyId)) +
                              " samples no cell; its damage from this grid is 0: " + core::inQuotes(name) +
                              ".");
        }
        // A building that the water does not reach suffers no damage.
        float damage = 0.0f;
        if (level != h.NODATA_value) {
            const DamageCurve& c = curves.curves[std::size_t(bd.curve - 1)];
            damage = dmg_curve_damage(c.depth, c.damage, level - bd.floorLevel, c.nPoints) * bd.multiplier;
            // Every factor is finite, but their product can pass the single-precision range.
            if (!std::isfinite(damage)) tooLarge("Damage", bd);
        }
        bd.damage[std::size_t(k - 1)] = damage;
    }
    for (std::size_t l = 0; l < outside.size(); ++l)
        outside[l].sayMoreOutside("building", list.layers[l].name, grid.name);
    sayAfterEmptyLine("Deallocating grid memory.");
}

void dmg_annual_damage(BuildingList& list, const DamageResultList& results) {
    for (Building& bd : list.buildings) {
        double sum = 0.0;
        for (int k = 1; k < results.nRes; ++k) {
            const double p0 = double(results.results[std::size_t(k - 1)].aep) / 100.0;
            const double p1 = double(results.results[std::size_t(k)].aep) / 100.0;
            sum +=
                (p0 - p1) * 0.5 * (double(bd.damage[std::size_t(k - 1)]) + double(bd.damage[std::size_t(k)]));
        }
        if (!(std::fabs(sum) <= double(std::numeric_limits<float>::max())))
            tooLarge("Average annual damage", bd);
        bd.aad = static_cast<float>(sum);
    }
}

}  // namespace gm::hydrology
