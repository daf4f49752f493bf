// Network build from a command file (.egc): the one command file named on the command line,
// handed to the network build.
#include <string>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "network/egc_build.h"

namespace gm::driver {

void runNetworkBuild(const OperationOptions&, const InputFiles& inputs) {
    sayAfterEmptyLine("Processing .egc File... ");
    if (inputs.size() > 1) {
        sayAfterEmptyLine("ERROR - Only one .egc file can be specified.");
        core::EXITS();
    }
    network::xs_build_network(core::TRIMF(inputs.at(0)),
                              [](const core::ControlFile& f) { sharedLineError(f); });
}

}  // namespace gm::driver
