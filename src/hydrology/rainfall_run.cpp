#include "hydrology/rainfall_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "core/csv.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/gridlines.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "grids/interpfactors.h"
#include "hydrology/rainfall_nc.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// "Memory required: " and the kilobytes of a byte count.
// "Memory required: " with the kilobytes of `count` items of `bytesEach` bytes, formed without
// overflow (a grid of 2^31 by 2^31 cells is refused by the allocation that follows, not here).
void memoryLine(std::int64_t count, std::int64_t bytesEach) {
    const unsigned __int128 bytes =
        static_cast<unsigned __int128>(count < 0 ? 0 : count) * static_cast<unsigned __int128>(bytesEach);
    const unsigned __int128 kb = bytes / 1000;
    const std::int64_t shown =
        kb > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(kb);
    say("Memory required: " + core::AINTEGER8(shown) + "kB");
}

std::int64_t cellCount(const RainGrid& g) { return std::int64_t(g.nRows) * g.nCols; }

// Resizes a vector, with a status instead of an exception when the memory cannot be had.
template <class V, class T>
int tryAssign(V& v, std::size_t n, T value) {
    try {
        v.assign(n, value);
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        return 1;
    }
}

// Whether any cell has a region of its own (a number above 0: its hyetograph or triangle).
bool anyCellOwned(const std::vector<std::int32_t>& owner) {
    return std::any_of(owner.begin(), owner.end(), [](std::int32_t k) { return k > 0; });
}

void setupPolygons(RainfallRun& run) {
    sayAfterEmptyLine("Using rainfall polygons.");
    say("Allocating memory for polygons.");
    memoryLine(cellCount(run.grid), 8);
    // The index is claimed beside the grids first, so that a grid too large for the memory is
    // refused before any of it is written.
    int status = run.polygons.held.add(run.grid.cells(), sizeof(std::int32_t));
    if (status == 0) status = tryAssign(run.polygons.index, run.grid.cells(), std::int32_t(-999));
    if (status == 0) status = run.polygons.factor.allocate(run.grid.nRows, run.grid.nCols, kRainNoData);
    grids::CHECKALLOCATION(status);
    say("   Done.");
    rf_read_polygons(run.controlFile, run.points, run.hyetographs, run.grid, run.polygons);
    if (!anyCellOwned(run.polygons.index))
        rf_warn_no_cell_in_regions("Poly", "polygon", "Read GIS RF Polygon", run.polygons.layers, run.grid);
}

void setupTin(RainfallRun& run) {
    sayAfterEmptyLine("Using rainfall TIN interpolation.");
    if (run.points.nLocations > kMaxRainNodes) {
        core::failAfterEmptyLine("ERROR - More than " + core::AINTEGER(kMaxRainNodes) +
                                 " rainfall locations (\"Read GIS RF Points\") for TIN interpolation: the "
                                 "triangulation holds at most " +
                                 core::AINTEGER(kMaxRainNodes) + " nodes.");
    }
    say("Allocating memory for tin interpolation factors.");
    memoryLine(cellCount(run.grid), 20);
    const std::size_t cells = run.grid.cells();
    std::vector<std::int32_t> crossings;
    TinSetup& tin = run.tin;
    // Every table is claimed beside the grids before any is written.
    grids::MemoryClaim crossingBytes;
    int status = tin.held.add(cells, sizeof(std::int32_t) + 2 * sizeof(float));
    if (status == 0) status = crossingBytes.add(cells, sizeof(std::int32_t));
    if (status == 0) {
        status = tryAssign(tin.element, cells, std::int32_t(0));
        status |= tryAssign(tin.side, cells, 0.0f);
        status |= tryAssign(tin.ray, cells, 0.0f);
        status |= tryAssign(crossings, cells, std::int32_t(0));
    }
    grids::CHECKALLOCATION(status);
    say("   Done.");
    say("Allocating memory for storing tin.");
    memoryLine(std::int64_t(kMaxRainTriangles) * 12 + std::int64_t(kMaxRainNodes) * 24, 1);
    say("   Done.");
    rf_link_hyetographs(run.hyetographs, run.points);
    rf_read_triangles(run.controlFile, run.points, kMaxRainTriangles, tin.triangles, tin.nTriangles,
                      tin.layers);
    // The triangles are laid on the cells in grid units (the nodes snapped onto the lines and
    // centres they lie on), so a centre on a triangle's side is decided as at any other cell size
    // and origin.
    const geometry::GridLines lines = run.grid.lines();
    const int nNodes = run.points.nLocations;
    std::vector<double> nodeU(static_cast<std::size_t>(nNodes)), nodeV(static_cast<std::size_t>(nNodes));
    for (int k = 0; k < nNodes; ++k) {
        nodeU[k] = lines.u(run.points.points[k].x);
        nodeV[k] = lines.v(run.points.points[k].y);
    }
    grids::CALCREMAPFACTORS(0.0, 0.0, 1.0, 1.0, crossings, tin.element, tin.side, tin.ray, run.grid.nRows,
                            run.grid.nCols, tin.triangles, tin.nTriangles, nodeU, nodeV, nNodes);
    const double cell = run.grid.lineCellSize();
    crossings.clear();
    crossings.shrink_to_fit();
    crossingBytes.release();
    grids::CHECKALLOCATION(0);
    say("   Done.");
    // The triangle of every cell, as a grid.
    float* out = run.depth.data();
    for (std::size_t c = 0; c < cells; ++c) {
        out[c] = tin.element[c] > 0 ? static_cast<float>(tin.element[c]) : kRainNoData;
    }
    grids::WRITEGRID(1, "rf_giit", run.grid.nCols, run.grid.nRows, run.grid.xOrigin, run.grid.yOrigin, cell,
                     kRainNoData, run.depth, "", run.decimals);
    if (!anyCellOwned(tin.element))
        rf_warn_no_cell_in_regions("TIN", "triangle", "Read GIS RF Triangle", tin.layers, run.grid);
}

