// The 1d_xs cross-section layer writers: one polyline per extracted section (the meeting point on
// its branch inserted) with the twelve 1d_tab attributes, and each section's Source settled in
// its `name`: a given name with ".csv" added, or "csv\<branch>_<chainage>.csv".
#pragma once

#include <string>
#include <string_view>

#include "network/records.h"

namespace gm::network {

// The 1d_xs layer name of the xs operation from the cross-section layer path given on the
// command line (1d_xs.., 1d_tab.., 1d_cut.. keep their rest; any other name: 1d_xs + its name).
std::string xsSectionLayerName(std::string_view sectionLayer);
// The name of the 1d_xs layer of section layer path P as held from an .egc line (the tests take
// one character more, for the blank after "==").
std::string egcSectionLayerName(std::string_view sectionLayer);

// Settles the Source of a section into its name. False when the section has no name and met no
// branch (the Source is made all the same). A Source made from the branch name takes the branch
// name's code page.
bool settleSource(CrossSectionRecord& section);

// Writes the layer of the xs operation. Every extracted section is checked before the layer is
// opened, so a section without source or branch ends the run with no layer written.
void xs_write_xs(CrossSectionTable& table, std::string_view outputName);

// Each layer declares the character set of the section layer it is made from (a named layer for
// all sections, the first section layer's).
//
// Writes the layers of the egc operation (one per section layer, or one named layer), or with
// writeXs false only settles sources and folders. Sections without source or branch are all
// reported before any layer is opened, then the run ends.
void xs_write_xs_files(CrossSectionTable& table, bool materials, bool writeXs, bool outputGiven,
                       std::string_view outputName);

}  // namespace gm::network
