// Difference of two grids.
#include "driver/operations.h"

namespace gm::driver {

void runDif() { runNotAvailable("dif"); }

}  // namespace gm::driver
