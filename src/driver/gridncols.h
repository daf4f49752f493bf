// The column count of a grid frame's primary grid header (the first grid header of the running
// operation): 0 before any header has been read.
#pragma once

namespace gm::driver {

class GridFrame;

int GRIDNCOLS(const GridFrame& frame);
int GRIDNCOLS2(const GridFrame& frame);

}  // namespace gm::driver
