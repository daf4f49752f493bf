// Wet-cell count.
#include "driver/operations.h"

namespace gm::driver {

void runCount() { runNotAvailable("count"); }

}  // namespace gm::driver
