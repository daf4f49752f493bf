// The object loop over an input layer shared by the line and region readers of the operations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gis/layers.h"

namespace gm::gis {

// One single-part object of a layer: its attribute data line, vertices 1..n (at [p-1]) and its
// place among the layer's objects (from 1).
struct LineObject {
    const std::string& record;
    const std::vector<double>& x;
    const std::vector<double>& y;
    int n;
    int objectNumber;
};

// Reads every object of the open input layer until its end of data. Each object's record is
// read; an object without geometry (gisObjectWithoutGeometry) is passed over with a WARNING naming
// it; an object that `wanted` accepts (given the object and its place among the layer's objects,
// from 1; it may also end the run) has its vertices read (at most kMaxReadVertices) and is handed
// to `take`; the others are passed over. The layer stays open.
void forEachObject(int gisID, const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                   const std::function<void(const LineObject&)>& take);

// forEachObject for lines and single-part polylines; other kinds are passed over silently; a
// multi-part polyline ends the run ("ERROR - Combined polylines not yet supported.  Please
// disaggregate.").
void forEachLine(int gisID, const std::function<void(const LineObject&)>& take);

}  // namespace gm::gis
