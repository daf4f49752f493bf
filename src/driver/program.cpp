#include "driver/program.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/arguments.h"
#include "driver/console_lines.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/layers.h"
#include "platform/dirs.h"

namespace gm::driver {

void runOperation() {
    const OperationOptions& o = runOptions();
    // The blocks in their fixed order: the first whose condition holds runs.
    if (o.max || o.min) runMaxMin();
    else if (o.conv) runConv();
    else if (o.nc) runNetcdf();
    else if (o.dif) runDif();
    else if (o.cd && !o.count) runCutoff();
    else if (o.trans) runTrans();
    else if (o.fe) runFloodExtent();
    else if (o.fuzzy) runFuzzy();
    else if (o.count) runCount();
    else if (o.resize) runResize();
    else if (o.classify) runClassify();
    else if (o.histogram) runHistogram();
    else if (o.cp) runCalibrationPoints();
    else if (o.lp) runLongProfile();
    else if (o.brkline) runBreakline();
    else if (o.xs) runCrossSections();
    else if (o.egc) runNetworkBuild();
    else if (o.na) runElevationArea();
    else if (o.multiply) runMultiply();
    else if (o.xyz) runXyz();
    else if (o.trim) runTrim();
    else if (o.damages) runDamages();
    else if (o.rf) runRainfall();
    else if (o.remap) runRemap();
    else if (o.stat) runStatistics();
}

void commonEnd() {
    sayAfterEmptyLine("Finished.");
    if (!runOptions().b) core::consolePause("Press Enter to Close");
    core::finishRun(0);
}

namespace {
void lineErrorLines(const std::string& lastLine) {
    sayAfterEmptyLine("ERROR - Reading following line in classes file:");
    say("");
    say(core::withoutTrailingBlanks(core::TRIMF(lastLine)));
}
}  // namespace

void sharedLineError(const std::string& lastLine) {
    lineErrorLines(lastLine);
    say("");
    core::EXITS();
}

void sharedLineError(const std::string& lastLine, std::int64_t lineNumber) {
    lineErrorLines(lastLine);
    say("(line " + core::AINTEGER8(lineNumber) + " of the file)");
    say("");
    core::EXITS();
}

void sharedRowError(int row) {
    say("ERROR - Reading row" + core::formatInteger(row, 8) + " of .asc file");
    core::EXITS();
}

void sharedRainfallLineError(const std::string& lastLine) {
    sayAfterEmptyLine("ERROR - Reading line number in rainfall control file: " +
                      core::TRIMF(lastLine));
    core::EXITS();
}

int runProgram(int argc, char** argv) {
    // A run reads each folder's entries once: its outputs would otherwise have the output
    // folder read again for each companion file looked for.
    core::keepFolderListings();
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
