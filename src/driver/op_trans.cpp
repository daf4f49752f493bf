// Linear transform: y = m x + c for every valid cell of a grid.
#include <string>

#include "core/fixedfmt.h"
#include "core/platform/console.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "grids/transforms.h"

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
    frameRows(first.nrows, [&](int i) {
        grids::linearTransform(grids::rowSpan(input, i), first.NODATA_value, m, c,
                               grids::rowSpan(result, i));
    });
    core::console().newline();
    say("Done");

    const std::string name = frameOutputName("_trans");
    const OutputGrid out = frameFirstOutput(frameChooseFormat(first.format));
    frameWrite("Writing transformed values to: " + name, name, result, out);
}

}  // namespace gm::driver
