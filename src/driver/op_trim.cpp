// Trimming grids to regions.
#include "driver/operations.h"

namespace gm::driver {

void runTrim() { runNotAvailable("trim"); }

}  // namespace gm::driver
