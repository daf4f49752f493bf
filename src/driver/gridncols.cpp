#include "driver/gridncols.h"

#include "driver/gridframe.h"

namespace gm::driver {

int GRIDNCOLS() { return gridFrame().first.ncols; }
int GRIDNCOLS2() { return GRIDNCOLS(); }

}  // namespace gm::driver
