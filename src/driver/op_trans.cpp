// Linear transform.
#include "driver/operations.h"

namespace gm::driver {

void runTrans() { runNotAvailable("trans"); }

}  // namespace gm::driver
