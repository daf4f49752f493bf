// Grid format conversion: every input grid is written again in the other format (.asc to .flt,
// .flt to .asc) under its own name, one grid at a time.
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"

namespace gm::driver {

namespace {

// The other format of an input grid; -asc or -flt only refuse inputs already in that format.
int otherFormat(const OperationOptions& o, int inputFormat) {
    if (inputFormat == 1) {
        if (o.formatChosen && o.asc) {
            sayAfterEmptyLine("ERROR - Input grid is .asc format and \"-asc\" specified.");
            core::EXITS();
        }
        sayAfterEmptyLine("Converting .asc to .flt...");
        return 2;
    }
    if (o.formatChosen && o.flt) {
        sayAfterEmptyLine("ERROR - Input grid is .flt format and \"-flt\" specified.");
        core::EXITS();
    }
    sayAfterEmptyLine("Converting .flt to .asc...");
    return 1;
}

}  // namespace

void runConv(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    sayAfterEmptyLine("Converting grid formats.");
    if (inputs.size() > 1 && o.outGiven) {
        sayAfterEmptyLine("ERROR - Cannot use \"-out\" option when converting multiple grids.");
        core::EXITS();
    }
    sayAfterEmptyLine("Processing " + core::AINTEGER(static_cast<int>(inputs.size())) + " input grids.");

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i];
        sayAfterEmptyLine("Proecsing File:" + core::formatInteger(static_cast<long long>(i + 1), 3) + ": " +
                          core::TRIMF(name));
        frame.readFirstHeader(name);
        grids::Grid grid;
        frame.allocate(grid, "external grid...");
        frame.readFirstValues(grid, name);
        const int format = otherFormat(o, frame.first().format);
        // Beside the input under its own base name, unless -out names it.
        const std::string output = o.outGiven ? frame.outputName("") : core::FILENAMEPATH(name);
        frame.writeGrid(output, grid, frame.firstOutput(format));
        sayAfterEmptyLine("Deallocating memory...");
        grid.release();
        say("   Done.");
    }
}

}  // namespace gm::driver
