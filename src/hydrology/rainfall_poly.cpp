// Polygon rainfall method: every cell whose centre lies in a region takes the region's
// hyetograph and factor.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ctlines.h"
#include "core/freeform.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/gridlines.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "grids/valuenotes.h"
#include "hydrology/rainfall.h"
#include "hydrology/rainlayers.h"
#include "platform/files.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// The attribute values of the current region; an empty value keeps what the previous region
// had.
struct RegionRain {
    std::string name;
    core::LayerCharset nameSet;  // the set of name's text
    float f1 = 0.0f;
    float f2 = 0.0f;
};

// Ties the region to a hyetograph: returns its number. u, v: the region's entries in grid units.
int regionHyetograph(RegionRain& rain, const std::vector<double>& u, const std::vector<double>& v, int n,
                     const geometry::GridLines& lines, const RainfallPointList& points,
                     const HyetographList& hyetographs) {
    static const int partEnds[1] = {1};
    if (!core::BLANK(std::string_view(rain.name))) {
        if (rain.f1 < 0.001f) {
            sayAfterEmptyLine("WARNING - F1 rainfall factor of 0 set to 1. RF Name: " +
                              shownRainName(rain.name, rain.nameSet));
            rain.f1 = 1.0f;
        }
        if (rain.f2 < 0.001f) {
            sayAfterEmptyLine("WARNING - F2 rainfall factor of 0 set to 1. RF Name: " +
                              shownRainName(rain.name, rain.nameSet));
            rain.f2 = 1.0f;
        }
    } else {
        int inside = 0;
        for (int p = 1; p <= points.nLocations; ++p) {
            const RainfallPoint& pt = points.points[p - 1];
            if (!geometry::regionHoldsPoint(lines.u(pt.x), lines.v(pt.y), u, v, n, partEnds, 1)) continue;
            ++inside;
            if (inside > 1) sayAfterEmptyLine("WARNING - More than one rainfall point inside region.");
            rain.name = pt.name;
            rain.nameSet = pt.nameSet;
            rain.f1 = pt.f1;
            rain.f2 = pt.f2;
        }
        if (inside == 0) core::failAfterEmptyLine("ERROR - No rainfall points inside region.");
        if (core::BLANK(std::string_view(rain.name)))
            core::failAfterEmptyLine("ERROR - No Rainfall name for polygon / point.");
    }
    for (int h = 1; h <= hyetographs.nHyetographs; ++h) {
        if (core::ASAME(hyetographs.hyetographs[h - 1].name, rain.name)) return h;
    }
    core::failAfterEmptyLine("ERROR - Could not find rainfall hyetogpraph with name: " +
                             shownRainName(rain.name, rain.nameSet));
}

// Writes the index grid (as reals) and the factor grid as "rf_index" and "rf_fac".
void writeSetupGrids(const RainGrid& grid, const PolygonSetup& setup) {
    const double cell = grid.lineCellSize();
    grids::Grid indexGrid;
    grids::CHECKALLOCATION(indexGrid.allocate(grid.nRows, grid.nCols));
    float* out = indexGrid.data();
    for (std::size_t c = 0; c < grid.cells(); ++c) out[c] = static_cast<float>(setup.index[c]);
    grids::WRITEGRID(1, "rf_index", grid.nCols, grid.nRows, grid.xOrigin, grid.yOrigin, cell, kRainNoData,
                     indexGrid, "", 3);
    indexGrid.release();
    grids::WRITEGRID(1, "rf_fac", grid.nCols, grid.nRows, grid.xOrigin, grid.yOrigin, cell, kRainNoData,
                     setup.factor, "", 3);
    sayAfterEmptyLine(" Finished reading rainfall polygons.");
}

}  // namespace

