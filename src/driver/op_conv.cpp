// Grid format conversion.
#include "driver/operations.h"

namespace gm::driver {

void runConv() { runNotAvailable("conv"); }

}  // namespace gm::driver
