#include "driver/gridframe.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <new>

#include "core/fixedfmt.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "platform/files.h"
#include "core/paths.h"
#include "platform/console.h"
#include "core/text.h"
#include "core/units.h"
#include "core/say.h"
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

// A companion file of a grid (.hdr, .prj) as the grid reader finds it: the exact name, else a
// name of the same folder that matches it ignoring case.
std::string companionFile(const std::string& name) {
    return core::fileExists(name) ? name : core::resolveExistingPath(name);
}

// Reads a grid header and keeps its projection as the run's projection text, with the file it
// came from.
void readHeader(const std::string& name, grids::GridHeader& header) {
    state().gridsRead.push_back(name);
    header = grids::GridHeader{};
    grids::READGRIDHEADER(name, header);
    gis::shpProjection() = header.projection;
    state().projectionFile =
        header.projection.empty() ? std::string() : companionFile(core::FILENAMEPATH(name) + ".prj");
}

// Whether the projection file that writing a grid named `name` would write is the file the
// run's projection was read from.
bool projectionReadFrom(const std::string& name) {
    const std::string& source = state().projectionFile;
    if (source.empty() || gis::shpProjection().empty()) return false;
    core::FileIdentity out, in;
    return core::fileIdentity(companionFile(name + ".prj"), out) && core::fileIdentity(source, in) &&
           out == in;
}
}  // namespace

GridFrameState& gridFrame() { return state(); }
void resetGridFrame() { state() = GridFrameState{}; }

void frameAnnounce(std::string_view line) { sayAfterEmptyLine(line); }

void frameReadFirstHeader() { frameReadFirstHeader(runOptions().InputFileList.at(0)); }

void frameReadFirstHeader(const std::string& name) {
    GridFrameState& s = state();
    readHeader(name, s.first);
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
    frameSayAllocation(cells * 4, purpose);
}

void frameAllocate(grids::Grid& grid, int nrows, int ncols, std::string_view purpose, float fill) {
    frameAllocationLine(nrows, ncols, purpose);
    grids::CHECKALLOCATION(grid.allocate(nrows, ncols, fill));
}

void frameSayAllocation(std::int64_t bytes, std::string_view purpose) {
    sayAfterEmptyLine("Allocating " + core::AINTEGER8(bytes / 1000) + "Kb memory for " +
                      std::string(purpose));
}

void frameAllocateFlags(std::vector<std::uint8_t>& flags, int nrows, int ncols,
                        std::string_view purpose) {
    const int64_t cells = int64_t(nrows > 0 ? nrows : 0) * int64_t(ncols > 0 ? ncols : 0);
    frameSayAllocation(cells, purpose);
    int status = 0;
    try {
        flags.assign(static_cast<std::size_t>(cells), 0);
    } catch (const std::bad_alloc&) {
        status = 1;
    } catch (const std::length_error&) {
        status = 1;
    }
    grids::CHECKALLOCATION(status);
}

void frameReadFirstValues(grids::Grid& grid) {
    frameReadFirstValues(grid, runOptions().InputFileList.at(0));
}

void frameReadFirstValues(grids::Grid& grid, const std::string& name) {
    GridFrameState& s = state();
    grids::READGRIDDATA(name, s.first.unit, s.first.format, grid, s.first.ncols, s.first.nrows);
}

void frameReadFurtherHeader(const std::string& name) {
    frameReadGridHeader(name);
    frameCheckFurtherMatches();
}

const grids::GridHeader& frameReadGridHeader(const std::string& name) {
    GridFrameState& s = state();
    readHeader(name, s.further);
    s.furtherCellsize8 = s.further.cellsize;
    return s.further;
}

