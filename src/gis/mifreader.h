// Reading MapInfo MIF/MID layers: opening the pair, the header with its attribute list and
// Delimiter, the next object and its kind, the object's coordinates, and the .mid records.
//
// The reader is line-driven and forgiving: it looks for a few keywords and skips every line it
// does not need (styles, bounds, unsupported coordinates). Every error ends the run with a
// numbered message (see gisFatal in layers.h).
//
// Coordinates go into caller vectors x and y: position p at x[p-1]. The vectors grow as needed
// up to maxNodes positions. A region read with all vertices comes back in the region layout:
// ring k occupies its n(k) vertices (and its first vertex again when the file leaves the ring
// open) followed by a copy of its second vertex, ir(k) (the part end) is the position of the
// ring's last vertex, and nNodes is the sum of those counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gis/layers.h"

namespace gm::gis {

// Opens the .mif/.mid pair of a layer name for mode "I " (read) or "O " (create). The names
// roads, roads.mif and roads.MID all open roads.mif and roads.mid. With allowDbfCsv the name is
// opened alone on midUnit (an attribute table), mifUnit staying 0.
void OpenmifFile(std::string_view fileName, int& mifUnit, int& midUnit, std::string_view mode,
                 bool allowDbfCsv);
// The .mif that OpenmifFile opens to read the layer of that name: the name's .mif as found on
// disk (the name itself, else the file of its folder that matches it ignoring case), or that name
// when there is none. Opens and prints nothing.
std::string mifInputFile(std::string_view fileName);

// Reads the header of the layer's .mif: the .mid delimiter of its Delimiter line, the character
// set of its Charset line (header.charset; the first such line counts), the Transform clause
// of a Transform line outside the attribute block (header.mifTransform, mifReadTransform), the attribute
// count of its "Columns" line and one name and type word per attribute (printed on the
// console), and leaves the .mif just after the "Data" line. Nothing happens when mifUnit < 1.
void mifReadHeader(GisLayerHeader& header);

// Finds the next object of the .mif from its position: sets the object's kind flag, keyword,
// count (itemCount of MULTIPOINT and PLINE MULTIPLE, nr of REGION) and its center flag; line
// is the object line, rest the text after its keyword. A PLINE MULTIPLE of one section is typed
// as a pline (the keyword stays "PLINE MULTIPLE"): it is read as the polyline of its section.
// False when the file ended first. The caller resets the object with gisObjectInitialise before.
bool mifReadObjectType(int mifUnit, std::string& line, std::string& rest, GisObject& object);

// Reads the coordinates of the object just found by mifReadObjectType (rest: the text after
// its keyword), each pair through the header's Transform clause (the layer header's
// mifTransform, which keeps the file's values the clause was applied to: an item the file leaves
// empty keeps the file's value read before it, as without a clause, so the clause is applied once
// to every coordinate). With allVertices, a point (or a multipoint's first) fills position 2 with
// its copy too; with allVertices false only the first vertex is read and the other vertex lines
// are skipped. A region's Center line, when it follows the region's style lines, gives
// xRef, yRef and sets centreMissing false. Always true when it returns.
bool mifReadObject(int mifUnit, MifTransform& transform, std::string& rest, GisObject& object,
                   std::vector<double>& x, std::vector<double>& y, int maxNodes, int& nNodes,
                   bool& centreMissing, double& xRef, double& yRef, bool allVertices);

// The region of a Rect just read by mifReadObject (its two corners at positions 1 and 2): positions
// 1 to 6 take the corners (xmin ymin) (xmax ymin) (xmax ymax) (xmin ymax) (xmin ymin) and the copy of
// the second, each coordinate with the file's value the Transform clause keeps under it, as the
// reader keeps it for the places it reads: an item a later object leaves empty keeps the file's
// value there, and the clause is applied to it once.
void mifRectCorners(MifTransform& transform, std::vector<double>& x, std::vector<double>& y);

// False when requested <= limit; otherwise ERROR 0310 naming both, then the object being read
// (gisObjectBeingRead) followed by `counted`, how the count is made (gisRingsCounted,
// gisPartCounted), and the run ends.
bool mifNodeLimitError(int requested, int limit, std::string_view counted = {});

// Reads the next .mid line of a MIF layer into line as a comma-separated data line, as the
// callers read it: with the header's delimiter a comma, the line as it stands; with another
// delimiter its values separated by commas. An unquoted value holding a comma, a blank between
// its characters, a slash or a quote character is given in double quotes (inner double quotes
// doubled), so that a free-form read takes it as one value. False at the end of the file or
// when the read failed.
bool mifReadRecord(const GisLayerHeader& header, std::string& line);

// The comma-separated data line of one .mid line with the given delimiter (see mifReadRecord).
void mifRecordToDataLine(std::string_view midLine, char delimiter, std::string& dataLine);

}  // namespace gm::gis
