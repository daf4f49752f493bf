// Damages.
#include "driver/operations.h"

namespace gm::driver {

void runDamages() { runNotAvailable("damages"); }

}  // namespace gm::driver
