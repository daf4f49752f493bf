// The layers written by the line sampling operations: the long-profile check layer (the cross
// lines searched and the invert and bank points found) and the breakline output and check
// layers. Numbers go into their records in fixed fields; a number too wide for its field is
// written in full, never as asterisks (which no reader takes for a number). Texts are quoted with
// inner quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gis/layers.h"
#include "gridops/breakline.h"
#include "gridops/longprofile.h"

namespace gm::driver {

// ---- Long profiles --------------------------------------------------------------------------

// An open check layer and the object record its writes use.
struct ProfileCheckLayer {
    int gisID = 0;
    gis::GisObject object;
};

// Opens the check layer ("PL") with the attributes Elevation, Type, Label, Chainage and writes
// its header; it declares `charset`, the set of the layer whose labels it carries.
ProfileCheckLayer openProfileCheckLayer(std::string_view name, const core::LayerCharset& charset);

// Writes the check objects of one line: per vertex its invert cross line (samples -wi..wi) and
// its left and right search lines (vertex to +wb, vertex to -wb); then the invert points of all
// vertices; then per vertex its left and right bank points. A result that was not found has no
// point.
void writeProfileCheck(ProfileCheckLayer& layer, const gridops::ProfileLine& line, const grids::GridHeader& h,
                       gridops::SearchWidths w, std::string_view label);

// ---- Breaklines -----------------------------------------------------------------------------

// Opens the output layer ("PL": attributes Z, dZ, Width, Options) and, when checkName is not
// empty, the check layer ("PLR": Z, Count, Options); returns their gisIDs (check 0 without) and
// the object records their writes use. Both carry the breaklines' Options and declare `charset`,
// the set of the breakline layer.
struct BreaklineLayers {
    int output = 0;
    int check = 0;
    gis::GisObject outputObject;
    gis::GisObject checkObject;
};
BreaklineLayers openBreaklineLayers(std::string_view outputName, std::string_view checkName,
                                    const core::LayerCharset& charset);

// One elevation point of the output layer: Z, dZ 0, Width 0, the options.
void writeBreaklinePoint(BreaklineLayers& layers, double x, double y, float z, std::string_view options);
// The densified line of the output layer: Z 99999, dZ 0, its width and options.
void writeBreaklineLine(BreaklineLayers& layers, const std::vector<double>& x, const std::vector<double>& y,
                        float width, std::string_view options);
// The check objects of one vertex: a transect line (Z 99999, count -99) and its cell point; or a
// buffer's cell point and its polygon with the elevation found (99999 when its window left the
// DEM, NODATA_value when no cell counted) and the count.
void writeBreaklineCheck(BreaklineLayers& layers, const gridops::BreaklineSample& s, float nodata,
                         std::string_view options);

}  // namespace gm::driver
