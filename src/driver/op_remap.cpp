// Remap of water levels onto a finer DEM: the coarse water levels (and further result grids of the
// same model) carried onto the DEM's cells by triangulation or by inverse distance, written as
// water-level and depth grids on the DEM.
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "geometry/geometry.h"
#include "geometry/gridlines.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gridops/remap.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "grids/nodatamark.h"
#include "grids/remapsupport.h"
#include "platform/console.h"

namespace gm::driver {

namespace {

using gridops::FineState;
using gridops::RemapFrame;
using grids::Grid;

constexpr int kDefaultIdwPoints = 12;
constexpr int kIterationsWithoutBuffer = 1000;

void emptyLine() {
    auto& con = platform::console();
    if (con.lineOpen()) con.newline();
    con.newline();
}

// Row numbers of the coarse loops: every 10th row on the open line.
void coarseRowProgress(int row) {
    if (row % 10 == 0) platform::console().write(core::formatInteger(row, 8));
}

// The state of one remap run: the coarse and fine frames, the arrays and the output format.
struct Remap {
    Remap(const OperationOptions& options, const InputFiles& inputFiles)
        : o(options), inputs(inputFiles), frame(options, inputFiles) {}

    const OperationOptions& o;
    const InputFiles& inputs;
    GridFrame frame;
    RemapFrame coarse, fine;
    float nodata = 0.0f;           // the water-level grid's: every output's no-data value
    grids::NoDataMark levelsMark;  // and whether it lies above the levels
    float demNodata = 0.0f;
    int format = 1;
    std::string base;  // the water-level grid's path without extension
    gis::SampledGrid wlExtent, demExtent;
    Grid L, K, Z, H, D;
    std::vector<std::uint8_t> W, E;
    FineState S;
    grids::MemoryClaim tables;  // the bytes of W, E and S beside the grids

    OutputGrid coarseOutput() const {
        return OutputGrid{format,     coarse.ncols,    coarse.nrows, coarse.xll,
                          coarse.yll, coarse.cellsize, nodata};
    }
    OutputGrid fineOutput() const {
        return OutputGrid{format, fine.ncols, fine.nrows, fine.xll, fine.yll, fine.cellsize, nodata};
    }

