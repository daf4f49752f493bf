// The reading loop of the GIS layer operations over a whole layer, as the operations run it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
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

// One fuzz input as a layer: the first byte says whether all vertices are read, the rest is cut
// at the separator into the files named (the first is the layer opened).
inline int fuzzLayerInput(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& names) {
    if (size < 1) return 0;
    runOne([&] {
        auto parts = splitInput(data + 1, size - 1, names.size());
        for (std::size_t k = 0; k < names.size(); ++k) writeScratch(names[k], parts[k]);
        readWholeLayer(scratch(names[0]), (data[0] & 1) != 0);
    });
    return 0;
}

}  // namespace gm::fuzz
