// Breaklines.
#include "driver/operations.h"

namespace gm::driver {

void runBreakline() { runNotAvailable("brkline"); }

}  // namespace gm::driver
