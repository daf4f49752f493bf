// Cut-off filter: the cells of a grid at or above a cut-off value keep their values (with a
// second grid, take that grid's values); every other cell becomes NODATA.
#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/transforms.h"
#include "grids/nodatamark.h"
#include "platform/console.h"

namespace gm::driver {

namespace {

// The output name without its confirmation line: the -out (or third) name, else the input's
// name with "_cd<cut-off>", or with two grids the second grid's name with "_filtered<cut-off>".
std::string outputName(const GridFrame& frame, const OperationOptions& o, const InputFiles& inputs,
                       bool twoGrids) {
    if (frame.outputNameGiven()) return frame.givenOutputName();
    const std::string cutoff(core::withoutTrailingBlanks(core::arealInFull(o.cutoff)));
    if (twoGrids) return core::FILENAMEPATH(inputs.at(1)) + "_filtered" + cutoff;
    return core::FILENAMEPATH(inputs.at(0)) + "_cd" + cutoff;
}

}  // namespace

void runCutoff(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);

    say("Processing cutoff option.");
    // A third name typed on the command line was set aside before the names were expanded: it
    // names the output and need not exist. A third input can only come from a wildcard, and a
    // grid matched that way is never overwritten.
    const bool typedOutput = !o.typedOutputName.empty();
    std::size_t n = inputs.size() + (typedOutput ? 1 : 0);
    if (n > 1) {
        sayAfterEmptyLine("More than one input file specified, using " + core::inQuotes(inputs[0]) +
                          " for setting cutoff depth / threshold.");
    }
    if (n > 3) {
        sayAfterEmptyLine("ERROR - More than three files specified with the cutoff depth option.");
        core::EXITS();
    }
    if (n == 3 && !typedOutput) {
        sayAfterEmptyLine(
            "ERROR - The input names matched three grids; -cd uses two.  Name the "
            "output with a third name or with -out, not through a wildcard.");
        core::EXITS();
    }
    if (n == 3) {
        const std::string third(core::withoutTrailingBlanks(core::TRIMF(o.typedOutputName)));
        say("   Using third filename as output: " + core::inQuotes(third) + ".");
        frame.setOutputName(core::FILENAMEPATH(third));
        n = 2;
    }
    const bool twoGrids = n == 2;

    const grids::GridHeader first = frame.readFirstHeader();
    // The output may not replace an input (the third name is one): say so before any reading.
    const std::string name = outputName(frame, o, inputs, twoGrids);
    frame.guardGridOutput(name, frame.outputFormat(first.format));

    grids::Grid test, values, result;
    frame.allocate(test, "storing grid 1...");
    frame.allocate(result, "storing output grid...");
    sayAfterEmptyLine("Reading: " + inputs[0]);
    frame.readFirstValues(test);

    float valuesNodata = first.NODATA_value;
    // The test grid's marker passes a cut-off below it, unless it lies above the grid's values.
    grids::NoDataMark testMark(first.NODATA_value);
    if (twoGrids) {
        testMark = grids::noDataMark(test, first.NODATA_value);
        frame.allocate(values, "storing grid 2...");
        frame.readFurtherHeader(inputs[1]);
        sayAfterEmptyLine("Reading: " + inputs[1]);
        frame.readFurtherValues(inputs[1], values);
        valuesNodata = frame.further().NODATA_value;
    }

    sayAfterEmptyLine("Processing Row:");
    frameRowLoop(first.nrows, first.ncols, [&](int64_t begin, int64_t end) {
        const std::size_t cells = std::size_t(end - begin);
        if (twoGrids) {
            gridops::cutoffFilter({test.data() + begin, cells}, testMark, o.cutoff,
                                  {values.data() + begin, cells}, valuesNodata, first.NODATA_value,
                                  grids::CellRun(result, begin, end - begin));
        } else {
            gridops::cutoffFilter({test.data() + begin, cells}, o.cutoff, first.NODATA_value,
                                  grids::CellRun(result, begin, end - begin));
        }
    });
    platform::console().newline();
    say("   Done.");

    if (frame.outputNameGiven()) frame.outputName("", true);  // its confirmation line
    const OutputGrid out = frame.firstOutput(frame.chooseFormat(first.format));
    frame.write("Writing output to: " + name, name, result, out);
}

}  // namespace gm::driver
