// Form-loss (FLC) regions: each single-polygon region of a layer adds its first attribute, the
// form-loss coefficient, to the network lines whose first vertex lies inside it (a positive value
// shared among them, a negative one added whole to each).
#pragma once

#include <string_view>

#include "network/splitting.h"

namespace gm::network {

// Reads one FLC region layer and adds its values to Form_Loss of the lines. Failures end the
// run. The inside test takes every side of the ring and a reference west of the whole region,
// so the result does not depend on the corner the ring starts from or its direction.
void xs_read_flc(std::string_view fileName, NetworkLineTable& network);

}  // namespace gm::network
