// Product of two grids.
#include "driver/operations.h"

namespace gm::driver {

void runMultiply() { runNotAvailable("multiply"); }

}  // namespace gm::driver
