// The reading loop of the GIS layer operations over a whole layer, as the operations run it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"

namespace gm::fuzz {

// Reads every object of the layer: type, record, coordinates (every part of a multiple
// polyline, every point of a multipoint), with or without all vertices. At most maxObjects.
inline void readWholeLayer(const std::string& path, bool allVertices, int maxObjects = 100000) {
    int id = gis::gisOpenLayer(path, "", "I ", false);
    gis::gisReadHeader(id);
    std::vector<double> x, y;
    std::string record;
    for (int k = 0; k < maxObjects && !gis::gisLayer(id).gisEndOfData; ++k) {
        gis::GisObject& o = gis::gisO_();
        if (!gis::gisObjectType(id, o)) continue;
        gis::gisReadRecord(id, o, record);
        const int calls = (o.plineMultiple || o.multiPoint) ? std::min(o.itemCount, 100000) : 1;
        for (int c = 1; c <= calls; ++c) {
            int n = 0;
            double xr = 0, yr = 0;
            float angle = 0, length = 0;
            gis::gisReadObject(id, o, x, y, 1000000, n, xr, yr, angle, length, allVertices);
            if (n > 0 && x.empty()) std::abort();  // a positive count must come with a first vertex
        }
    }
    gis::gisCloseLayer(id);
}

}  // namespace gm::fuzz
