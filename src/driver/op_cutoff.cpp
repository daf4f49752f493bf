// Cut-off filter.
#include "driver/operations.h"

namespace gm::driver {

void runCutoff() { runNotAvailable("cd"); }

}  // namespace gm::driver
