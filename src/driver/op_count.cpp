// Wet-cell count: the cells of the first input grid that hold a value (above the cut-off value
// with "-cd"), on the console and in a count file.
#include <cstdint>
#include <string>

#include "core/fixedfmt.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"

namespace gm::driver {

// Reads the single input grid whole, then counts it in row ranges; the total is printed and saved.
void runCount(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameSingleInput(inputs, "-count");
    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& h = frame.readFirstHeader();
    grids::Grid grid;
    frame.allocate(grid, "storing input grid...");
    frame.readFirstValues(grid);

    sayAfterEmptyLine("Counting number of wet cells.");
    int64_t count = 0;
    sayAfterEmptyLine("Processing Row:");
    const float* values = grid.data();
    // Each call covers the flat cell indices from begin up to but not including end, so the run is
    // end - begin cells long.
    frameRowLoop(h.nrows, h.ncols, [&](int64_t begin, int64_t end) {
        const std::span<const float> run(values + begin, std::size_t(end - begin));
        // With -cd the cut-off value decides which cells count; without it only the NODATA value
        // does.
        count += o.cd ? gridops::countWetCellsAbove(run, h.NODATA_value, o.cutoff)
                      : gridops::countWetCells(run, h.NODATA_value);
    });
    // The same line goes to the console and the file.
    const std::string countText = "Number of wet cells: " + core::formatInteger(count, 14);
    say("\n" + countText);

    const std::string base(core::withoutTrailingBlanks(core::FILENAMEPATH(inputs.at(0))));
    // A -out name is used exactly as given; otherwise a base "flood" gives "flood_count.txt".
    const std::string name = o.outGiven ? o.outName : base + "_count.txt";
    int unit = frame.openTextOutput(name);
    platform::FileUnit& file = core::unitFile(unit);
    file.writeLine("Input grid file: " + base);
    file.writeLine(countText);
    core::CLOSER(unit);
    grid.release();
}

}  // namespace gm::driver
