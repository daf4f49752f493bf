// Calibration points.
#include "driver/operations.h"

namespace gm::driver {

void runCalibrationPoints() { runNotAvailable("cp"); }

}  // namespace gm::driver
