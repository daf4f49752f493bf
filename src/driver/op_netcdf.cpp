// netCDF time series of grids.
#include "driver/operations.h"

namespace gm::driver {

void runNetcdf() { runNotAvailable("nc"); }

}  // namespace gm::driver
