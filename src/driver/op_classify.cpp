// Classification.
#include "driver/operations.h"

namespace gm::driver {

void runClassify() { runNotAvailable("classify"); }

}  // namespace gm::driver
