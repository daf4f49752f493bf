#include "driver/console_lines.h"

#include "core/exits.h"
#include "driver/options.h"
#include "platform/console.h"

namespace gm::driver {

void endAfterPause() {
    core::consolePause("Press Enter to Close");
    core::finishRun(1);
}

void endNow() { core::finishRun(1); }

void tooManyInputFiles() {
    sayAfterEmptyLine("ERROR - Too many input files specified (the limit is " +
                      std::to_string(kMaxInputNames) + " files).  Please contact " +
                      std::string(core::supportContact()) + " to have the limit raised.");
    core::EXITS();
}

}  // namespace gm::driver
