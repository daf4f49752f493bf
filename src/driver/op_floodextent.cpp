// Flood extent: 1 for every wet cell of a grid, NODATA elsewhere.
#include <string>

#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "gridops/transforms.h"

namespace gm::driver {

// Reads a single grid, fills a separate result grid from it chunk by chunk, then writes the result
// under the output name with "_extent" appended.
void runFloodExtent(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameSingleInput(inputs, "-fe");
    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader first = frame.readFirstHeader();

    grids::Grid input, result;
    frame.allocate(input, "storing input grid...");
    frame.allocate(result, "storing output grid...");
    frame.readFirstValues(input);

    sayAfterEmptyLine("Creating flood extent.");
    sayAfterEmptyLine("Processing Row:");
    frameRowLoop(first.nrows, first.ncols, [&](int64_t begin, int64_t end) {
        const std::size_t n = std::size_t(end - begin);
        // Each chunk [begin, end) of cells is passed as a span of the input and the matching run
        // of the result, and the first header's NODATA value decides which input cells count.
        gridops::floodExtent({input.data() + begin, n}, first.NODATA_value,
                             grids::CellRun(result, begin, end - begin));
    });
    // No closing line: what follows continues the line of row numbers.

    const std::string name = frame.outputName("_extent");
    // The output format follows the first grid's own format.
    const OutputGrid out = frame.firstOutput(frame.chooseFormat(first.format));
    // Releasing the input first means only the result stays allocated while it is written.
    input.release();
    frame.write("Writing transformed values to: " + name, name, result, out);
}

}  // namespace gm::driver
