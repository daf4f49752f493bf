// Linear transform: y = m x + c for every valid cell of a grid.
#include <string>

#include "core/fixedfmt.h"
#include "platform/console.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/transforms.h"

namespace gm::driver {

void runTrans() {
    const OperationOptions& o = runOptions();
    const float m = o.transMultiplier;
    const float c = o.transAdd;

    sayAfterEmptyLine("Transforming data (y = mx + c).");
    say("Multiplier (m) = " + core::formatFixed(m, 10, 4));
    say("Add Value  (c) = " + core::formatFixed(c, 10, 4));
    frameReadFirstHeader();
    const grids::GridHeader first = gridFrame().first;

    grids::Grid input, result;
    frameAllocate(input, "storing input grid...");
    frameAllocate(result, "storing output grid...");
    sayAfterEmptyLine("Reading: " + o.InputFileList.at(0));
    frameReadFirstValues(input);

    sayAfterEmptyLine("Processing transformation....");
    sayAfterEmptyLine("Processing Row:");
    frameRowLoop(first.nrows, first.ncols, [&](int64_t begin, int64_t end) {
        const std::size_t n = std::size_t(end - begin);
        grids::linearTransform({input.data() + begin, n}, first.NODATA_value, m, c,
                               {result.data() + begin, n});
    });
    core::console().newline();
    say("Done");

    const std::string name = frameOutputName("_trans");
    const OutputGrid out = frameFirstOutput(frameChooseFormat(first.format));
    frameWrite("Writing transformed values to: " + name, name, result, out);
}

}  // namespace gm::driver
