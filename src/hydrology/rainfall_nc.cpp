#include "hydrology/rainfall_nc.h"

#include "hydrology/rainconsole.h"

namespace gm::hydrology {

RainfallNetcdf::~RainfallNetcdf() = default;

void RainfallNetcdf::create(const std::string&, int, int, double, double, double) {
    detail::fail("ERROR - netCDF rainfall output is not available in this build of gridmorph.");
}
void RainfallNetcdf::writeStep(int, float, const grids::Grid&) {}
void RainfallNetcdf::writeTotal(const grids::Grid&) {}
void RainfallNetcdf::close() {}

}  // namespace gm::hydrology
