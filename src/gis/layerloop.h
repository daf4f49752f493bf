// The object loop over an input layer shared by the line and region readers of the operations.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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
// from 1; it may also end the run) has its vertices read (at most kMaxReadVertices; one taken as
// a region by gisReadRegion) and is handed to `take`; the others are passed over with the WARNING
// of gisWarnObjectPassedOver ("WARNING - Object is not a " + kind + " and is being skipped.").
// When no object was taken, gisWarnNothingTaken names the layer (kind: what the reader takes, such
// as "region"), unless sayWhenNoneTaken is false. The layer stays open. Returns the number taken.
int forEachObject(int gisID, std::string_view kind,
                  const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                  const std::function<void(const LineObject&)>& take, bool sayWhenNoneTaken = true);

// forEachObject for lines and single-part polylines; a multi-part polyline ends the run ("ERROR -
// Combined polylines not yet supported.  Please disaggregate.").
int forEachLine(int gisID, const std::function<void(const LineObject&)>& take);

// forEachObject for regions of one part, a MIF Rect among them (gisTakenAsRegion), in the region
// layout; a region of more parts ends the run (gisRefuseMultiPartRegion with forWhat).
int forEachRegion(int gisID, const std::function<void(const LineObject&)>& take,
                  std::string_view forWhat = {}, bool sayWhenNoneTaken = true);

}  // namespace gm::gis
