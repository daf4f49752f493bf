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
    frameAllocate(grid, h.nrows, h.ncols, purpose, fill);
}

void frameAllocationLine(int nrows, int ncols, std::string_view purpose) {
    // A non-positive count gives an empty extent (and 0 kilobytes).
    const int64_t cells = int64_t(nrows > 0 ? nrows : 0) * int64_t(ncols > 0 ? ncols : 0);
    const int64_t kb = cells * 4 / 1000;
    sayAfterEmptyLine("Allocating " + core::AINTEGER8(kb) + "Kb memory for " + std::string(purpose));
}

void frameAllocate(grids::Grid& grid, int nrows, int ncols, std::string_view purpose, float fill) {
    frameAllocationLine(nrows, ncols, purpose);
    grids::CHECKALLOCATION(grid.allocate(nrows, ncols, fill));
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

FrameInput frameReadInput(std::size_t k, grids::Grid& grid) {
    GridFrameState& s = state();
    const std::string& name = runOptions().InputFileList.at(k - 1);
    if (k == 1) {
        frameReadFirstValues(grid);
        return FrameInput{k, name, s.first, s.first.NODATA_value};
    }
    frameReadFurtherHeader(name);
    frameReadFurtherValues(name, grid);
    return FrameInput{k, name, s.further, s.further.NODATA_value};
}

void frameForEachInput(grids::Grid& buffer,
                       const std::function<void(std::size_t k, const std::string& name)>& before,
                       const std::function<void(const FrameInput&)>& after) {
    const auto& inputs = runOptions().InputFileList;
    for (std::size_t k = 1; k <= inputs.size(); ++k) {
        if (before) before(k, inputs[k - 1]);
        const FrameInput input = frameReadInput(k, buffer);
        if (after) after(input);
    }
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

int frameChooseFormat(int inputFormat) {
    const OperationOptions& o = runOptions();
    if (o.formatChosen) {
        // Both given: only -flt remains (the checks clear -asc).
        if (o.asc && !o.flt) {
            say("Using output format .asc as specified.");
            return 1;
        }
        say("Using output format .flt as specified.");
        return 2;
    }
    say("Setting output format based on input grids.  To set use -asc or -flt.");
    return inputFormat;
}

int frameChooseFormat() { return frameChooseFormat(state().first.format); }

OutputGrid frameFirstOutput(int format) {
    const GridFrameState& s = state();
    OutputGrid out;
    out.format = format;
    out.ncols = s.first.ncols;
    out.nrows = s.first.nrows;
    out.xllcorner = s.first.xllcorner;
    out.yllcorner = s.first.yllcorner;
    out.cellsize = s.cellsize8;
    out.NODATA_value = s.first.NODATA_value;
    return out;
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

void frameGuardGridOutput(const std::string& name, int format) {
    if (format == 2) {
        frameGuardOutput(name + ".hdr");
        frameGuardOutput(name + ".flt");
    } else {
        frameGuardOutput(name + ".asc");
    }
    if (!gis::shpProjection().empty()) frameGuardOutput(name + ".prj");
}

void frameWrite(std::string_view writingLine, const std::string& name, const grids::Grid& grid,
                const OutputGrid& out) {
    frameGuardGridOutput(name, out.format);
    sayAfterEmptyLine(writingLine);
    grids::WRITEGRID(out.format, name, out.ncols, out.nrows, out.xllcorner, out.yllcorner,
                     out.cellsize, out.NODATA_value, grid, gis::shpProjection(),
                     runOptions().decimals);
}

}  // namespace gm::driver
