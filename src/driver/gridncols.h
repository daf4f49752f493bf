// The column count of the driver's primary grid header (the first grid header of the running
// operation): 0 before any header has been read.
#pragma once

namespace gm::driver {

int GRIDNCOLS();
int GRIDNCOLS2();

}  // namespace gm::driver
