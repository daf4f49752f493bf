// The 1d_nwk network layer writers: one polyline per network line with the twenty attributes of
// the layer (twenty-three with the bendiness lengths).
#pragma once

#include <string>
#include <string_view>

#include "network/records.h"
#include "network/splitting.h"

namespace gm::network {

// The 1d_nwk layer of the xs operation, named from the branch layer path given on the command
// line (1d_branches... or 1d_br... gives 1d_nwk..., any other name 1d_nwk + its name).
std::string xsNetworkLayerName(std::string_view branchLayer);

// Writes the network of the xs operation into one layer (Exit_Loss with 3 decimals), which
// declares `charset`, the branch layer's character set. Line names that more than one line of a
// layer carries (connectors aside, and names said already as repeats made by the cut to 12
// characters) are said in a WARNING naming the layer and the objects; so in xs_write_nwk_files.
void xs_write_nwk(const NetworkLineTable& network, std::string_view layerName,
                  const core::LayerCharset& charset = {});

// Writes the network of the egc operation: one layer per branch layer (named from that layer's
// path as held), or one layer under the output name (every line's layer_index then becomes 1);
// Exit_Loss with 6 decimals; with bendiness also Actual_Len, Min_Len and Sinuosity_Index. Each
// layer declares the character set of its branch layer (a layer under the output name, the first
// branch layer's).
void xs_write_nwk_files(NetworkLineTable& network, const BranchTable& branches, bool bendiness,
                        bool outputNameGiven, std::string_view outputName);

// The data line of one network line (exitDecimals 3 or 6; the three lengths appended with
// bendiness). A zero Min_Len gives a Sinuosity_Index of 0.0 and sets zeroMinLength.
std::string networkDataLine(const NetworkLineRecord& line, int exitDecimals, bool bendiness,
                            bool& zeroMinLength);

}  // namespace gm::network
