// The object loop shared by the branch and cross-section layer readers, and their read-failure
// report.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/layers.h"

namespace gm::network {

// One single-part line of a layer: its attribute data line, vertices 1..n (at [p-1]) and its
// place among the layer's objects (from 1).
struct LineObject {
    const std::string& record;
    const std::vector<double>& x;
    const std::vector<double>& y;
    int n;
    int objectNumber;
};

// Reads every object of the open input layer until its end of data. Each object's record is
// read; an object that `wanted` accepts (it may also end the run) has its vertices read (at most
// kMaxReadVertices) and is handed to `take`; the others are passed over. The layer stays open.
void forEachObject(int gisID, const std::function<bool(const gis::GisObject&)>& wanted,
                   const std::function<void(const LineObject&)>& take);

// forEachObject for lines and single-part polylines; other kinds are passed over silently; a
// multi-part polyline ends the run ("ERROR - Combined polylines not yet supported.  Please
// disaggregate.").
void forEachLine(int gisID, const std::function<void(const LineObject&)>& take);

// The read failure of a layer reader: the heading after an empty line, then the data line
// between empty lines; ends the run.
[[noreturn]] void attributeReadFailure(std::string_view heading, std::string_view line);

}  // namespace gm::network
