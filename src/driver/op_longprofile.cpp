// Long profiles.
#include "driver/operations.h"

namespace gm::driver {

void runLongProfile() { runNotAvailable("lp"); }

}  // namespace gm::driver
