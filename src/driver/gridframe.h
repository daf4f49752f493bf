// The frame that every grid operation runs around its own cell rule: announce, first header,
// allocations with their kilobyte line, reading (each further grid checked against the first),
// row progress, output name and format, writing.
//
// An operation file holds only its cell rule, texts and suffixes: it reads its inputs through
// frameForEachInput (or frameReadInput for an input at a time), allocates through
// frameAllocate, and writes through frameWrite with an OutputGrid that says the size, origin,
// cell size, NODATA value and format of what it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "grids/grid.h"

namespace gm::driver {

// The grid state of the running operation.
struct GridFrameState {
    grids::GridHeader first;    // the first grid's header
    double cellsize8 = 0.0;     // double-precision copies of the first grid's cell sizes
    double cellsizeY8 = 0.0;
    grids::GridHeader further;  // the header of the latest further grid
    double furtherCellsize8 = 0.0;
    std::string projectionFile;  // the .prj the run's projection text was read from, or empty
    std::vector<std::string> gridsRead;  // every grid whose header the frame read, in order
    // The existing files of each input grid (grid and companions) with their identities, found
    // by the output guard once per input name.
    std::map<std::string, std::vector<std::pair<std::string, core::FileIdentity>>> inputFiles;
};
GridFrameState& gridFrame();
void resetGridFrame();

// What a written grid is: size, origin, cell size (double), NODATA value and file format
// (1 ASCII, 2 binary float).
struct OutputGrid {
    int format = 1;
    int ncols = 0;
    int nrows = 0;
    double xllcorner = 0.0;
    double yllcorner = 0.0;
    double cellsize = 0.0;
    float NODATA_value = -9999.0f;
};

// Step 1: the block's first line, after an empty line.
void frameAnnounce(std::string_view line);

// Step 2: reads the first input's header (and the run's projection text).
void frameReadFirstHeader();
// The same for a named grid, for operations that take each input on its own as the first grid.
void frameReadFirstHeader(const std::string& name);

// Step 3: "Allocating <n>Kb memory for <purpose>" and an nrows x ncols grid, every cell set to
// fill; a failed allocation ends the run. Without sizes, the first header's size.
void frameAllocate(grids::Grid& grid, std::string_view purpose, float fill = 0.0f);
void frameAllocate(grids::Grid& grid, int nrows, int ncols, std::string_view purpose,
                   float fill = 0.0f);
// The kilobyte line of step 3 alone, for storage that an operation holds in another form
// (a row at a time) while its console keeps the line.
void frameAllocationLine(int nrows, int ncols, std::string_view purpose);
// The kilobyte line alone, for `bytes` of memory (several arrays, or arrays that are not grids).
void frameSayAllocation(std::int64_t bytes, std::string_view purpose);
// The kilobyte line and a flag grid of one byte per cell, every flag 0; a failed allocation ends
// the run.
void frameAllocateFlags(std::vector<std::uint8_t>& flags, int nrows, int ncols,
                        std::string_view purpose);

// Step 4: reads the first grid's values (its header must have been read).
void frameReadFirstValues(grids::Grid& grid);
// The same for the grid whose header frameReadFirstHeader(name) read.
void frameReadFirstValues(grids::Grid& grid, const std::string& name);

// Step 5.1 and 5.2: reads a further grid's header and checks it against the first grid.
void frameReadFurtherHeader(const std::string& name);
// A grid named outside InputFileList (or one to read without the check): reads its header into
// the further header (and the run's projection text) with the double-precision cell size copy;
// no check against the first grid.
const grids::GridHeader& frameReadGridHeader(const std::string& name);
// Step 5.2 on its own: the further header checked against the first grid.
void frameCheckFurtherMatches();
// Step 5.3: reads the further grid's values.
void frameReadFurtherValues(const std::string& name, grids::Grid& grid);

// One input grid as the operation sees it after reading: its place k in InputFileList
// (1-based), its name, its own header (the first header for k = 1, the further header after)
// and its own NODATA value, which alone decides whether one of its cells holds a value.
struct FrameInput {
    std::size_t k;
    const std::string& name;
    const grids::GridHeader& header;
    float nodata;
};

// Steps 4 and 5 for input k (1-based) of InputFileList: the first input's values (its header
// read by frameReadFirstHeader), or a further input's header, check and values.
FrameInput frameReadInput(std::size_t k, grids::Grid& grid);

// Steps 4 and 5 over every input in turn, all read into the same buffer: `before(k, name)` is
// called before input k is read (for the operation's own "Processing: ..." line), `after` once
// its values are in the buffer.
void frameForEachInput(grids::Grid& buffer,
                       const std::function<void(std::size_t k, const std::string& name)>& before,
                       const std::function<void(const FrameInput&)>& after);

// Step 6: before row i, every 100th row number on the open progress line.
void frameRowProgress(int row);
// Step 6 for cell rules that depend on nothing but the cell: visits rows 1 to nrows (row 1
// first) in runs of whole rows, printing every 100th row number before its row, and calls
// work(begin, end) with each run as a range [begin, end) of storage positions (grid.h).
void frameRowLoop(int nrows, int ncols, const std::function<void(int64_t begin, int64_t end)>& work);

// Step 7: the base output name: the -out name (with its confirmation line), or the first
// input's path without extension followed by the suffix.
std::string frameOutputName(std::string_view suffix, bool specifiedWording = false);

// Step 8: prints the format line and returns the chosen output format: -asc gives 1, -flt 2,
// otherwise `inputFormat` (the first grid's format when not given).
int frameChooseFormat(int inputFormat);
int frameChooseFormat();
// The format that frameChooseFormat will choose, without its line (for checks made early).
int frameOutputFormat(int inputFormat);

// The output description of the first grid's frame (its size, origin, double-precision cell
// size and NODATA value) with the given format.
OutputGrid frameFirstOutput(int format);

// Ends the run when writing path would replace one of the run's input files (a grid of
// InputFileList or any other grid the frame read, or the header or projection file read with it).
void frameGuardOutput(const std::string& path);
// frameGuardOutput for every file that writing a grid named `name` (no extension) in `format`
// creates: .asc, or .hdr and .flt, and .prj when the run has a projection.
void frameGuardGridOutput(const std::string& name, int format);

// The legend of a source grid: "Writing legend for source file to: <name>" after an empty
// line, then the text file: the two column titles, and one line "k,<k-th input>" per input.
void frameWriteSourceLegend(const std::string& name);

// Step 9: the writing line after an empty line, then the grid as `out` describes it, with the
// run's projection (the last header read) and decimals.
void frameWrite(std::string_view writingLine, const std::string& name, const grids::Grid& grid,
                const OutputGrid& out);
// Step 9 without a writing line of its own. A projection file of the output that is the very
// file the run's projection was read from (an output beside its input under the same name) is
// left as it is: it already holds the projection, in full.
void frameWriteGrid(const std::string& name, const grids::Grid& grid, const OutputGrid& out);

// Opens a text output of the operation (mode "O ": an existing file is replaced) after
// frameGuardOutput, and returns its unit; the caller writes its lines and closes it (CLOSER).
int frameOpenTextOutput(const std::string& path);

}  // namespace gm::driver
