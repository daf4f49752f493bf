// Writing MapInfo MIF/MID layers: the header from the attribute definition and the CoordSys
// line, the objects from the object record and the vertex buffer, and the .mid records.
//
// Numbers: counts left-adjusted; coordinates right-aligned in 16 characters with 6 decimals
// (3 for the box of a Text object). A coordinate that does not fit its field is written in
// full with one blank before it, so two numbers never run together and no number is lost to
// asterisks.
#pragma once

#include <string>
#include <string_view>

#include "gis/layers.h"

namespace gm::gis {

// Writes the .mif header: Version, Charset (the MapInfo name of `charset`, see mifCharsetName:
// "WindowsLatin1" when nothing is declared, and, with a WARNING that it does not say the set of
// the layer's text, for a set MapInfo has no name for), Delimiter, mifCoordSys, "Columns " and the
// count, one line per attribute (see mifColumnType), "Data" and an empty line.
void mifWriteHeader(const GisAttributeDefinition& definition, int mifUnit,
                    const core::LayerCharset& charset = {});

// Writes one object from the record (its first kind flag among point, multiPoint, line, pline,
// plineMultiple, region, text, none; nr and ir for multiple polylines and regions, ir(k) being
// the first vertex of part k) and the vertex buffer, then the style lines (not after none).
// The string of a Text object (gisDataLine) is written in double quotes unless it stands in
// them already: unquoted, no MIF reader (this one included) takes it as a string, and one that
// begins with an object keyword would be read back as another object.
// A kind that is not written ends the run with ERROR 0350.
void mifWriteObject(const GisObject& object, int mifUnit, std::string_view styleLine1,
                    std::string_view styleLine2);

// Writes the .mid record of one object from a caller's data line (values separated by commas,
// texts in double quotes); see mifRecordLine.
void mifWriteRecord(int midUnit, std::string_view dataLine);

// The type clause of a column line as standard MIF readers take it: a type word that already
// holds "(" as given; Char with its width (254 when the width is below 1 or above 254); Decimal
// with its width (20 below 1) and 0 decimals; Integer, SmallInt, Float, Date, Logical and the
// other MapInfo types without a width; any other word followed by "(width)" when the width is
// at least 1.
std::string mifColumnType(std::string_view typeWord, int width);

// The .mid line of a caller's data line: the line trimmed; a value with a comma or a double
// quote inside is given in double quotes with every inner quote doubled (a quote pair already
// doubled inside a quoted value is kept), so that it reads back as written.
std::string mifRecordLine(std::string_view dataLine);

}  // namespace gm::gis
