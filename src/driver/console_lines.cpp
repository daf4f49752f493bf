/*
 * Holds the driver's ways of ending a run. The two command-line ends give status 1 through
 * finishRun, one after a console pause. The other two print an error line and exit through EXITS.
 */
#include "driver/console_lines.h"

#include "core/exits.h"
#include "core/numbers.h"
#include "driver/options.h"
#include "platform/console.h"

namespace gm::driver {

void endAfterPause() {
    core::consolePause("Press Enter to Close");
    core::finishRun(1);
}

void endNow() { core::finishRun(1); }

void refuseLengthNotPositive(float value, std::string_view what) {
    // Only values above 0 return here; 0, negatives and NaN fail the comparison and reach the
    // error.
    if (value > 0.0f) return;
    sayAfterEmptyLine("ERROR - The " + std::string(what) +
                      " must be greater than 0.  Read: " + core::arealInFull(value));
    core::EXITS();
}

void tooManyInputFiles() {
    // The message names the limit kMaxInputNames and the support contact.
    sayAfterEmptyLine("ERROR - Too many input files specified (the limit is " +
                      std::to_string(kMaxInputNames) + " files).  Please contact " +
                      std::string(core::supportContact()) + " to have the limit raised.");
    core::EXITS();
}

}  // namespace gm::driver
