/*
 * Returns the column count of the frame's first header, as readFirstHeader stored it.
 */
#include "driver/gridncols.h"

#include "driver/gridframe.h"

namespace gm::driver {

int GRIDNCOLS(const GridFrame& frame) { return frame.first().ncols; }
// Same result as GRIDNCOLS.
int GRIDNCOLS2(const GridFrame& frame) { return GRIDNCOLS(frame); }

}  // namespace gm::driver
