// Opening and closing GIS layers of either format through the slots of the layer table.
//
// gisOpenLayer takes the lowest free slot, decides the format from the extension (".mif", ".mid"
// or none: MapInfo; ".shp": shapefile; anything else is refused with ERROR 0252), records input
// layers in the input-layer list (and the tracking files when they are open), opens the layer's
// files and returns the slot number as the layer's gisID. gisCloseLayer finishes an output
// shapefile layer, closes every file of the layer and sets the caller's gisID to 0.
#pragma once

#include <string_view>

namespace gm::gis {

// Opens a layer. mode "I " reads an existing layer, "O " creates one. geometryLetters (output
// shapefiles only): one letter per set to create, P points, L lines, R regions, in either case.
// allowDbfCsv lets a .dbf or .csv file be opened alone as an attribute table. Returns the
// gisID, or 0 when an input set named by a geometry letter does not exist.
int gisOpenLayer(std::string_view fileName, std::string_view geometryLetters, std::string_view mode,
                 bool allowDbfCsv);

// The format code of a lower-case extension with its point: 1 MapInfo, 2 shapefile, -1 CSV
// table (with allowDbfCsv); any other extension ends the run with ERROR 0252.
int gisFileType(std::string_view extension, bool allowDbfCsv);

// Closes a layer and frees its slot; gisID becomes 0. A gisID of 0 or less only prints a
// SOFTWARE CHECK line.
void gisCloseLayer(int& gisID);

// Closes every layer still open; anyClosed tells whether there was one.
void gisCloseAllLayers(bool& anyClosed);

}  // namespace gm::gis
