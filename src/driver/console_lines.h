// Console helpers of the driver: lines after one empty line, and the ends of a run that the
// command line decides.
#pragma once

#include <string>
#include <string_view>

namespace gm::driver {

// Ends an open console line, writes one empty line, then the text as a line.
void sayAfterEmptyLine(std::string_view text);
// The text as a line (continuing an open line).
void say(std::string_view text);

// A command-line error: the console pause, then the end of the run with status 1.
[[noreturn]] void endAfterPause();
// An immediate end with status 1, no pause.
[[noreturn]] void endNow();

// More names than the input lists hold: the error line, then the fatal exit.
[[noreturn]] void tooManyInputFiles();


}  // namespace gm::driver
