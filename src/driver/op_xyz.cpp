// Grid from points.
#include "driver/operations.h"

namespace gm::driver {

void runXyz() { runNotAvailable("xyz"); }

}  // namespace gm::driver
