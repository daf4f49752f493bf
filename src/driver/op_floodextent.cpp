// Flood extent: 1 for every wet cell of a grid, NODATA elsewhere.
#include <string>

#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "gridops/transforms.h"

namespace gm::driver {

void runFloodExtent() {
    sayAfterEmptyLine("Loading grid data...");
    frameReadFirstHeader();
    const grids::GridHeader first = gridFrame().first;

    grids::Grid input, result;
    frameAllocate(input, "storing input grid...");
    frameAllocate(result, "storing output grid...");
    frameReadFirstValues(input);

    sayAfterEmptyLine("Creating flood extent.");
    sayAfterEmptyLine("Processing Row:");
    frameRowLoop(first.nrows, first.ncols, [&](int64_t begin, int64_t end) {
        const std::size_t n = std::size_t(end - begin);
        grids::floodExtent({input.data() + begin, n}, first.NODATA_value, {result.data() + begin, n});
    });
    // No closing line: what follows continues the line of row numbers.

    const std::string name = frameOutputName("_extent");
    const OutputGrid out = frameFirstOutput(frameChooseFormat(first.format));
    input.release();
    frameWrite("Writing transformed values to: " + name, name, result, out);
}

}  // namespace gm::driver
