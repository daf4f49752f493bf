// The read-failure report of the branch, cross-section and FLC layer readers.
#pragma once

#include <string_view>

#include "gis/layerloop.h"

namespace gm::network {

// The read failure of a layer reader: the heading after an empty line, the object's data line
// between empty lines, then "   In " and where: attribute `position` (from 1, the value that
// could not be taken) of the object of the layer `gisID`; ends the run.
[[noreturn]] void attributeReadFailure(std::string_view heading, int gisID, const gis::LineObject& object,
                                       int position);

}  // namespace gm::network
