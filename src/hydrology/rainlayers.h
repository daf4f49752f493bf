// The region layers that a rainfall control file names (internal to src/hydrology).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gm::hydrology {

// Reads the control file line by line: comment and blank lines, and lines that do not split at
// "==", are passed over; onLine gets each other line (cut to the rainfall line length) with its
// value and command. beforeClose runs at the end of the file, before the file is closed.
void forEachControlLine(const std::string& controlFile,
                        const std::function<void(const std::string& line, const std::string& value,
                                                 const std::string& command)>& onLine,
                        const std::function<void()>& beforeClose = {});

// The same for a file whose every command is known by its keywords (the damages file): onCommand
// answers whether a keyword of the file took the line. A line that holds "==" and that none takes
// (one that does not split at "==" included) gets the unrecognised-command WARNING
// (core::noteUnrecognisedCommand, naming the file as given) and the file is read on.
void forEachCommandLine(const std::string& controlFile,
                        const std::function<bool(const std::string& line, const std::string& value,
                                                 const std::string& command)>& onCommand);

// Reads the control file and, for every line whose command holds `keyword`, opens the layer named
// by its value and calls onRegion(gisID, objectNumber, record) for each region of one part, with
// its place among the layer's objects (from 1) (a region of more parts ends the run, naming the
// object; other objects are skipped with a warning). onRegion reads the region's vertices. onEnd
// runs at the end of the control file, before it is closed.
void forEachRegionLayer(
    const std::string& controlFile, std::string_view keyword,
    const std::function<void(int gisID, int objectNumber, const std::string& record)>& onRegion,
    const std::function<void()>& onEnd);

// Reads the vertices of the current region (at most 1000000) into x, y; n is their count. A
// vertex that is no finite number ends the run, naming the object.
void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n);

}  // namespace gm::hydrology
