// Finding one's way around a MIF header: the CoordSys line, the "Data" and "Columns" lines,
// the attribute count and definitions, and copying a header to another file.
//
// Every keyword test is FLAGEXISTS: a line counts as the "CoordSys", "Data" or "Columns" line
// as soon as it contains the word anywhere, in any case.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gis/layers.h"
#include "platform/files.h"

namespace gm::gis {

// The CoordSys line used when a named .mif file has none.
inline constexpr std::string_view kMifFallbackCoordSys =
    "CoordSys NonEarth Units \"m\" Bounds(-9999999, -9999999) (9999999, 9999999)";

// For an open MIF layer: mifReadColumns on its .mif unit.
bool gisGotoBeginningOfAttributes(int gisID, int& count);
// For an open MIF layer: mifReadAttributeDefinition on its .mif unit into gisAttributeDef.
void gisReadAttributeDefinition(int gisID);

// The text in upper case without blanks, tabs and quotes, for comparing projections.
std::string gisNormaliseProjection(std::string_view projection);
// From the unit's position on: the first line holding "CoordSys", trimmed; blank when there is
// none (WARNING 0306 when a read fails). The unit is left after the last line read.
std::string mifFindCoordSys(int unit);
// The CoordSys line of a named .mif file, or kMifFallbackCoordSys (with WARNING 0307 and a
// pause when the file does not exist, WARNING 0312 and a pause when a read fails).
std::string mifReadCoordSysLine(std::string_view fileName);
// Rewinds the unit and leaves it just after its "Data" line (ERROR 0313 when there is none).
// A unit below 1 is left alone.
void mifFindData(int unit);
// Rewinds the unit and reads the count of its "Columns" line, leaving the unit at the first
// attribute definition. False (after a warning and a pause) when the line or its count is
// missing.
bool mifReadColumns(int unit, int& count);
// Reads the next line as an attribute definition: the name before the first blank, the type
// word after it (cut to 24 characters). ERROR 0316 when no line can be read.
void mifReadAttributeDefinition(int unit, GisAttributeDef& definition);
// Copies the header lines before the "Columns" line from one unit to another, but a Transform
// line: the objects that follow the copy are written as read, through the clause.
void mifCopyHeader(int inputUnit, int outputUnit);

// Whether the line is a header's Transform line: its first word (after blanks and tabs, up to a
// blank, tab or comma) is "Transform" in any case.
bool mifIsTransformLine(std::string_view line);
// A header line, line `lineNumber` of the .mif `fileName`: false when it is no Transform line;
// otherwise true, with the clause's four numbers in `transform`, read as GDAL reads them (a run
// of blanks, tabs and commas is one separator: "Transform,1,,1,0,0" gives 1, 1, 0, 0). A clause
// that does not give four finite numbers, or gives a multiplier of 0, ends the run: "ERROR - Line
// 4 of gauges.mif, "Transform 0, 1, 335000, 6252000", ..." after an empty line.
bool mifReadTransform(std::string_view line, int lineNumber, std::string_view fileName,
                      MifTransform& transform);

// ---- shared by the MIF header, reader and writer code ----

enum class FlagSearch { found, notFound, failed };
// Reads lines from the file's position until one holds `flag` (FLAGEXISTS on its first `cut`
// characters) or the file is at its end. `line` is left holding the last line read ("XXX"
// when none was read). failed: a read failed.
// eachLine, when given, sees every line read.
FlagSearch findLineWithFlag(platform::FileUnit& file, std::string_view flag, std::size_t cut,
                            std::string& line, const std::function<void(std::string_view)>& eachLine = {});

// An attribute line of a MIF header split into its name (the text before the first blank of
// the left-adjusted line, cut to nameCut characters) and its type word (the text after that
// blank without trailing blanks, cut to typeCut characters; blanks after the first stay).
void mifSplitAttributeLine(std::string_view line, std::string& name, std::string& type, std::size_t nameCut,
                           std::size_t typeCut);

}  // namespace gm::gis
