// The steps of one run of the program, in the order the run takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

namespace gm::core {
class ControlFile;
}

namespace gm::driver {

// The combination checks of the flags read.
void checkCombinations(OperationOptions& o);

// The help screen, its pause and the end of the run (status 0).
[[noreturn]] void showHelp();
std::size_t helpLineCount();

// Expands the names as typed, with their "*" wildcards, into the input files. A blank name ends
// the run naming it as empty, or, given `replacedByWaterLevel` (the name "-wl" took the place
// of), naming that name.
InputFiles expandInputNames(const std::vector<std::string>& typedNames,
                            std::string_view replacedByWaterLevel = {});

// Runs the first operation block whose condition holds.
void runOperation(const OperationOptions& o, const InputFiles& inputs);

// The common end: "Finished.", the pause unless batch mode, status 0.
[[noreturn]] void commonEnd(const OperationOptions& o);

// The shared error reports of the operation blocks; each ends the run. With `where` (an attribute
// of a GIS layer's object, as gis::gisAttributeOfObject names it), "   In " and where follow.
[[noreturn]] void sharedLineError(const std::string& lastLine, std::string_view where = {});
// The same for a line of a table, naming the line's number and its file after the line; `detail`
// (when given) says why, on the lines after the message.
[[noreturn]] void sharedLineError(const std::string& lastLine, const std::string& file,
                                  std::int64_t lineNumber, std::string_view detail = {});
[[noreturn]] void sharedRowError(int row, std::string_view where = {});
// The same for a line of a control file (`.dmg`, `.egc`).
[[noreturn]] void sharedLineError(const core::ControlFile& file);
// A line of the rainfall control file: the message with the line, then "(line N of FILE)".
[[noreturn]] void sharedRainfallLineError(const core::ControlFile& file);

}  // namespace gm::driver
