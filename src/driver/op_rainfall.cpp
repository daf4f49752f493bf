// Rainfall gridding.
#include "driver/operations.h"

namespace gm::driver {

void runRainfall() { runNotAvailable("rf"); }

}  // namespace gm::driver
