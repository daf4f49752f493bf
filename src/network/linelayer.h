// The object loop shared by the branch and cross-section layer readers, and their read-failure
// report.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gm::network {

// One single-part line of a layer: its attribute data line and vertices 1..n (at [p-1]).
struct LineObject {
    const std::string& record;
    const std::vector<double>& x;
    const std::vector<double>& y;
    int n;
};

// Reads every object of the open input layer until its end of data. Each object's record is
// read; lines and single-part polylines are handed to `take` with their vertices (at most
// kMaxReadVertices); other kinds are passed over silently; a multi-part polyline ends the run
// ("ERROR - Combined polylines not yet supported.  Please disaggregate."). The layer stays open.
void forEachLine(int gisID, const std::function<void(const LineObject&)>& take);

// The read failure of a layer reader: the heading after an empty line, then the data line
// between empty lines; ends the run.
[[noreturn]] void attributeReadFailure(std::string_view heading, std::string_view line);

}  // namespace gm::network
