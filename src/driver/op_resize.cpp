// Resize: a grid coarsened by a whole factor, each output cell the average, minimum or maximum
// of the valid values of its tile of input cells.
#include <cmath>
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/resample.h"

namespace gm::driver {

void runResize(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const int f = o.resizeFactor;  // at least 1: the command-line checks refuse others

    sayAfterEmptyLine("Resizing grid.");
    if (inputs.size() > 1) {
        sayAfterEmptyLine("ERROR - More than one grid file specified with the resize option.");
        core::EXITS();
    }
    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader first = frame.readFirstHeader();
    const double cellsize = frame.cellsize8();

    grids::Grid input, result;
    frame.allocate(input, "storing input grid...");
    frame.readFirstValues(input);

    say("Current grid size = " + core::formatFixed(cellsize, 10, 4));
    say("Resize factor     = " + core::formatInteger(f, 10));
    say("New cell size (c) = " + core::formatFixed(static_cast<double>(f) * cellsize, 10, 4));

    OutputGrid out;
    out.nrows = gridops::blockCount(first.nrows, f);
    out.ncols = gridops::blockCount(first.ncols, f);
    out.cellsize = gridops::blockCellSize(cellsize, f);
    out.xllcorner = first.xllcorner;
    out.yllcorner = first.yllcorner;
    out.NODATA_value = first.NODATA_value;
    if (std::isinf(out.cellsize)) {
        sayAfterEmptyLine("ERROR - The cell size of the resized grid is too large for a grid file.");
        core::EXITS();
    }
    frameAllocate(result, out.nrows, out.ncols, "storing output grid...");

    const gridops::BlockMethod method = o.rm_max   ? gridops::BlockMethod::maximum
                                        : o.rm_avg ? gridops::BlockMethod::average
                                                   : gridops::BlockMethod::minimum;
    sayAfterEmptyLine("Processing Output Row:");
    gridops::resampleBlocks(input, f, method, first.NODATA_value, result, frameRowProgress);
    // No closing line: what follows continues the line of row numbers.

    const std::string name = frame.outputName("_resize" + core::AINTEGER(f));
    out.format = frame.chooseFormat(first.format);
    input.release();
    frame.write("Writing resized grid to: " + name, name, result, out);
}

}  // namespace gm::driver
