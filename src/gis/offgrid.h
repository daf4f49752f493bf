// The objects of a layer that were sampled from grids and took no value from any of them, or took
// none at some of their sample points: a layer moved off its grid (another zone or datum), or lines
// drawn beyond the grid or over its no-data cells, give tables of no-data values without a word
// unless the run says so. One report per layer, said once its sampling is done.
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

// The objects of one layer sampled from grids, and those of them some or all of whose sample
// points took no value.
class ObjectsOffGrid {
public:
    // `layerName`: the layer as messages name it; `what`: the object as the per-object WARNING
    // calls it ("section", "line"). With `perObject` false only the layer as a whole is said (for
    // objects that may well take no value where they lie, as points on dry ground).
    ObjectsOffGrid(std::string_view layerName, std::string_view what, bool perObject = true);

    // Objects that take a value only from a cell within a search distance (calibration points):
    // the layer's WARNING ends with the line "   The search distance is D" + `rule`, D by AREAL.
    void searchedWithin(float distance, std::string_view rule);

    // Object `objectNumber` (from 1) of the layer was sampled at `points` sample points, of which
    // `pointsWithout` took a value from none of the grids; its vertices span xmin..xmax, ymin..ymax.
    void sampled(int objectNumber, int points, int pointsWithout, double xmin, double xmax, double ymin,
                 double ymax);
    // As sampled, for objects that take several values at each sample point (the invert and both
    // banks of a long profile): `pointsMissing` of the points missed one or more of them and are
    // counted as the points that take no value; of them `pointsWithout` missed every one, and the
    // object is said as one none of whose points takes a value only when all its points did.
    void sampledSeveral(int objectNumber, int points, int pointsMissing, int pointsWithout, double xmin,
                        double xmax, double ymin, double ymax);

    // Says the objects whose sample points took no value from `grids` (those sampled for them):
    // nothing when none was sampled or every point of each took a value. When no object took one,
    // one WARNING for the layer, "WARNING - No object of GIS layer L takes a value from the grid G."
    // ("from any of the grids G1, G2" for several), then "   The layer spans x A to B, y C to D"
    // (the objects sampled) and "   The grid spans ..." ("   The grid G1 spans ..." for several),
    // the numbers by AREAL8, then the search distance when given. Otherwise (with perObject), in
    // the order noted, per object: none of whose points took a value, "WARNING - No sample point of
    // the <what> takes a value from the grid G."; some of whose points took none, "WARNING - N of
    // the M sample points of the <what> take no value from the grid G." ("1 of the M ... takes");
    // each followed by "   In " and the object named as by gisObjectOfLayer. Of each of the two
    // kinds the first ten are named and the rest counted in one WARNING, "WARNING - ... and N more
    // <what>s of GIS layer: L take no value from the grid G." ("1 more <what> ... takes") and
    // "WARNING - ... and N more <what>s of GIS layer: L have sample points that take no value from
    // the grid G." ("1 more <what> ... has").
    void say(const std::vector<SampledGrid>& grids) const;

private:
    struct Without {
        int object = 0, points = 0, pointsWithout = 0;  // pointsWithout: those said as taking none
        bool none = false;                              // no point took any value
    };
    std::string layer_;
    std::string what_;
    bool perObject_;
    std::string searchLine_;  // the search distance line, when given
    int sampled_ = 0;
    std::vector<Without> without_;  // the objects with points that took no value, in the order noted
    int none_ = 0;                  // of them, those none of whose points took one
    double xmin_, xmax_, ymin_, ymax_;
};

}  // namespace gm::gis
