// Flood extent.
#include "driver/operations.h"

namespace gm::driver {

void runFloodExtent() { runNotAvailable("fe"); }

}  // namespace gm::driver
