// Fuzzy map.
#include "driver/operations.h"

namespace gm::driver {

void runFuzzy() { runNotAvailable("fuzzy"); }

}  // namespace gm::driver