    void announceInputs();
    void readWaterLevels();
    void setExtentFlags();
    void readDem();
    void allocateFineState();
    void triangulation();
    void inverseDistance();
    void furtherGrids();
    void sayWhenNoLevel() const;
};

void Remap::announceInputs() {
    emptyLine();
    platform::console().newline();
    say("Processing -remap option.");
    if (core::BLANK(std::string_view(o.wlGrid))) {
        sayAfterEmptyLine("ERROR - Water level grid is required.");
        core::EXITS();
    }
    say("   Water Level Grid: " + core::TRIMF(o.wlGrid));
    if (core::BLANK(std::string_view(o.demGrid))) {
        sayAfterEmptyLine("ERROR - DEM grid is required.");
        core::EXITS();
    }
    say("   High Res DEM:     " + core::TRIMF(o.demGrid));
    if (!core::BLANK(std::string_view(o.extGrid))) say("   Max Extent Grid:  " + core::TRIMF(o.extGrid));
    say("   Number of grids to remap without interporation:  " +
        core::AINTEGER(static_cast<int>(inputs.size()) - 1));
    for (std::size_t k = 1; k < inputs.size(); ++k) say("   " + core::TRIMF(inputs[k]));
    if (o.freeboard > 0.001f) {
        sayAfterEmptyLine("Adding user specified freeboard of: " + core::arealInFull(o.freeboard));
    }
}

void Remap::readWaterLevels() {
    const grids::GridHeader& first = frame.readFirstHeader();
    coarse = RemapFrame{first.nrows,     first.ncols,       first.xllcorner,
                        first.yllcorner, frame.cellsize8(), frame.cellsizeY8()};
    nodata = first.NODATA_value;
    base = core::FILENAMEPATH(inputs.at(0));
    wlExtent = gis::sampledGrid(inputs.at(0), first);

    frame.allocate(L, "storing water levels...");
    say("Reading WL data");
    frame.readFirstValues(L);
    levelsMark = grids::noDataMark(L, nodata);
    frameAllocateFlags(W, tables, coarse.nrows, coarse.ncols, "mod wet/dry flags");
    say("Adding freeboard and setting wet/dry flags for modelled grid...");
    std::int64_t onMarker = 0;
    gridops::remapWetFlags(L, levelsMark, o.freeboard, W, &onMarker);
    say("   Done.");
    if (onMarker > 0) {
        // A level that the freeboard raises onto NODATA_value can no longer be told from a dry
        // cell: said, and left dry, as the interpolation takes it.
        const bool one = onMarker == 1;
        sayAfterEmptyLine("WARNING - " + core::AINTEGER8(onMarker) + (one ? " wet cell" : " wet cells") +
                          " of the water level grid " + wlExtent.name + (one ? " takes" : " take") +
                          " its NODATA_value " + grids::nodataValueText(nodata) + " once the freeboard of " +
                          core::arealInFull(o.freeboard) + " is added: " + (one ? "it is" : "they are") +
                          " taken as dry.");
    }
    frameAllocateFlags(E, tables, coarse.nrows, coarse.ncols, "maximum extent flags");
    frame.allocate(K, "working array...");
}

void Remap::setExtentFlags() {
    const float cellsize = frame.first().cellsize;
    if (o.remapMethod == 3) {
        const float radius = static_cast<float>(coarse.cellsize * 1.5);
        say("Setting extent flags for tin interporation " + core::AREAL(radius));
        grids::BUFFERWETCELLS(coarse.ncols, coarse.nrows, cellsize, W, radius, E);
    } else if (!core::BLANK(std::string_view(o.extGrid))) {
        const std::string name = core::TRIMF(o.extGrid);
        const float extentNodata = frame.readGridHeader(name).NODATA_value;
        sayAfterEmptyLine("Checking water level and maximum extent grids match...");
        frame.checkFurtherMatches();
        say("    Done.");
        say("Reading max extent data");
        frame.readFurtherValues(name, K);
        say("Setting maximum extent flags based on maximum modelled grid...");
        gridops::remapExtentFlags(K, grids::noDataMark(K, extentNodata), E);
        say("   Done.");
    } else if (o.bdGiven) {
        say("Setting maximum extent flags based on buffer distance of " +
            core::arealInFull(o.bufferDistance));
        grids::BUFFERWETCELLS(coarse.ncols, coarse.nrows, cellsize, W, o.bufferDistance, E);
    } else {
        say("WARNING - Maximum extent not limited by buffer distance or specified extent, "
            "processing may be slow.");
        // Batch runs never wait; the pause returns at the end of standard input.
        if (!o.b) core::consolePause("");
        std::fill(E.begin(), E.end(), std::uint8_t(1));
    }
}

void Remap::readDem() {
    say("Reading DEM header...");
    const std::string name = core::TRIMF(o.demGrid);
    const grids::GridHeader& dem = frame.readGridHeader(name);
    const double cellsize8 = frame.furtherCellsize8();
    // The DEM's cells are square (the reader takes one cell size for both directions).
    fine = RemapFrame{dem.nrows, dem.ncols, dem.xllcorner, dem.yllcorner, cellsize8, cellsize8};
    demNodata = dem.NODATA_value;
    demExtent = gis::sampledGrid(name, dem);
    frameAllocate(Z, fine.nrows, fine.ncols, "storing DEM.");
    say("Reading DEM data");
    frame.readFurtherValues(name, Z);

    frameSayAllocation(std::int64_t(fine.ncols) * 2 * fine.nrows * 4, "processing");
    const int statusH = H.allocate(fine.nrows, fine.ncols);
    const int statusD = D.allocate(fine.nrows, fine.ncols);
    grids::CHECKALLOCATION(statusH != 0 || statusD != 0 ? 1 : 0);
}

void Remap::allocateFineState() {
    grids::CHECKALLOCATION(grids::assignClaimed(S, std::size_t(fine.nrows) * std::size_t(fine.ncols),
                                                gridops::kFineUndecided, tables));
}

void Remap::triangulation() {
    sayAfterEmptyLine("Extending flood extent by one cell.");
    allocateFineState();
    say("Total rows: " + core::AINTEGER(coarse.nrows));
    say("Processing row:");
    gridops::remapFillNeighbours(L, W, E, nodata, K, coarseRowProgress);
    say("   Done.");

    sayAfterEmptyLine("Beginning TIN interpolation.");
    say("Total rows: " + core::AINTEGER(fine.nrows));
    say("Processing row:");
    gridops::remapTinLevels(coarse, fine, L, K, levelsMark, o.freeboard, H, S, frameRowProgress);

    sayAfterEmptyLine("Calculating depths based on interpolated levels - Row:");
    gridops::remapDepths(Z, demNodata, nodata, S, H, D, frameRowProgress);
    frame.writeGrid(base + "_remap_h", H, fineOutput());
    frame.writeGrid(base + "_remap_d", D, fineOutput());
}

void Remap::inverseDistance() {
    int npt = o.idwPoints;
    if (npt <= 0) {
        npt = kDefaultIdwPoints;
        sayAfterEmptyLine("Max number of points for IDW interpolation not specified, defaulting to " +
                          core::AINTEGER(npt));
    } else {
        sayAfterEmptyLine("Using specified number of points for IDW interpolation of " + core::AINTEGER(npt));
    }
    allocateFineState();

    sayAfterEmptyLine("Beginning IDW interpolation, this may take a while.");
    say("Total rows: " + core::AINTEGER(coarse.nrows));
    say("Processing row:");
    gridops::remapFillNearest(npt, L, W, E, nodata, K, coarseRowProgress);
    say("   Done.");
    frame.writeGrid(base + "_h_IDW", K, coarseOutput());

    sayAfterEmptyLine("Interpolating IDW results to DEM - Row:");
    gridops::remapIdwLevels(coarse, fine, L, K, Z, demNodata, levelsMark, o.freeboard, H, S,
                            frameRowProgress);

    // The buffer distance in fine cells, a whole number of them when it lies within
    // geometry::kOnLine of one.
    const int limit =
        o.bdGiven
            ? geometry::truncCell(geometry::snapToGridLine(double(o.bufferDistance) / fine.cellsize)) + 1
            : kIterationsWithoutBuffer;
    sayAfterEmptyLine("Extending extent outward, maximum number of iterations: " + core::AINTEGER(limit));
    gridops::FineExtension extension(coarse, fine, K, Z, demNodata, nodata, H, S);
    std::int64_t count = 1;
    for (int iteration = 1; iteration <= limit && count > 0; ++iteration) {
        count = extension.pass();
        if (iteration % 100 == 0) {
            gridops::remapWetLevels(S, H, nodata, D, frameRowProgress);
            frame.writeGrid(base + "_d2_iter" + core::AINTEGER(iteration), D, fineOutput());
        }
        say("Iteration " + core::AINTEGER(iteration) + " extra wet cells " + core::AINTEGER8(count));
    }

    gridops::remapKeepWetLevels(S, nodata, H);
    frame.writeGrid(base + "_remap_h", H, fineOutput());
    sayAfterEmptyLine("Calculating depths based on interpolated levels - Row:");
    gridops::remapDepths(Z, demNodata, nodata, S, H, D, frameRowProgress);
    frame.writeGrid(base + "_remap_d", D, fineOutput());
}

// Once the method has written its grids: when no DEM cell took a level (the DEM off the water-level
// grid, saved in other units or another zone, a water-level grid of one row or column, which holds
// no square of cell centres, or nothing wet above the ground), one WARNING naming both grids with
// their extents.
void Remap::sayWhenNoLevel() const {
    const float* h = H.data();
    if (std::any_of(h, h + H.size(), [&](float v) { return v != nodata; })) return;
    sayAfterEmptyLine("WARNING - No cell of the DEM " + demExtent.name +
                      " receives a level from the water level grid " + wlExtent.name + ".");
    gis::saySpan("grid " + wlExtent.name, gis::Extent(wlExtent));
    gis::saySpan("grid " + demExtent.name, gis::Extent(demExtent));
}

void Remap::furtherGrids() {
    emptyLine();
    for (std::size_t k = 1; k < inputs.size(); ++k) {
        const std::string name = core::TRIMF(inputs[k]);
        // Only the file's own name marks it; its folders do not.
        const std::string fileName = core::FILENAMEEXT(name);
        if (core::FLAGEXISTS(fileName, "_h_")) {
            say("Skipping water level gird: " + name);
            continue;
        }
        if (core::FLAGEXISTS(fileName, "_d_")) {
            say("Skipping water depth gird: " + name);
            continue;
        }
        say("Processing: " + name);
        const float ownNodata = frame.readGridHeader(name).NODATA_value;
        sayAfterEmptyLine("Checking grid extent matches water level grid...");
        frame.checkFurtherMatches();
        say("    OK.");
        say("Reading grid data");
        frame.readFurtherValues(name, L);
        // The water-level grid's marker is the test's: whether it lies above this grid's values.
        gridops::remapFurtherWetFlags(L, grids::noDataMark(L, nodata), ownNodata, W);
        say("Using wet/dry flags of water level grid...");
        sayAfterEmptyLine("Extending output grid extent to match water level extent.");
        say("Total rows: " + core::AINTEGER(coarse.nrows));
        say("Processing row:");
        gridops::remapFillNearest(1, L, W, E, nodata, K, coarseRowProgress);
        say("   Done.");
        sayAfterEmptyLine("Assinging nearest grid results to DEM grid locations - Row:");
        gridops::remapNearestOntoFine(coarse, fine, K, S, nodata, H, frameRowProgress);
        frame.writeGrid(core::FILENAMEPATH(name) + "_remap", H, fineOutput());
    }
}

}  // namespace

void runRemap(const OperationOptions& o, const InputFiles& inputs) {
    Remap r(o, inputs);
    r.announceInputs();
    r.readWaterLevels();
    r.setExtentFlags();
    r.readDem();
    r.format = r.frame.chooseFormat();
    if (r.o.remapMethod == 2) {
        r.inverseDistance();
    } else {
        r.triangulation();
    }
    r.sayWhenNoLevel();
    r.furtherGrids();
}

}  // namespace gm::driver
