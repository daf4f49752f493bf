// The projection of an input GIS layer, taken for the layers a run writes.
//
// gis_get_projection(fileName, coordSysText, projectionText) decides the layer's format from the
// name's extension and copies one line into the projection text of that format:
// - ".shp" (any case): the first line holding "PROJCS" of the ".prj" beside it (same folder and
//   name; found by exact name, then case-insensitively) goes into projectionText;
// - ".mif" (any case): the first line holding "CoordSys" of the file itself (header and data
//   alike) goes into coordSysText. A ".mid" name, or a name without extension, stands for the
//   ".mif" file of that layer.
// The other text keeps its value. The line is kept whole, however long, trimmed of surrounding
// blanks. Any failure (other extension, no .prj, no such line, a read error) prints its message
// and ends the run through EXITS; a missing .mif is asked for again by the open routine.
//
// Callers normally use the one-argument form, which fills the shared texts gis::mifCoordSys()
// and gis::shpProjection() that the layer writers put into every layer they write.
#pragma once

#include <string>
#include <string_view>

namespace gm::gis {

void gis_get_projection(std::string_view fileName, std::string& coordSysText, std::string& projectionText);
void gis_get_projection(std::string_view fileName);

// A projection is not carried from one layer format to the other: a MIF layer written while no
// CoordSys line was read takes this one, which OGR and the program read and which keeps the
// coordinates as they are; a shapefile written while no projection text was read gets no .prj.
inline constexpr std::string_view kCoordSysWithoutProjection =
    "CoordSys NonEarth Units \"m\" Bounds (-9999999, -9999999) (9999999, 9999999)";
// The WARNING that the layer `layer` (a MIF layer, or a shapefile) carries no projection, though
// one was read in the other format.
void warnProjectionNotCarried(std::string_view layer, bool mif);

}  // namespace gm::gis