void frameCheckFurtherMatches() {
    GridFrameState& s = state();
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

void frameRowLoop(int nrows, int ncols, const std::function<void(int64_t begin, int64_t end)>& work) {
    const int64_t width = ncols > 0 ? ncols : 0;
    for (int first = 1; first <= nrows;) {
        frameRowProgress(first);
        // Up to the row before the next row number.
        const int last = std::min(nrows, (first / 100 + 1) * 100 - 1);
        // Rows first..last lie together in storage, row last first.
        work(int64_t(nrows - last) * width, int64_t(nrows - first + 1) * width);
        first = last + 1;
    }
}

std::string frameOutputName(std::string_view suffix, bool specifiedWording) {
    const OperationOptions& o = runOptions();
    if (o.outGiven) {
        sayAfterEmptyLine(std::string(specifiedWording
                                          ? "Using specified output file name: "
                                          : "Using output file name specified with -out switch: ") +
                          core::inQuotes(o.outName));
        return o.outName;
    }
    return core::FILENAMEPATH(o.InputFileList.at(0)) + std::string(suffix);
}

int frameChooseFormat(int inputFormat) {
    const int format = frameOutputFormat(inputFormat);
    if (!runOptions().formatChosen)
        say("Setting output format based on input grids.  To set use -asc or -flt.");
    else if (format == 1)
        say("Using output format .asc as specified.");
    else
        say("Using output format .flt as specified.");
    return format;
}

int frameChooseFormat() { return frameChooseFormat(state().first.format); }

int frameOutputFormat(int inputFormat) {
    const OperationOptions& o = runOptions();
    if (!o.formatChosen) return inputFormat;
    // Both given: only -flt remains (the checks clear -asc).
    return o.asc && !o.flt ? 1 : 2;
}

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

namespace {
// The files of an input grid that exist (the grid itself and the companions read with it: its
// .prj, and its .hdr with a .flt), with their identities, found once per input name: a companion
// that does not exist is looked for case-insensitively through its folder, which an operation
// writing many outputs into that folder must not repeat for every output.
const std::vector<std::pair<std::string, core::FileIdentity>>& inputFiles(const std::string& input) {
    auto& known = state().inputFiles;
    auto found = known.find(input);
    if (found != known.end()) return found->second;
    std::vector<std::pair<std::string, core::FileIdentity>> files;
    const std::string base = core::FILENAMEPATH(input);
    std::vector<std::string> candidates{input, companionFile(base + ".prj")};
    if (core::FILEEXT(input) == ".flt") candidates.push_back(companionFile(base + ".hdr"));
    for (const std::string& candidate : candidates) {
        core::FileIdentity id;
        if (core::fileIdentity(candidate, id)) files.emplace_back(candidate, id);
    }
    return known.emplace(input, std::move(files)).first->second;
}
}  // namespace

void frameGuardOutput(const std::string& path) {
    core::FileIdentity out;
    if (!core::fileIdentity(path, out)) return;
    std::vector<std::string> inputs = runOptions().InputFileList;
    inputs.insert(inputs.end(), state().gridsRead.begin(), state().gridsRead.end());
    for (const std::string& input : inputs) {
        for (const auto& [candidate, id] : inputFiles(input)) {
            if (id == out) {
                sayAfterEmptyLine("ERROR - The output file " + core::inQuotes(path) +
                                  " would replace the input file " + core::inQuotes(candidate) +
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
    if (!gis::shpProjection().empty() && !projectionReadFrom(name)) frameGuardOutput(name + ".prj");
}

void frameWriteSourceLegend(const std::string& name) {
    frameGuardOutput(name);
    sayAfterEmptyLine("Writing legend for source file to: " + name);
    int unit = frameOpenTextOutput(name);
    core::FileUnit& file = core::unitFile(unit);
    file.writeLine("\"Value in Grid\",\"Source Grid File\"");
    const auto& inputs = runOptions().InputFileList;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        file.writeLine(core::AINTEGER(static_cast<int>(k + 1)) + "," +
                       core::TRIMF(inputs[k]));
    }
    core::CLOSER(unit);
}

void frameWrite(std::string_view writingLine, const std::string& name, const grids::Grid& grid,
                const OutputGrid& out) {
    frameGuardGridOutput(name, out.format);
    sayAfterEmptyLine(writingLine);
    frameWriteGrid(name, grid, out);
}

void frameWriteGrid(const std::string& name, const grids::Grid& grid, const OutputGrid& out) {
    frameGuardGridOutput(name, out.format);
    // Rewriting the projection file it was read from could only lose lines of it.
    const std::string_view projection =
        projectionReadFrom(name) ? std::string_view() : std::string_view(gis::shpProjection());
    grids::WRITEGRID(out.format, name, out.ncols, out.nrows, out.xllcorner, out.yllcorner,
                     out.cellsize, out.NODATA_value, grid, projection, runOptions().decimals);
}

int frameOpenTextOutput(const std::string& path) {
    frameGuardOutput(path);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", path);
    return unit;
}

}  // namespace gm::driver
