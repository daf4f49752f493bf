// The network build of a command file (.egc): the commands read in order, then the sections
// snapped and written, the network split, form losses added and the network layers written.
#pragma once

#include <functional>
#include <string>

namespace gm::network {

// Ends the run on a command line whose value cannot be read (the line as read).
using LineError = std::function<void(const std::string& line)>;

// Runs every command of the file and writes the layers and tables that they ask for. The run's
// state lives in this call. A line that holds "==" and that no keyword takes gets the
// unrecognised-command WARNING (core/ctlines.h) and the file is read on.
void xs_build_network(const std::string& controlFile, const LineError& onLineError);

}  // namespace gm::network
