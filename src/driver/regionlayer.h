// The region objects of an input GIS layer, and the checks on what their attribute lines give,
// for the operations that sample grids in regions (elevation-area tables, trimming) and at
// points (calibration points).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/layerloop.h"

namespace gm::driver {

// One region of a layer as read (gis::LineObject): its place among the layer's objects (from 1),
// its attribute line and its n vertices in the region layout of grids/geometry.h, valid while the
// call on it lasts.
using RegionObject = gis::LineObject;

// Reads the objects of an open input layer to its end (gis::forEachRegion): every object's
// attribute line is read; an object without geometry, and one that is not a region, is passed over
// with a WARNING naming it (the first ten of each kind, gis::LayerObjects); a region of more than one part
// ends the run ("ERROR - Multiple region objects not yet supported...", naming the object); each other
// region's vertices (at most 1,000,000; a MIF Rect as the region of its corners) are read and handed to
// onRegion. The caller says when the layer gave no region.
void forEachRegionObject(int gisID, const std::function<void(const RegionObject&)>& onRegion);

// An attribute line that cannot be read as the operation needs: names the object, its layer
// `layer`, shows the line and names the attribute that cannot be taken, attribute `position` (from
// 1) of the open layer `gisID`; then ends the run.
[[noreturn]] void attributeLineError(int gisID, std::string_view layer, int objectNumber,
                                     std::string_view line, int position);

// A name taken from an attribute value for a file of the output folder: ends the run with a
// clear error naming the object when it is blank, "." or "..", or holds a folder separator ("/"
// or "\"), a drive colon or a control character, so that no data value can place a file
// elsewhere.
void checkAttributeFileName(std::string_view name, std::string_view objectText);

}  // namespace gm::driver
