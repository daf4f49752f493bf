#include "driver/gridframe.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "core/csv.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "geometry/regionwalk.h"
#include "gis/layers.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "platform/console.h"
#include "platform/files.h"

namespace gm::driver {

namespace {
// A companion file of a grid (.hdr, .prj) as the grid reader finds it: the exact name, else a
// name of the same folder that matches it ignoring case.
std::string companionFile(const std::string& name) {
    return platform::fileExists(name) ? name : platform::resolveExistingPath(name);
}

// Whether two projection texts are the same once blanks, tabs and line ends are taken out.
bool sameProjectionText(std::string_view a, std::string_view b) {
    auto next = [](std::string_view t, std::size_t& k) {
        while (k < t.size() && (t[k] == ' ' || t[k] == '\t' || t[k] == '\r' || t[k] == '\n')) ++k;
        return k < t.size();
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool moreA = next(a, i), moreB = next(b, j);
        if (!moreA || !moreB) return moreA == moreB;
        if (a[i++] != b[j++]) return false;
    }
}

// A step of the frame taken before the step it depends on: "Should not be here
// [GridFrame::step] - please contact ...", and the fatal exit.
[[noreturn]] void outOfOrder(std::string_view step) {
    geometry::detail::geometryMisuse("GridFrame::" + std::string(step));
}
}  // namespace

void frameAnnounce(std::string_view line) { sayAfterEmptyLine(line); }

void frameSingleInput(const InputFiles& inputs, std::string_view flag, std::string_view kind) {
    if (inputs.size() <= 1) return;
    sayAfterEmptyLine("ERROR - Only a single " + std::string(kind) + " file accepted for \"" +
                      std::string(flag) + "\" option.");
    core::EXITS();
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

void frameAllocateFlags(std::vector<std::uint8_t>& flags, grids::MemoryClaim& claim, int nrows, int ncols,
                        std::string_view purpose) {
    const int64_t cells = int64_t(nrows > 0 ? nrows : 0) * int64_t(ncols > 0 ? ncols : 0);
    frameSayAllocation(cells, purpose);
    grids::CHECKALLOCATION(
        grids::assignClaimed(flags, static_cast<std::size_t>(cells), std::uint8_t(0), claim));
}

void frameRowProgress(int row) {
    if (row % 100 == 0) platform::console().write(core::formatInteger(row, 8));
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

GridFrame::GridFrame(const OperationOptions& options, const InputFiles& inputs)
    : options_(options), inputs_(inputs) {}

// Reads a grid header and keeps the projection of the last grid read that has one (empty while
// none has) as the run's projection text, with the file it came from: a grid without one leaves
// the projection an earlier grid gave. A grid whose projection differs from that of an earlier
// grid is said.
void GridFrame::readHeader(const std::string& name, grids::GridHeader& header) {
    gridsRead_.push_back(name);
    header = grids::GridHeader{};
    grids::READGRIDHEADER(name, header);
    if (!header.projection.empty()) {
        const std::string file = companionFile(core::FILENAMEPATH(name) + ".prj");
        if (!projectionFile_.empty() && !sameProjectionText(gridProjection_, header.projection)) {
            sayAfterEmptyLine("WARNING - The projection in " + core::inQuotes(file) +
                              " differs from the one in " + core::inQuotes(projectionFile_) +
                              ": the .prj files written from here on hold the one in " +
                              core::inQuotes(file) + ".");
        }
        gridProjection_ = header.projection;
        projectionFile_ = file;
    }
    gis::shpProjection() = gridProjection_;
}

// Whether the projection file that writing a grid named `name` would write is the file the
// run's projection was read from.
bool GridFrame::projectionReadFrom(const std::string& name) const {
    if (projectionFile_.empty() || gis::shpProjection() != gridProjection_) return false;
    platform::FileIdentity out, in;
    return platform::fileIdentity(companionFile(name + ".prj"), out) &&
           platform::fileIdentity(projectionFile_, in) && out == in;
}

const grids::GridHeader& GridFrame::readFirstHeader() { return readFirstHeader(inputs_.at(0)); }

const grids::GridHeader& GridFrame::readFirstHeader(const std::string& name) {
    // An operation that takes each input on its own as the first grid writes each one's outputs
    // with the projection of that input's grids alone.
    gridProjection_.clear();
    projectionFile_.clear();
    readHeader(name, first_);
    // The cell size as the header's text gives it: cells are square, so it is also their height.
    cellsize8_ = grids::gridLines(first_).cellSize;
    cellsizeY8_ = cellsize8_;
    firstRead_ = true;
    firstName_ = name;
    firstValuesDue_ = true;
    return first_;
}

const grids::GridHeader& GridFrame::readHeaderOnly(const std::string& name) {
    readFirstHeader(name);
    core::CLOSER(first_.unit);
    firstValuesDue_ = false;
    return first_;
}

void GridFrame::requireFirstHeader(std::string_view step) const {
    if (!firstRead_) outOfOrder(step);
}

void GridFrame::allocate(grids::Grid& grid, std::string_view purpose, float fill) const {
    requireFirstHeader("allocate");
    frameAllocate(grid, first_.nrows, first_.ncols, purpose, fill);
}

void GridFrame::readFirstValues(grids::Grid& grid) {
    if (inputs_.empty()) outOfOrder("readFirstValues");
    readFirstValues(grid, inputs_[0]);
}

void GridFrame::readFirstValues(grids::Grid& grid, const std::string& name) {
    // Once, and only for the grid whose header was read as the first.
    if (!firstValuesDue_ || name != firstName_) outOfOrder("readFirstValues");
    firstValuesDue_ = false;
    grids::READGRIDDATA(name, first_.unit, first_.format, grid, first_.ncols, first_.nrows,
                        first_.NODATA_value, first_.msbFirst, first_.skipBytes);
}

const grids::GridHeader& GridFrame::readFurtherHeader(const std::string& name) {
    requireFirstHeader("readFurtherHeader");
    readGridHeader(name);
    checkFurtherMatches();
    return further_;
}

const grids::GridHeader& GridFrame::readGridHeader(const std::string& name) {
    readHeader(name, further_);
    furtherCellsize8_ = grids::gridLines(further_).cellSize;
    furtherRead_ = true;
    furtherName_ = name;
    furtherValuesDue_ = true;
    return further_;
}

void GridFrame::checkFurtherMatches() const {
    requireFirstHeader("checkFurtherMatches");
    if (!furtherRead_) outOfOrder("checkFurtherMatches");
    grids::CHECKGRIDSMATCH(first_.nrows, first_.ncols, first_.xllcorner, first_.yllcorner, cellsize8_,
                           further_.nrows, further_.ncols, further_.xllcorner, further_.yllcorner,
                           furtherCellsize8_, grids::kGridMatchTolerance);
}

void GridFrame::readFurtherValues(const std::string& name, grids::Grid& grid) {
    // Once, and only for the grid whose header was read last as a further one.
    if (!furtherValuesDue_ || name != furtherName_) outOfOrder("readFurtherValues");
    furtherValuesDue_ = false;
    grids::READGRIDDATA(name, further_.unit, further_.format, grid, further_.ncols, further_.nrows,
                        further_.NODATA_value, further_.msbFirst, further_.skipBytes);
}

FrameInput GridFrame::readInput(std::size_t k, grids::Grid& grid) {
    requireFirstHeader("readInput");
    if (k < 1 || k > inputs_.size()) outOfOrder("readInput");
    const std::string& name = inputs_[k - 1];
    if (k == 1) {
        readFirstValues(grid);
        return FrameInput{k, name, first_, first_.NODATA_value};
    }
    readFurtherHeader(name);
    readFurtherValues(name, grid);
    return FrameInput{k, name, further_, further_.NODATA_value};
}

void GridFrame::forEachInput(grids::Grid& buffer,
                             const std::function<void(std::size_t k, const std::string& name)>& before,
                             const std::function<void(const FrameInput&)>& after) {
    requireFirstHeader("forEachInput");
    for (std::size_t k = 1; k <= inputs_.size(); ++k) {
        if (before) before(k, inputs_[k - 1]);
        const FrameInput input = readInput(k, buffer);
        if (after) after(input);
    }
}

void GridFrame::setOutputName(std::string name) {
    outName_ = std::move(name);
    outNameSet_ = true;
}

std::string GridFrame::outputName(std::string_view suffix, bool specifiedWording) const {
    if (outputNameGiven()) {
        sayAfterEmptyLine(std::string(specifiedWording
                                          ? "Using specified output file name: "
                                          : "Using output file name specified with -out switch: ") +
                          core::inQuotes(givenOutputName()));
        return givenOutputName();
    }
    return core::FILENAMEPATH(inputs_.at(0)) + std::string(suffix);
}

int GridFrame::chooseFormat(int inputFormat) const {
    const int format = outputFormat(inputFormat);
    if (!formatChosen())
        say("Setting output format based on input grids.  To set use -asc or -flt.");
    else if (format == 1)
        say("Using output format .asc as specified.");
    else
        say("Using output format .flt as specified.");
    return format;
}

int GridFrame::chooseFormat() const {
    requireFirstHeader("chooseFormat");
    return chooseFormat(first_.format);
}

int GridFrame::outputFormat(int inputFormat) const {
    if (!formatChosen()) return inputFormat;
    // Both given: only -flt remains (the checks clear -asc).
    return options_.asc && !options_.flt ? 1 : 2;
}

OutputGrid GridFrame::firstOutput(int format) const {
    requireFirstHeader("firstOutput");
    OutputGrid out;
    out.format = format;
    out.ncols = first_.ncols;
    out.nrows = first_.nrows;
    out.xllcorner = first_.xllcorner;
    out.yllcorner = first_.yllcorner;
    out.cellsize = cellsize8_;
    out.NODATA_value = first_.NODATA_value;
    return out;
}

// The files of an input grid that exist (the grid itself and the companions read with it: its
// .prj, and its .hdr with a .flt), with their identities, found once per input name: a companion
// that does not exist is looked for case-insensitively through its folder, which an operation
// writing many outputs into that folder must not repeat for every output.
const GridFrame::FileList& GridFrame::inputFiles(const std::string& input) {
    auto found = inputFiles_.find(input);
    if (found != inputFiles_.end()) return found->second;
    FileList files;
    const std::string base = core::FILENAMEPATH(input);
    std::vector<std::string> candidates{input, companionFile(base + ".prj")};
    if (core::FILEEXT(input) == ".flt") candidates.push_back(companionFile(base + ".hdr"));
    for (const std::string& candidate : candidates) {
        platform::FileIdentity id;
        if (platform::fileIdentity(candidate, id)) files.emplace_back(candidate, id);
    }
    return inputFiles_.emplace(input, std::move(files)).first->second;
}

void GridFrame::guardOutput(const std::string& path) {
    platform::FileIdentity out;
    if (!platform::fileIdentity(path, out)) return;
    std::vector<std::string> inputs = inputs_;
    inputs.insert(inputs.end(), gridsRead_.begin(), gridsRead_.end());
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

void GridFrame::guardGridOutput(const std::string& name, int format) {
    if (format == 2) {
        guardOutput(name + ".hdr");
        guardOutput(name + ".flt");
    } else {
        guardOutput(name + ".asc");
    }
    if (!gis::shpProjection().empty() && !projectionReadFrom(name)) guardOutput(name + ".prj");
}

void GridFrame::writeSourceLegend(const std::string& name) {
    guardOutput(name);
    sayAfterEmptyLine("Writing legend for source file to: " + name);
    int unit = openTextOutput(name);
    platform::FileUnit& file = core::unitFile(unit);
    file.writeLine("\"Value in Grid\",\"Source Grid File\"");
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        file.writeLine(core::AINTEGER(static_cast<int>(k + 1)) + "," +
                       core::csvFieldText(core::TRIMF(inputs_[k])));
    }
    core::CLOSER(unit);
}

void GridFrame::write(std::string_view writingLine, const std::string& name, const grids::Grid& grid,
                      const OutputGrid& out) {
    guardGridOutput(name, out.format);
    sayAfterEmptyLine(writingLine);
    writeGrid(name, grid, out);
}

void GridFrame::writeGrid(const std::string& name, const grids::Grid& grid, const OutputGrid& out) {
    guardGridOutput(name, out.format);
    // Rewriting the projection file it was read from could only lose lines of it.
    const std::string_view projection =
        projectionReadFrom(name) ? std::string_view() : std::string_view(gis::shpProjection());
    grids::WRITEGRID(out.format, name, out.ncols, out.nrows, out.xllcorner, out.yllcorner, out.cellsize,
                     out.NODATA_value, grid, projection, options_.decimals);
}

int GridFrame::openTextOutput(const std::string& path) {
    guardOutput(path);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", path);
    return unit;
}

}  // namespace gm::driver
