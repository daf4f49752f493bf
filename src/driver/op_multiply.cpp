// Product of two grids, cell by cell; a third name typed on the command line names the output.
#include <string>

#include "core/exits.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"

namespace gm::driver {

namespace {

// The number of files decides: two inputs, or two inputs and the typed output name (set aside
// by the checks, never expanded). A third input that a wildcard matched is refused, so that no
// grid is overwritten that was only matched.
void checkFileCount(GridFrame& frame, const OperationOptions& o, std::size_t inputs) {
    const bool typedOutput = !o.typedOutputName.empty();
    const std::size_t files = inputs + (typedOutput ? 1 : 0);
    if (files <= 1) {
        sayAfterEmptyLine("ERROR - Multiply function requires two input grids.");
        core::EXITS();
    }
    if (files > 3) {
        sayAfterEmptyLine("ERROR - More than three files specified with the mulitply option.");
        core::EXITS();
    }
    if (files == 2) {
        sayAfterEmptyLine("Two input grids specified.");
        return;
    }
    if (!typedOutput) {
        sayAfterEmptyLine(
            "ERROR - The input names matched three grids; -multiply uses two.  Name "
            "the output with a third name or with -out, not through a wildcard.");
        core::EXITS();
    }
    if (o.outGiven) {
        sayAfterEmptyLine("ERROR - Unable to use third grid for output as \"-out\" has been specified.");
        core::EXITS();
    }
    const std::string third(core::withoutTrailingBlanks(core::TRIMF(o.typedOutputName)));
    say("   Using third filename as output: " + core::inQuotes(third) + ".");
    frame.setOutputName(core::FILENAMEPATH(third));
}

}  // namespace

void runMultiply(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    say("Processing multiply option.");
    checkFileCount(frame, o, inputs.size());

    const grids::GridHeader& h = frame.readFirstHeader();
    const float firstNodata = h.NODATA_value;
    // The product replaces grid 1 cell by cell: the three grids take the memory of two.
    grids::Grid grid1, grid2;
    frame.allocate(grid1, "storing grid 1...");
    frameAllocationLine(h.nrows, h.ncols, "storing output grid...");
    sayAfterEmptyLine("Reading: " + inputs[0]);
    frame.readFirstValues(grid1);
    frame.allocate(grid2, "storing grid 2...");
    frame.readFurtherHeader(inputs[1]);
    sayAfterEmptyLine("Reading: " + inputs[1]);
    frame.readFurtherValues(inputs[1], grid2);
    const float nodata2 = frame.further().NODATA_value;

    sayAfterEmptyLine("Processing Row:");
    frameRowLoop(grid1.nrows(), grid1.ncols(), [&](int64_t begin, int64_t end) {
        const std::size_t n = std::size_t(end - begin);
        gridops::productCells(grids::CellRun(grid1, begin, end - begin), firstNodata,
                              {grid2.data() + begin, n}, nodata2, firstNodata);
    });
    say("\n   Done.");
    const grids::Grid& product = grid1;

    const std::string suffix = "_mlt_" + std::string(core::withoutTrailingBlanks(core::FILENAME(inputs[1])));
    const std::string name(core::withoutTrailingBlanks(frame.outputName(suffix, true)));
    const OutputGrid out = frame.firstOutput(frame.chooseFormat());
    frame.write("Writing output to: " + name, name, product, out);
}

}  // namespace gm::driver