void rf_read_polygons(const std::string& controlFile, const RainfallPointList& points,
                      const HyetographList& hyetographs, const RainGrid& grid, PolygonSetup& setup) {
    say("Searching rainfall control file for polygons: " + core::TRIMF(controlFile));
    const geometry::GridLines lines = grid.lines();
    static const int partEnds[1] = {1};
    RegionRain rain;
    std::vector<double> x, y, u, v;
    std::vector<geometry::CellRun> runs;

    auto onRegion = [&](gis::LayerObjects& region) {
        const int id = region.gisID();
        const int objectNumber = region.objectNumber();
        int n = 0;
        readSinglePartRegion(id, objectNumber, x, y, n);
        readRainAttributes(id, objectNumber, region.record(), rain.name, rain.nameSet, rain.f1, rain.f2);
        if (n < 1) {  // a region of no part
            region.warnWithoutGeometry();
            return;
        }
        setup.layers.addRegion(x, y, n);
        // The region on the grid's lines: a centre on a side shared by two regions is the one's
        // that holds it moved a step west, then south, so regions that share sides share no cell.
        u.resize(std::size_t(n));
        v.resize(std::size_t(n));
        for (std::size_t k = 0; k < std::size_t(n); ++k) {
            u[k] = lines.u(x[k]);
            v[k] = lines.v(y[k]);
        }
        const int h = regionHyetograph(rain, u, v, n, lines, points, hyetographs);
        const float factor = rain.f1 * rain.f2;

        // The bounding box widened by a cell on each side, within the grid.
        const auto [umin, umax, vmin, vmax] = geometry::boundingBox(u, v, n);
        const int firstCol = std::max(1, geometry::truncCell(umin) - 1);
        const int lastCol = std::min(grid.nCols, geometry::truncCell(umax) + 1);
        const int firstRow = std::max(1, geometry::truncCell(vmin) - 1);
        const int lastRow = std::min(grid.nRows, geometry::truncCell(vmax) + 1);
        runs.clear();
        geometry::cellsOfRegion(lines, grid.nRows, grid.nCols, geometry::TestPoint::Centre, firstRow, lastRow,
                                firstCol, lastCol, x, y, n, partEnds, 1, runs);
        float* factors = setup.factor.data();
        for (const geometry::CellRun& run : runs) {
            for (std::int64_t c = run.first; c < run.first + run.count; ++c) {
                if (setup.index[std::size_t(c)] > 0)
                    sayAfterEmptyLine("WARNING - Overlapping rainfall areas.");
                setup.index[std::size_t(c)] = h;
                factors[std::size_t(c)] = factor;
            }
        }
    };
    forEachRegionLayer(controlFile, "Read GIS RF Polygon", "Rainfall polygon layer", setup.layers.names,
                       onRegion, [&] { writeSetupGrids(grid, setup); });
}

void rf_step_polygon(const HyetographList& hyetographs, int step, const PolygonSetup& setup,
                     grids::Grid& stepGrid, grids::Grid& totalGrid) {
    const std::size_t cells = setup.index.size();
    // The value of every hyetograph at the step, looked up once for all the cells.
    std::vector<float> value(std::size_t(hyetographs.nHyetographs) + 1, 0.0f);
    for (int h = 1; h <= hyetographs.nHyetographs; ++h) {
        value[h] = hyetographs.hyetographs[h - 1].value[step - 1];
    }
    const std::int32_t* index = setup.index.data();
    const float* factor = setup.factor.data();
    const grids::OutputCells depth = grids::OutputCells::anew(stepGrid, kRainNoData);
    const grids::OutputCells total = grids::OutputCells::further(totalGrid, kRainNoData);
    for (std::size_t c = 0; c < cells; ++c) {
        const std::int32_t k = index[c];
        if (k <= 0) continue;
        const float d = value[k] * factor[c];
        // A depth or total equal to the NODATA value (a negative rainfall) is a value.
        depth.put(c, d, true);
        total.put(c, total[c] + d, true);
    }
}

}  // namespace gm::hydrology
