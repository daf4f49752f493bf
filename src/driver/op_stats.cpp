// Per-cell statistics.
#include "driver/operations.h"

namespace gm::driver {

void runStatistics() { runNotAvailable("stat"); }

}  // namespace gm::driver
