// Cross-sections from layers.
#include "driver/operations.h"

namespace gm::driver {

void runCrossSections() { runNotAvailable("xs"); }

}  // namespace gm::driver
