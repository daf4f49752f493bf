#include "driver/program.h"

#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/arguments.h"
#include "driver/console_lines.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/layers.h"

namespace gm::driver {

void runOperation() {
    const OperationOptions& o = runOptions();
    // The blocks in their fixed order: the first whose condition holds runs.
    if (o.max || o.min) runMaxMin();
    else if (o.conv) runNotAvailable("conv");
    else if (o.nc) runNotAvailable("nc");
    else if (o.dif) runNotAvailable("dif");
    else if (o.cd && !o.count) runNotAvailable("cd");
    else if (o.trans) runNotAvailable("trans");
    else if (o.fe) runNotAvailable("fe");
    else if (o.fuzzy) runNotAvailable("fuzzy");
    else if (o.count) runNotAvailable("count");
    else if (o.resize) runNotAvailable("resize");
    else if (o.classify) runNotAvailable("classify");
    else if (o.histogram) runNotAvailable("histogram");
    else if (o.cp) runNotAvailable("cp");
    else if (o.lp) runNotAvailable("lp");
    else if (o.brkline) runNotAvailable("brkline");
    else if (o.xs) runNotAvailable("xs");
    else if (o.egc) runNotAvailable("egc");
    else if (o.na) runNotAvailable("na");
    else if (o.multiply) runNotAvailable("multiply");
    else if (o.xyz) runNotAvailable("xyz");
    else if (o.trim) runNotAvailable("trim");
    else if (o.damages) runNotAvailable("damages");
    else if (o.rf) runNotAvailable("rf");
    else if (o.remap) runNotAvailable("remap");
    else if (o.stat) runNotAvailable("stat");
}

void commonEnd() {
    sayAfterEmptyLine("Finished.");
    if (!runOptions().b) core::consolePause("Press Enter to Close");
    core::finishRun(0);
}

void sharedLineError(const std::string& lastLine) {
    sayAfterEmptyLine("ERROR - Reading following line in classes file:");
    say("");
    say(core::withoutTrailingBlanks(core::TRIMF(lastLine)));
    say("");
    core::EXITS();
}

void sharedRowError(int row) {
    say("ERROR - Reading row" + core::formatInteger(row, 8) + " of .asc file");
    core::EXITS();
}

void sharedRainfallLineError(const std::string& lastLine) {
    sayAfterEmptyLine("ERROR - Reading line number in rainfall control file: " +
                      std::string(core::withoutTrailingBlanks(core::TRIMF(lastLine))));
    core::EXITS();
}

int runProgram(int argc, char** argv) {
    core::INITFILEUNITS(1000);
    gis::gisInitialise(-1, "gridmorph", "", "");
    sayAfterEmptyLine("Build 2020-10-AA");
    say("");

    resetRunOptions();
    OperationOptions& o = runOptions();
    o.argumentCount = argc;  // the program itself counts
    if (argc >= 2) {
        o.help = false;
        std::vector<std::string> args(argv + 1, argv + argc);
        readArguments(args);
        checkCombinations();
    }
    if (o.help) showHelp();
    expandInputNames();
    runOperation();
    commonEnd();
}

}  // namespace gm::driver
