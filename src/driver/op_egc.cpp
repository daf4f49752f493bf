// Network build from a command file.
#include "driver/operations.h"

namespace gm::driver {

void runNetworkBuild() { runNotAvailable("egc"); }

}  // namespace gm::driver
