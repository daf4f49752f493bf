#include "driver/gridframe.h"

#include <cstdint>

#include "core/fixedfmt.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/platform/files.h"
#include "core/paths.h"
#include "core/platform/console.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/options.h"
#include "gis/layers.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"

namespace gm::driver {

namespace {
GridFrameState& state() {
    static GridFrameState s;
    return s;
}

// Reads a grid header and keeps its projection as the run's projection text.
void readHeader(const std::string& name, grids::GridHeader& header) {
    header = grids::GridHeader{};
    grids::READGRIDHEADER(name, header);
    gis::shpProjection() = header.projection;
}
}  // namespace

GridFrameState& gridFrame() { return state(); }
void resetGridFrame() { state() = GridFrameState{}; }

void frameAnnounce(std::string_view line) { sayAfterEmptyLine(line); }

void frameReadFirstHeader() {
    GridFrameState& s = state();
    readHeader(runOptions().InputFileList.at(0), s.first);
    s.cellsize8 = s.first.cellsize;
    s.cellsizeY8 = s.first.cellsize_y;
}

void frameAllocate(grids::Grid& grid, std::string_view purpose, float fill) {
    const grids::GridHeader& h = state().first;
    int64_t kb = int64_t(h.nrows) * int64_t(h.ncols) * 4 / 1000;
    sayAfterEmptyLine("Allocating " + core::AINTEGER8(kb) + "Kb memory for " + std::string(purpose));
    grids::CHECKALLOCATION(grid.allocate(h.nrows, h.ncols, fill));
}

void frameReadFirstValues(grids::Grid& grid) {
    GridFrameState& s = state();
    grids::READGRIDDATA(runOptions().InputFileList.at(0), s.first.unit, s.first.format, grid,
                        s.first.ncols, s.first.nrows);
}

void frameReadFurtherHeader(const std::string& name) {
    GridFrameState& s = state();
    readHeader(name, s.further);
    s.furtherCellsize8 = s.further.cellsize;
    grids::CHECKGRIDSMATCH(s.first.nrows, s.first.ncols, s.first.xllcorner, s.first.yllcorner,
                           s.cellsize8, s.further.nrows, s.further.ncols, s.further.xllcorner,
                           s.further.yllcorner, s.furtherCellsize8, grids::kGridMatchTolerance);
}

void frameReadFurtherValues(const std::string& name, grids::Grid& grid) {
    GridFrameState& s = state();
    grids::READGRIDDATA(name, s.further.unit, s.further.format, grid, s.further.ncols,
                        s.further.nrows);
}

void frameRowProgress(int row) {
    if (row % 100 == 0) core::console().write(core::formatInteger(row, 8));
}

std::string frameOutputName(std::string_view suffix, bool specifiedWording) {
    const OperationOptions& o = runOptions();
    if (o.outGiven) {
        sayAfterEmptyLine(std::string(specifiedWording
                                          ? "Using specified output file name: "
                                          : "Using output file name specified with -out switch: ") +
                          inQuotes(o.outName));
        return o.outName;
    }
    return core::FILENAMEPATH(o.InputFileList.at(0)) + std::string(suffix);
}

void frameChooseFormat() {
    const OperationOptions& o = runOptions();
    GridFrameState& s = state();
    if (o.formatChosen) {
        if (o.asc) {
            say("Using output format .asc as specified.");
            s.first.format = 1;
        } else {
            say("Using output format .flt as specified.");
            s.first.format = 2;
        }
    } else {
        say("Setting output format based on input grids.  To set use -asc or -flt.");
    }
}

void frameGuardOutput(const std::string& path) {
    core::FileIdentity out;
    if (!core::fileIdentity(path, out)) return;
    for (const std::string& input : runOptions().InputFileList) {
        // The grid file itself and the companions read with it.
        std::string base = core::FILENAMEPATH(input);
        for (const std::string& candidate : {input, base + ".hdr", base + ".prj"}) {
            core::FileIdentity id;
            if (core::fileIdentity(candidate, id) && id == out) {
                sayAfterEmptyLine("ERROR - The output file " + inQuotes(path) +
                                  " would replace the input file " + inQuotes(candidate) +
                                  ".  Choose another output name (-out).");
                core::EXITS();
            }
        }
    }
}

void frameWrite(std::string_view writingLine, const std::string& name, const grids::Grid& grid) {
    const GridFrameState& s = state();
    if (s.first.format == 2) {
        frameGuardOutput(name + ".hdr");
        frameGuardOutput(name + ".flt");
    } else {
        frameGuardOutput(name + ".asc");
    }
    if (!gis::shpProjection().empty()) frameGuardOutput(name + ".prj");
    sayAfterEmptyLine(writingLine);
    grids::WRITEGRID(s.first.format, name, s.first.ncols, s.first.nrows, s.first.xllcorner,
                     s.first.yllcorner, s.cellsize8, s.first.NODATA_value, grid,
                     gis::shpProjection(), runOptions().decimals);
}

}  // namespace gm::driver
