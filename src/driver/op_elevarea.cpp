// Elevation-area tables of regions.
#include "driver/operations.h"

namespace gm::driver {

void runElevationArea() { runNotAvailable("na"); }

}  // namespace gm::driver