void setupIdw(RainfallRun& run) {
    sayAfterEmptyLine("Using rainfall IDW interpolation.");
    IdwSetup& idw = run.idw;
    const RainfallGridDefinition& def = run.def;
    const int nLocations = run.points.nLocations;
    idw.useAllPoints = false;
    int n = def.idwMaxPoints;
    if (n <= 0) {
        n = nLocations;
        idw.useAllPoints = true;
        say("Maximum number of points in IDW interpolation not specified, using all " + core::AINTEGER(n) +
            " points");
    } else if (n >= nLocations) {
        n = nLocations;
        idw.useAllPoints = true;
        say("Using all " + core::AINTEGER(n) + " points in IDW interpolation.");
    } else {
        say("Maximum points in IDW interpolation: " + core::AINTEGER(n));
    }
    idw.nWeights = n;
    if (def.idwMaxDistance < 0.001f) {
        say("Not using maximum distance.");
    } else {
        say("Maximum distance for IDW interpolation: " + core::AREAL(def.idwMaxDistance));
    }
    say("Exponent for IDW interpolation: " + core::AREAL(def.idwExponent));
    say("Allocating memory for IDW interpolation factors.");
    const std::int64_t cells = cellCount(run.grid);
    if (idw.useAllPoints) {
        memoryLine(cells, (std::int64_t(n) + 1) * 8);
    } else {
        memoryLine(cells, (3 + 3 * std::int64_t(n)) * 4);
    }
    // The table of weights when it fits the budget; otherwise room for the step grids that the
    // steps form ahead while they compute the weights again.
    const std::size_t nCells = run.grid.cells();
    const int nSteps = run.hyetographs.hyetographs.empty() ? 1 : run.hyetographs.hyetographs[0].nPoints;
    grids::CHECKALLOCATION(idw.tableFits(nCells) ? idw.allocate(nCells) : idw.allocateSteps(nCells, nSteps));
    grids::CHECKALLOCATION(tryAssign(run.pointValue, std::size_t(nLocations), 0.0f));
    say("   Done.");
    rf_link_hyetographs(run.hyetographs, run.points);
    rf_set_idw_weights(run.grid, run.points, def.idwMaxDistance, def.idwExponent, idw);
}

}  // namespace

