// Linear transform: y = m x + c for every valid cell of a grid.
#include <algorithm>
#include <string>

#include "core/fixedfmt.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/keywords.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/transforms.h"
#include "platform/console.h"

namespace gm::driver {

// Reads the single input grid whole, fills a second grid of the same size through
// gridops::linearTransform, then writes that grid under the input's name with the "_trans" suffix.
void runTrans(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    // One grid, named by the first of the two flags given.
    const auto flag = std::find_if(o.flagsGiven.begin(), o.flagsGiven.end(), [](const Keyword* k) {
        return k->word == "trans_m" || k->word == "trans_c";
    });
    // When neither -trans_m nor -trans_c appears in flagsGiven, the message names "-trans_m".
    frameSingleInput(inputs,
                     flag == o.flagsGiven.end() ? "-trans_m" : std::string("-").append((*flag)->word));
    const float m = o.transMultiplier;
    const float c = o.transAdd;

    sayAfterEmptyLine("Transforming data (y = mx + c).");
    say("Multiplier (m) = " + core::formatFixedOrFull(m, 10, 4));
    say("Add Value  (c) = " + core::formatFixedOrFull(c, 10, 4));
    const grids::GridHeader first = frame.readFirstHeader();

    grids::Grid input, result;
    frame.allocate(input, "storing input grid...");
    frame.allocate(result, "storing output grid...");
    sayAfterEmptyLine("Reading: " + inputs.at(0));
    frame.readFirstValues(input);

    sayAfterEmptyLine("Processing transformation....");
    sayAfterEmptyLine("Processing Row:");
    // frameRowLoop hands over half-open ranges of flat cell indices, such as begin 200 and end
    // 300, giving n = 100. The same offset is used in input and result, so each output cell lines
    // up with its input cell.
    frameRowLoop(first.nrows, first.ncols, [&](int64_t begin, int64_t end) {
        const std::size_t n = std::size_t(end - begin);
        gridops::linearTransform({input.data() + begin, n}, first.NODATA_value, m, c,
                                 grids::CellRun(result, begin, end - begin));
    });
    // Ends the open line of row numbers before the closing messages.
    platform::console().newline();
    say("Done");

    const std::string name = frame.outputName("_trans");
    // The output takes its extent and NODATA_value from the input's header.
    const OutputGrid out = frame.firstOutput(frame.chooseFormat(first.format));
    frame.write("Writing transformed values to: " + name, name, result, out);
}

}  // namespace gm::driver
