// Fuzzy map: for each cell, the fraction of the input grids in which it holds a value.
#include <string>

#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"

namespace gm::driver {

void runFuzzy(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    sayAfterEmptyLine("Loading header info...");
    const grids::GridHeader& h = frame.readFirstHeader();
    const float firstNodata = h.NODATA_value;
    const int nrows = h.nrows, ncols = h.ncols;
    grids::Grid input, result;
    frame.allocate(input, "storing input grid...");
    // The result holds the count of grids with a value until the last pass (starting at 0, so
    // that a count can never be taken for the NODATA value).
    frame.allocate(result, "storing output grid...");

    frame.forEachInput(
        input, [](std::size_t, const std::string& name) { sayAfterEmptyLine("Processing: " + name); },
        [&](const FrameInput& in) {
            sayAfterEmptyLine("Processing row:");
            frameRowLoop(nrows, ncols, [&](int64_t begin, int64_t end) {
                const std::size_t n = std::size_t(end - begin);
                gridops::fuzzyCountCells({input.data() + begin, n}, in.nodata, {result.data() + begin, n});
            });
            say("\n   Done.");
        });

    const int files = static_cast<int>(inputs.size());
    sayAfterEmptyLine("Scaling by number of files...");
    sayAfterEmptyLine("Processing row:");
    frameRowLoop(nrows, ncols, [&](int64_t begin, int64_t end) {
        gridops::fuzzyFractionCells(grids::CellRun(result, begin, end - begin), files, firstNodata);
    });
    // No closing line: the next line continues the row numbers.

    const std::string name = frame.outputName("_fuzzy");
    const OutputGrid out = frame.firstOutput(frame.chooseFormat());
    frame.write("Writing fuzzy values to: " + name, name, result, out);
}

}  // namespace gm::driver
