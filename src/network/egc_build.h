// The network build of a command file (.egc): the commands read in order, then the sections
// snapped and written, the network split, form losses added and the network layers written.
#pragma once

#include <string>

#include "core/ctlfile.h"

namespace gm::network {

// Runs every command of the file and writes the layers and tables that they ask for. The run's
// state lives in this call. A value that cannot be read goes to onLineError with its line (it
// ends the run). A line that no keyword takes gets the unrecognised-command WARNING
// (core/ctlfile.h) and the file is read on; a switch value other than On and Off, a setting given
// again and a value of one number given more items get their WARNINGs. A file that names no
// cross-section and no branch layer ends the run. Once the file is read, before any layer is
// written, sections that took no value from the elevation grids sampled for them are said
// (xs_warn_sections_off_grid).
void xs_build_network(const std::string& controlFile, const core::ControlLineError& onLineError);

}  // namespace gm::network
