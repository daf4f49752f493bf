// Histogram.
#include "driver/operations.h"

namespace gm::driver {

void runHistogram() { runNotAvailable("histogram"); }

}  // namespace gm::driver
