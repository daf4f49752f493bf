// Opening and closing GIS layers of either format through the slots of the layer table.
//
// gisOpenLayer takes the lowest free slot, decides the format from the extension (".mif", ".mid"
// or none: MapInfo; ".shp": shapefile; anything else is refused with ERROR 0252), records input
// layers in the input-layer list (and the tracking files when they are open), opens the layer's
// files and returns the slot number as the layer's gisID. gisCloseLayer finishes an output
// shapefile layer, closes every file of the layer and sets the caller's gisID to 0. Before an
// output layer is opened, refuseReplacingInputLayer compares its files by identity with those of
// the layers in the input-layer list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"

namespace gm::gis {

// Opens a layer. mode "I " reads an existing layer, "O " creates one. geometryLetters (output
// shapefiles only): one letter per set to create, P points, L lines, R regions, in either case.
// allowDbfCsv lets a .dbf or .csv file be opened alone as an attribute table. Returns the
// gisID, or 0 when an input set named by a geometry letter does not exist. An output layer
// declares `charset` (the set of the layer whose text it carries; nothing declared by default):
// a MIF in its Charset line, a shapefile in a .cpg beside each set (see core/charsets.h).
int gisOpenLayer(std::string_view fileName, std::string_view geometryLetters, std::string_view mode,
                 bool allowDbfCsv, const core::LayerCharset& charset = {});

// The format code of a lower-case extension with its point: 1 MapInfo, 2 shapefile, -1 CSV
// table (with allowDbfCsv); any other extension ends the run with ERROR 0252.
int gisFileType(std::string_view extension, bool allowDbfCsv);

// The file that gisOpenLayer opens first to read the layer of that name (mode "I ", no letters):
// the .mif of a MapInfo layer (named with ".mif", ".mid" or no extension) or the .shp of a
// shapefile layer, found as the readers find it (the name itself, else the file of its folder
// that matches it ignoring case; the name itself when there is none); for an extension the opener
// refuses, the name. It opens, creates and prints nothing, so two names can be told to reach one
// layer before either is opened.
std::string gisInputLayerFile(std::string_view fileName);

// Closes a layer and frees its slot; gisID becomes 0. A gisID of 0 or less only prints a
// SOFTWARE CHECK line.
void gisCloseLayer(int& gisID);

// Closes every layer still open; anyClosed tells whether there was one.
void gisCloseAllLayers(bool& anyClosed);

// The files of a layer name: a MIF/MID pair (".mif", ".mid" or no extension), or the files of a
// shapefile set, its .cpg included (outputLetter, when not 0, is the geometry letter an output set
// adds to the name).
std::vector<std::string> layerFileNames(std::string_view name, char outputLetter);

// Ends the run, before anything is written, when the layer to be written under `outputName`
// (shapefile sets named with "_" and the geometry letter) would replace a file of a layer read in
// this run: "ERROR - The <what> layer <name> would replace the input layer <input>...".
void refuseReplacingInputLayer(std::string_view outputName, char geometryLetter, std::string_view what);

}  // namespace gm::gis
