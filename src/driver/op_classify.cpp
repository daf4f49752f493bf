// Classification: every valid cell of one grid replaced by the number of its class, written as
// a grid of class numbers or, with "-grc", as an ASCII class grid with its legend.
#include <span>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/class_table.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "grids/gridfiles.h"
#include "grids/valueclasses.h"

namespace gm::driver {

namespace {

// The ASCII class grid: header, legend and rows of class numbers. The file stays open and is
// closed at the end of the run.
void writeClassGrid(GridFrame& frame, const std::string& name, std::vector<grids::ValueClass>& classes,
                    const grids::Grid& output, float nodata, bool withColours) {
    say("Writting .asc in classified format.");
    std::string file(core::withoutTrailingBlanks(name));
    if (!core::ASAME(core::FILEEXT(file), ".asc")) file += ".asc";
    frame.guardOutput(file);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", file);
    const grids::GridHeader& h = frame.first();
    grids::WRITEASCIIGRIDHEADER(unit, file, h.nrows, h.ncols, h.xllcorner, h.yllcorner, h.cellsize);
    if (!withColours) grids::setRedRamp(classes);
    grids::WRITECLASSGRIDLEGEND(unit, classes);
    // The whole class numbers are formed a row at a time as the rows are written.
    frameAllocationLine(h.nrows, h.ncols, "conversion to integer grid...");
    grids::WRITECLASSGRIDROWS(unit, output, nodata);
}

}  // namespace

void runClassify(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Classifying  grid.");
    frameSingleInput(inputs, "-classify");
    if (o.RGB && !o.grc) {
        sayAfterEmptyLine("WARNING - Must specify \"-grc\" to get classified .asc grid.");
        // The format counts as chosen: .asc when "-asc" was given, .flt otherwise.
        frame.setFormatChosen();
    }

    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& h = frame.readFirstHeader();
    const float nodata = h.NODATA_value;
    grids::Grid input, output;
    frame.allocate(input, "storing input grid...");
    frame.allocate(output, "storing output grid...", nodata);
    sayAfterEmptyLine("Reading data...");
    frame.readInput(1, input);
    say("   Done.");

    std::vector<grids::ValueClass> classes = loadClassTable(o.classesFile, kClassWords, o.RGB);
    const grids::ClassFinder finder(classes);

    sayAfterEmptyLine("Processing Row:");
    const std::size_t ncols = std::size_t(h.ncols);
    for (int i = 1; i <= h.nrows; ++i) {
        frameRowProgress(i);
        grids::classifyCells(std::span<const float>(input.row(i), ncols), nodata, finder,
                             grids::CellRun(output, output.index(i, 1), h.ncols));
    }
    say("\n   Done.");

    const std::string name = frame.outputName("_classified");
    const int format = frame.chooseFormat();
    if (o.grc) {
        if (format != 1) {
            sayAfterEmptyLine("ERROR - \"-grc\" option only valid, if outputting to a .asc grid.");
            core::EXITS();
        }
        writeClassGrid(frame, name, classes, output, nodata, o.RGB);
        return;
    }
    frame.write("Writing clssified grid to: " + name, name, output, frame.firstOutput(format));
}

}  // namespace gm::driver
