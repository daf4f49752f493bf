// Compiled as part of the grids layer: headers of the grids layer and of the layers below it are
// reachable.
#include "core/text.h"
#include "geometry/geometry.h"
#include "grids/grid.h"
#include "platform/files.h"

int layeringProbe() { return 0; }
