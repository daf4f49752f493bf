#include "driver/program.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/arguments.h"
#include "driver/console_lines.h"
#include "driver/keywords.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/layers.h"
#include "grids/gridchecks.h"
#include "platform/console.h"
#include "platform/dirs.h"
#include "platform/memory.h"
#include "platform/outputs.h"
#include "platform/signals.h"
#include "platform/startup.h"

namespace gm::driver {

void runOperation(const OperationOptions& o, const InputFiles& inputs) {
    // The blocks in their fixed order: the first whose condition holds runs.
    if (const Keyword* chosen = operationBlock(o)) chosen->run(o, inputs);
}

void commonEnd(const OperationOptions& o) {
    sayAfterEmptyLine("Finished.");
    if (!o.b) core::consolePause("Press Enter to Close");
    core::finishRun(0);
}

namespace {
constexpr std::string_view kLineErrorMessage = "ERROR - Reading following line in classes file:";
}  // namespace

void sharedLineError(const std::string& lastLine, std::string_view where) {
    core::failWithLine(kLineErrorMessage, lastLine,
                       where.empty() ? std::string() : "   In " + std::string(where));
}

void sharedLineError(const std::string& lastLine, const std::string& file, std::int64_t lineNumber,
                     std::string_view detail) {
    core::failWithTableLine(kLineErrorMessage, lastLine, file, lineNumber, detail);
}

void sharedRowError(int row, std::string_view where) {
    say("ERROR - Reading row" + core::formatInteger(row, 8) + " of .asc file");
    if (!where.empty()) say("   In " + std::string(where));
    core::EXITS();
}

void sharedRainfallLineError(const core::ControlFile& file) {
    file.failAtLine("ERROR - Reading line number in rainfall control file: " + core::TRIMF(file.line()));
}

void sharedLineError(const core::ControlFile& file) { file.failWithLine(kLineErrorMessage); }

namespace {

[[noreturn]] void runRequest(int argc, char** argv) {
    // First of all: no file of the run takes the number of a standard descriptor that the run
    // was started without.
    platform::keepStandardDescriptorsTaken();
    // The console of a run (made now, while memory is sure to be had: every end writes through it).
    platform::console().serveProgramRun();
    // Memory gone before the run begins: none either for the exception that would carry memory
    // running out later to the handler below, nor for what the console serves a run with. The
    // run ends at once with the allocation error. What a run takes at its start it takes at every
    // limit at which it goes on (so does the stack of the thread that takes the signals, below),
    // so that a run that goes through at one limit goes through at every higher one.
    if (!platform::console().hasRunStorage() || !platform::memoryToSpareAtStart()) grids::allocationFailed();
    // Then, before any thread: a run ended by a signal leaves no file half-written, and a write
    // past the file-size limit is a write error.
    platform::removeOutputsOnSignals();
    platform::failWritesPastFileSizeLimit();
    // A run reads each folder's entries once: its outputs would otherwise have the output
    // folder read again for each companion file looked for.
    platform::keepFolderListings();
    core::INITFILEUNITS(1000);
    gis::gisInitialise(-1, "gridmorph", "", "");
    sayAfterEmptyLine("Build 2020-10-AA");
    say("");

    OperationOptions o;
    o.argumentCount = argc;  // the program itself counts
    if (argc >= 2) {
        o.help = false;
        std::vector<std::string> args(argv + 1, argv + argc);
        platform::console().setBatch(batchRequested(args));
        readArguments(args, o);
        checkCombinations(o);
    }
    if (o.help) showHelp();
    const InputFiles inputs = expandInputNames(o.ArgumentFileList, o.nameReplacedByWaterLevel);
    runOperation(o, inputs);
    commonEnd(o);
}

}  // namespace

int runProgram(int argc, char** argv) {
    try {
        runRequest(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory that could not be had, on this thread or a worker's (parallel.h carries it
        // here): the run's storage is released by now, and the allocation error ends the run
        // through the fatal exit, which removes the unfinished outputs.
        grids::allocationFailed();
    }
}

}  // namespace gm::driver
