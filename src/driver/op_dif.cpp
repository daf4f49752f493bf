// Difference of two grids: grid 1 minus grid 2 cell by cell, with a wet/dry class grid of the
// cells that hold a value in only one of them ("-change": a missing value counts as zero;
// "-nowetdry": only cells with two values; neither writes the wet/dry grid).
#include <string>

#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"

namespace gm::driver {

void runDif(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    say("Processing \"-dif\" option.");
    if (inputs.size() < 2) {
        sayAfterEmptyLine("ERROR - Must specify at least two grid files for -dif options.");
        endAfterPause();
    }
    if (inputs.size() > 3) {
        sayAfterEmptyLine("ERROR - A maximum of three grids are used for -dif options.");
        endAfterPause();
    }
    // A third name typed on the command line names the output and is no input; a third input
    // can only come from a wildcard, and a grid matched that way is never overwritten.
    if (inputs.size() == 3) {
        sayAfterEmptyLine(
            "ERROR - The input names matched three grids; -dif uses two.  Name the "
            "output with a third name or with -out, not through a wildcard.");
        endAfterPause();
    }

    const grids::GridHeader& h = frame.readFirstHeader();
    const float firstNodata = h.NODATA_value;
    // The difference replaces grid 1 and the wet/dry classes grid 2, cell by cell, so the four
    // grids of the run take the memory of two.
    grids::Grid grid1, grid2;
    frame.allocate(grid1, "storing grid 1...");
    frame.allocate(grid2, "storing grid 2...");
    frameAllocationLine(h.nrows, h.ncols, "storing difference grid...");
    frameAllocationLine(h.nrows, h.ncols, "storing wet/dry grid...");

    sayAfterEmptyLine("Reading: " + inputs[0]);
    const float nodata1 = frame.readInput(1, grid1).nodata;
    frame.readFurtherHeader(inputs[1]);
    sayAfterEmptyLine("Reading: " + inputs[1]);
    frame.readFurtherValues(inputs[1], grid2);
    const float nodata2 = frame.further().NODATA_value;

    const gridops::DifferenceRule rule = o.nowetdry ? gridops::DifferenceRule::noWetDry
                                         : o.change ? gridops::DifferenceRule::change
                                                    : gridops::DifferenceRule::wetDry;
    sayAfterEmptyLine("Processing difference calculations...");
    sayAfterEmptyLine("Processing row:");
    frameRowLoop(grid1.nrows(), grid1.ncols(), [&](int64_t begin, int64_t end) {
        gridops::differenceCells(grids::CellRun(grid1, begin, end - begin), nodata1,
                                 grids::CellRun(grid2, begin, end - begin), nodata2, rule, firstNodata);
    });
    say("Done processing differences.");
    const grids::Grid& diff = grid1;
    const grids::Grid& wetDry = grid2;

    std::string name = o.outGiven
                           ? frame.outputName("")
                           : std::string(core::withoutTrailingBlanks(core::FILENAMEPATH(inputs[0]))) + " - " +
                                 std::string(core::withoutTrailingBlanks(core::FILENAME(inputs[1])));
    name = std::string(core::withoutTrailingBlanks(name));
    const OutputGrid out = frame.firstOutput(frame.chooseFormat());
    frame.write("Writing difference values to: " + name, name, diff, out);
    if (!o.nowetdry && !o.change) {
        const std::string wetDryName = name + "_wd";
        frame.write("Writing wet/dry file to: " + wetDryName, wetDryName, wetDry, out);
    }
    say("");
}

}  // namespace gm::driver
