// The frame that every grid operation runs around its own cell rule: announce, first header,
// allocations with their kilobyte line, reading (each further grid checked against the first),
// row progress, output name and format, writing.
//
// An operation creates one GridFrame over its options and input files and keeps it for its run:
// reading the first input's header gives that header, and the first header's size, NODATA value
// and format are what allocation, the output description and the format choice start from;
// reading an input gives its header and NODATA value with its values; output names, the guard
// against replacing an input and writing are the frame's methods, so every grid read is known
// to the guard and the run's projection follows the last header read that has one. The
// stateless pieces (allocation lines of a given size, row progress) are free functions.
//
// The steps keep their order: allocation, the input loop, the further-grid check and the first
// grid's output description need a first header; a grid's values are read once, after its own
// header. A step taken out of order is a "Should not be here [GridFrame::<step>]" stop, never
// an empty grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "grids/grid.h"
#include "platform/files.h"

namespace gm::driver {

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

// One input grid as the operation sees it after reading: its place k in the input files
// (1-based), its name, its own header (the first header for k = 1, the further header after)
// and its own NODATA value, which alone decides whether one of its cells holds a value.
struct FrameInput {
    std::size_t k;
    const std::string& name;
    const grids::GridHeader& header;
    float nodata;
};

// The block's first line, after an empty line.
void frameAnnounce(std::string_view line);

// An operation that takes one file: more input files (those of a wildcard included) end the run
// with "ERROR - Only a single <kind> file accepted for "<flag>" option.".
void frameSingleInput(const InputFiles& inputs, std::string_view flag, std::string_view kind = "grid");

// "Allocating <n>Kb memory for <purpose>" and an nrows x ncols grid, every cell set to fill; a
// failed allocation ends the run.
void frameAllocate(grids::Grid& grid, int nrows, int ncols, std::string_view purpose, float fill = 0.0f);
// The kilobyte line alone, for storage that an operation holds in another form (a row at a
// time) while its console keeps the line.
void frameAllocationLine(int nrows, int ncols, std::string_view purpose);
// The kilobyte line alone, for `bytes` of memory (several arrays, or arrays that are not grids).
void frameSayAllocation(std::int64_t bytes, std::string_view purpose);
// The kilobyte line and a flag grid of one byte per cell, every flag 0, its bytes claimed on
// claim (held as long as the flags); a failed allocation ends the run.
void frameAllocateFlags(std::vector<std::uint8_t>& flags, grids::MemoryClaim& claim, int nrows, int ncols,
                        std::string_view purpose);

// Before row i, every 100th row number on the open progress line.
void frameRowProgress(int row);
// Row progress for cell rules that depend on nothing but the cell: visits rows 1 to nrows (row 1
// first) in runs of whole rows, printing every 100th row number before its row, and calls
// work(begin, end) with each run as a range [begin, end) of storage positions (grid.h).
void frameRowLoop(int nrows, int ncols, const std::function<void(int64_t begin, int64_t end)>& work);

class GridFrame {
public:
    // The frame takes the output name, the format choice and the decimals from `options`, which
    // it only reads; what an operation settles for its output itself it hands to the frame
    // (setOutputName, setFormatChosen).
    GridFrame(const OperationOptions& options, const InputFiles& inputs);
    GridFrame(const GridFrame&) = delete;
    GridFrame& operator=(const GridFrame&) = delete;

    const InputFiles& inputs() const { return inputs_; }

    // Reads the first input's header (and the run's projection text) and returns it.
    const grids::GridHeader& readFirstHeader();
    // The same for a named grid, for operations that take each input on its own as the first grid
    // (each input's outputs carry the projection of its own grids alone).
    const grids::GridHeader& readFirstHeader(const std::string& name);
    // Reads a grid's header without keeping its file open for its values (the header alone).
    const grids::GridHeader& readHeaderOnly(const std::string& name);
    // The first header and its cell size in double as the header's text gives it (cellsize8 of
    // GridHeader), for x and for y (after readFirstHeader).
    const grids::GridHeader& first() const { return first_; }
    double cellsize8() const { return cellsize8_; }
    double cellsizeY8() const { return cellsizeY8_; }

    // An nrows x ncols grid of the first header's size (see frameAllocate).
    void allocate(grids::Grid& grid, std::string_view purpose, float fill = 0.0f) const;

    // Reads the first grid's values (its header must have been read).
    void readFirstValues(grids::Grid& grid);
    // The same for the grid whose header readFirstHeader(name) read.
    void readFirstValues(grids::Grid& grid, const std::string& name);

    // Reads a further grid's header and checks it against the first grid.
    const grids::GridHeader& readFurtherHeader(const std::string& name);
    // A grid named outside the input files (or one to read without the check): reads its header
    // into the further header (and the run's projection text) with the double-precision cell
    // size copy; no check against the first grid.
    const grids::GridHeader& readGridHeader(const std::string& name);
    // The further header checked against the first grid.
    void checkFurtherMatches() const;
    // Reads the further grid's values.
    void readFurtherValues(const std::string& name, grids::Grid& grid);
    const grids::GridHeader& further() const { return further_; }
    double furtherCellsize8() const { return furtherCellsize8_; }

