// The region layers that a rainfall control file names (internal to src/hydrology).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"
#include "gis/layerloop.h"

namespace gm::hydrology {

// Reads the control file and, for every line whose command holds `keyword`, opens the layer named
// by its value and calls onRegion for each region of one part, given the layer's object loop (the
// layer, the region's place among its objects from 1 and its record, cut to the rainfall line)
// (a region of more parts ends the run, naming the object; a MIF Rect is a region; every other
// object is skipped with "WARNING - Object is not a polygon and is being skipped.", the first of
// each kind named (gis::LayerObjects), and a layer without a region gets a warning naming it). A
// layer named again is left out with a warning that calls it `what` ("Rainfall polygon layer").
// Every layer opened is added to `layersRead` (trimmed, as named). onRegion reads the region's
// vertices. onEnd runs at the end of the control file, before it is closed.
void forEachRegionLayer(const std::string& controlFile, std::string_view keyword, std::string_view what,
                        std::vector<std::string>& layersRead,
                        const std::function<void(gis::LayerObjects& region)>& onRegion,
                        const std::function<void()>& onEnd);

// Reads a rainfall object's attribute line: by position its name (cut to kRainNameLength
// characters between two letters of the layer's set, which `nameSet` then names), F1 and F2. A
// line that does not give them, or a factor that is no finite number, ends the run ("ERROR -
// Extracting attribute data for GIS object.  Data: ", the line, and the attribute, object
// `objectNumber` and layer `gisID`). An empty name keeps the name and set it had.
void readRainAttributes(int gisID, int objectNumber, const std::string& record, std::string& name,
                        core::LayerCharset& nameSet, float& f1, float& f2);

// A rainfall name as the console shows it: in UTF-8 from the set of its layer, trimmed.
std::string shownRainName(std::string_view name, const core::LayerCharset& nameSet);

// Reads the vertices of the current region (at most 1000000; a MIF Rect as the region of its
// corners) into x, y; n is their count. A vertex that is no finite number ends the run, naming the
// object.
void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n);

}  // namespace gm::hydrology
