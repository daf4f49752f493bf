// Compiled as part of the grids layer: a header of the GIS layer above it must not be reachable.
#include "gis/layers.h"

int layeringProbe() { return 0; }
