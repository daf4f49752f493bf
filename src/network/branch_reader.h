// The branch layer reader: single-part lines of a GIS layer become branches, lines named "x"
// become X connectors; attributes are taken by position (name, roughness, UCS, form loss and,
// when the layer has more than four attributes, the channel type).
#pragma once

#include <string_view>

#include "network/records.h"

namespace gm::network {

// Reads one branch layer (MIF/MID or shapefile) and appends its branches and connectors. The
// caller has raised branches.layer_count for this layer. After the layer the chainages and
// bounding boxes of every branch of the table are computed again. An empty attribute value keeps
// the value of the line before (branches.lastValues), also across layers. Failures end the run.
void xs_read_branches(std::string_view fileName, BranchTable& branches, XConnectorTable& connectors);

}  // namespace gm::network
