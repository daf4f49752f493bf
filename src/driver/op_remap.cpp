// Remap of water levels onto a finer DEM.
#include "driver/operations.h"

namespace gm::driver {

void runRemap() { runNotAvailable("remap"); }

}  // namespace gm::driver