    // Input k (1-based): the first input's values (its header read by readFirstHeader), or a
    // further input's header, check and values.
    FrameInput readInput(std::size_t k, grids::Grid& grid);
    // Every input in turn, all read into the same buffer: `before(k, name)` is called before
    // input k is read (for the operation's own "Processing: ..." line), `after` once its values
    // are in the buffer.
    void forEachInput(grids::Grid& buffer,
                      const std::function<void(std::size_t k, const std::string& name)>& before,
                      const std::function<void(const FrameInput&)>& after);

    // The output name an operation settled itself (a third name typed on the command line): it
    // stands for the -out name from then on.
    void setOutputName(std::string name);
    // Whether an output name was given (-out or setOutputName), and that name.
    bool outputNameGiven() const { return outNameSet_ || options_.outGiven; }
    const std::string& givenOutputName() const { return outNameSet_ ? outName_ : options_.outName; }
    // The base output name: the given name (with its confirmation line), or the first input's
    // path without extension followed by the suffix.
    std::string outputName(std::string_view suffix, bool specifiedWording = false) const;
    // The output format counts as chosen from now on, though neither -asc nor -flt may have been
    // given: .asc with -asc, .flt otherwise.
    void setFormatChosen() { formatChosen_ = true; }
    // Prints the format line and returns the chosen output format: -asc gives 1, -flt 2,
    // otherwise `inputFormat` (the first grid's format when not given).
    int chooseFormat(int inputFormat) const;
    int chooseFormat() const;
    // The format that chooseFormat will choose, without its line (for checks made early).
    int outputFormat(int inputFormat) const;
    // The output description of the first grid (its size, origin, double-precision cell size
    // and NODATA value) with the given format.
    OutputGrid firstOutput(int format) const;

    // Ends the run when writing path would replace one of the run's input files (an input grid
    // or any other grid the frame read, or the header or projection file read with it).
    void guardOutput(const std::string& path);
    // guardOutput for every file that writing a grid named `name` (no extension) in `format`
    // creates: .asc, or .hdr and .flt, and .prj when the run has a projection.
    void guardGridOutput(const std::string& name, int format);

    // The legend of a source grid: "Writing legend for source file to: <name>" after an empty
    // line, then the text file: the two column titles, and one line "k,<k-th input>" per input
    // (the name as a CSV field: quoted when it holds a comma or a double quote).
    void writeSourceLegend(const std::string& name);
    // The writing line after an empty line, then the grid as `out` describes it, with the run's
    // projection (that of the last header read that has one) and decimals.
    void write(std::string_view writingLine, const std::string& name, const grids::Grid& grid,
               const OutputGrid& out);
    // Writing without a writing line of its own. A projection file of the output that is the
    // very file the run's projection was read from (an output beside its input under the same
    // name) is left as it is: it already holds the projection, in full.
    void writeGrid(const std::string& name, const grids::Grid& grid, const OutputGrid& out);
    // Opens a text output of the operation (mode "O ": an existing file is replaced) after
    // guardOutput, and returns its unit; the caller writes its lines and closes it (CLOSER).
    int openTextOutput(const std::string& path);

private:
    using FileList = std::vector<std::pair<std::string, platform::FileIdentity>>;
    void readHeader(const std::string& name, grids::GridHeader& header);
    bool projectionReadFrom(const std::string& name) const;
    bool formatChosen() const { return formatChosen_ || options_.formatChosen; }
    // Ends the run with the frame's stop when no first header has been read yet.
    void requireFirstHeader(std::string_view step) const;
    const FileList& inputFiles(const std::string& input);

    const OperationOptions& options_;
    const InputFiles& inputs_;
    bool outNameSet_ = false;  // setOutputName was called: outName_ replaces the -out name
    std::string outName_;
    bool formatChosen_ = false;  // setFormatChosen was called
    grids::GridHeader first_;    // the first grid's header
    double cellsize8_ = 0.0;     // the first grid's cell size as its header's text gives it
    double cellsizeY8_ = 0.0;
    grids::GridHeader further_;  // the header of the latest further grid
    double furtherCellsize8_ = 0.0;
    // Where the steps stand: which first and further headers were read, and whether their
    // values are still to be read (once each).
    bool firstRead_ = false;
    std::string firstName_;
    bool firstValuesDue_ = false;
    bool furtherRead_ = false;
    std::string furtherName_;
    bool furtherValuesDue_ = false;
    std::string gridProjection_;          // the projection of the last grid read that has one
    std::string projectionFile_;          // its .prj, or empty while no grid had one
    std::vector<std::string> gridsRead_;  // every grid whose header the frame read, in order
    // The existing files of each input grid (grid and companions) with their identities, found
    // by the output guard once per input name.
    std::map<std::string, FileList> inputFiles_;
};

}  // namespace gm::driver
