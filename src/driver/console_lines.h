// Console helpers of the driver: lines after one empty line, and the ends of a run that the
// command line decides.
#pragma once

#include <string>
#include <string_view>

#include "core/say.h"

namespace gm::driver {

// The console lines of every layer (core/say.h).
using core::say;
using core::sayAfterEmptyLine;

// A command-line error: the console pause, then the end of the run with status 1.
[[noreturn]] void endAfterPause();
// An immediate end with status 1, no pause.
[[noreturn]] void endNow();

// A length read from the command line that must be greater than 0: otherwise the ERROR naming it
// (`what`, such as "search distance (-cpsd)") and the value read, then the fatal exit.
void refuseLengthNotPositive(float value, std::string_view what);

// More names than the input lists hold: the error line, then the fatal exit.
[[noreturn]] void tooManyInputFiles();

}  // namespace gm::driver
