// Resize.
#include "driver/operations.h"

namespace gm::driver {

void runResize() { runNotAvailable("resize"); }

}  // namespace gm::driver