void readRainfallInputs(RainfallRun& run, const core::ControlLineError& badNumber) {
    RainfallGridDefinition& def = run.def;
    rf_scan_max_sizes(run.controlFile, def.maxLocations, def.maxPoints);
    sayAfterEmptyLine("Allocating memory for rainfall curves...");
    // The lists grow as points and hyetographs arrive; the maxima are their limits.
    run.points = RainfallPointList{};
    run.points.capacity = def.maxLocations;
    run.hyetographs = HyetographList{};
    run.hyetographs.capacity = def.maxLocations;
    run.hyetographs.maxPoints = def.maxPoints;
    say("   Done");

    readRainfallControl(run.controlFile, def, run.points, run.hyetographs, badNumber);
    if (def.method == 0) {
        core::failAfterEmptyLine(
            "ERROR - Rainfall Interpolation method not specified.  Please use \"RF "
            "Interpolation Method == \"");
    }
    checkHyetographTimes(run.hyetographs);
    defineRainfallGrid(def);
    run.grid = RainGrid{def.nRows, def.nCols, def.xOrigin, def.yOrigin, def.cellSize, def.cellSize8};
    // The polygons take a point only to tie a region to its hyetograph.
    if (def.method != 1) rf_warn_points_off_grid(run.points, run.grid);

    say("Allocating memory for rainfall depth and cumulative rainfall depth..");
    memoryLine(cellCount(run.grid), 8);
    int status = run.depth.allocate(def.nRows, def.nCols);
    status |= run.total.allocate(def.nRows, def.nCols, 0.0f);
    grids::CHECKALLOCATION(status);
    say("   Done.");

    core::OPENFREEUNIT(run.indexUnit, "O ", run.base + "_index.csv");
}

void setupRainfallMethod(RainfallRun& run) {
    switch (run.def.method) {
        case 1: setupPolygons(run); break;
        case 2: setupTin(run); break;
        default: setupIdw(run); break;
    }
}

void computeRainfallStep(RainfallRun& run, int k) {
    run.depth.fill(kRainNoData);
    switch (run.def.method) {
        case 1: rf_step_polygon(run.hyetographs, k, run.polygons, run.depth, run.total); break;
        case 2:
            rf_step_tin(run.points, run.hyetographs, k, run.tin, run.pointValue, run.depth, run.total);
            break;
        default:
            rf_step_idw(run.points, run.hyetographs, k, run.idw, run.pointValue, run.depth, run.total);
            break;
    }
    // Depths are finite numbers as read, but a depth times its factors, or the sum of the steps,
    // can pass the largest single-precision number: such a grid is not written.
    const auto allFinite = [](const grids::Grid& g) {
        const float* v = g.data();
        return std::all_of(v, v + g.size(), [](float x) { return std::isfinite(x); });
    };
    if (!allFinite(run.depth) || !allFinite(run.total)) {
        const float time = run.hyetographs.hyetographs[0].time[std::size_t(k - 1)];
        core::failAfterEmptyLine("ERROR - Rainfall depth at time " + core::TRIMF(core::AREAL(time)) +
                                 " lies beyond the single-precision range (a hyetograph depth times its "
                                 "factors, or the total up to that time).");
    }
}

void writeRainfallSteps(RainfallRun& run, RainfallNetcdf* nc) {
    const Hyetograph& first = run.hyetographs.hyetographs[0];
    const int format = run.def.format;
    const double cell = run.grid.lineCellSize();
    StepNames names(run.base);
    for (int k = 1; k <= first.nPoints; ++k) {
        const float time = first.time[k - 1];
        say("Processing time: " + core::TRIMF(core::AREAL(time)));
        computeRainfallStep(run, k);
        if (format == 3) {
            nc->writeStep(k, time, run.depth);
            continue;
        }
        const std::string name = names.next(time);
        core::unitFile(run.indexUnit)
            .writeLine(core::formatFixedOrFull(time, 12, 3) + "," +
                       core::csvFieldText(name + (format == 1 ? ".asc" : ".flt")));
        grids::WRITEGRID(format, name, run.grid.nCols, run.grid.nRows, run.grid.xOrigin, run.grid.yOrigin,
                         cell, kRainNoData, run.depth, run.projection, run.decimals);
    }
    core::CLOSER(run.indexUnit);
    if (format == 3) {
        nc->writeTotal(run.total);
        nc->close();
        return;
    }
    grids::WRITEGRID(format, run.base + "_total", run.grid.nCols, run.grid.nRows, run.grid.xOrigin,
                     run.grid.yOrigin, cell, kRainNoData, run.total, run.projection, run.decimals);
}

}  // namespace gm::hydrology
