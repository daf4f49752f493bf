// The objects of a layer that were sampled from grids and took no value from any of them: a
// layer moved off its grid (another zone or datum), or lines drawn beyond the grid, give tables of
// no-data values without a word unless the run says so. One report per layer, said once its
// sampling is done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grids/grid.h"

namespace gm::gis {

// A grid that was sampled: its name as the run shows it and the extent of its cells.
struct SampledGrid {
    std::string name;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
};

// The grid of header `h` under `name`: x from xllcorner over ncols cells, y from yllcorner over
// nrows cells.
SampledGrid sampledGrid(std::string_view name, const grids::GridHeader& h);

// The objects of one layer sampled from grids, and those of them that took no value.
class ObjectsOffGrid {
public:
    // `layerName`: the layer as messages name it; `what`: the object as the per-object WARNING
    // calls it ("section", "line"). With `perObject` false only the layer as a whole is said (for
    // objects that may well take no value where they lie, as points on dry ground).
    ObjectsOffGrid(std::string_view layerName, std::string_view what, bool perObject = true);

    // Object `objectNumber` (from 1) of the layer was sampled; `tookValue`: one of its sample
    // points took a value from a grid; its vertices span xmin..xmax, ymin..ymax.
    void sampled(int objectNumber, bool tookValue, double xmin, double xmax, double ymin, double ymax);

    // Says the objects that took no value from `grids` (those sampled for them): nothing when
    // none was sampled or each took a value. When no object took one, one WARNING for the layer,
    // "WARNING - No object of GIS layer L takes a value from the grid G." ("from any of the grids
    // G1, G2" for several), then "   The layer spans x A to B, y C to D" (the objects sampled) and
    // "   The grid spans ..." ("   The grid G1 spans ..." for several), the numbers by AREAL8.
    // Otherwise (with perObject), in the order noted, per object that took none, the first ten:
    // "WARNING - No sample point of the <what> takes a value from the grid G." and "   In " with the
    // object named as by gisObjectOfLayer; the rest in one "WARNING - ... and N more <what>s of GIS
    // layer: L take no value from the grid G." ("1 more <what> ... takes").
    void say(const std::vector<SampledGrid>& grids) const;

private:
    std::string layer_;
    std::string what_;
    bool perObject_;
    int sampled_ = 0;
    std::vector<int> without_;  // the objects that took no value, in the order noted
    double xmin_, xmax_, ymin_, ymax_;
};

}  // namespace gm::gis
