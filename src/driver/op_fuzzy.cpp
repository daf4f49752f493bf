// Fuzzy map: for each cell, the fraction of the input grids in which it holds a value.
#include <string>

#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"

namespace gm::driver {

void runFuzzy() {
    sayAfterEmptyLine("Loading header info...");
    frameReadFirstHeader();
    const grids::GridHeader& h = gridFrame().first;
    const float firstNodata = h.NODATA_value;
    const int nrows = h.nrows, ncols = h.ncols;
    grids::Grid input, result;
    frameAllocate(input, "storing input grid...");
    // The result holds the count of grids with a value until the last pass (starting at 0, so
    // that a count can never be taken for the NODATA value).
    frameAllocate(result, "storing output grid...");

    frameForEachInput(
        input, [](std::size_t, const std::string& name) { sayAfterEmptyLine("Processing: " + name); },
        [&](const FrameInput& in) {
            sayAfterEmptyLine("Processing row:");
            frameRowLoop(nrows, ncols, [&](int64_t begin, int64_t end) {
                const std::size_t n = std::size_t(end - begin);
                grids::fuzzyCountCells({input.data() + begin, n}, in.nodata, {result.data() + begin, n});
            });
            say("\n   Done.");
        });

    const int files = static_cast<int>(runOptions().InputFileList.size());
    sayAfterEmptyLine("Scaling by number of files...");
    sayAfterEmptyLine("Processing row:");
    frameRowLoop(nrows, ncols, [&](int64_t begin, int64_t end) {
        grids::fuzzyFractionCells({result.data() + begin, std::size_t(end - begin)}, files, firstNodata);
    });
    // No closing line: the next line continues the row numbers.

    const std::string name = frameOutputName("_fuzzy");
    const OutputGrid out = frameFirstOutput(frameChooseFormat());
    frameWrite("Writing fuzzy values to: " + name, name, result, out);
}

}  // namespace gm::driver
