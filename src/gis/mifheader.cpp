// MIF header helpers.
#include "gis/mifheader.h"

#include <cmath>

#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "platform/console.h"
#include "platform/files.h"

namespace gm::gis {

namespace {

constexpr std::size_t kHeaderLineCut = 1000;  // CoordSys, copy and attribute lines
constexpr std::size_t kSearchLineCut = 100;   // "Data" and "Columns" searches of the helpers

std::string_view firstChars(std::string_view line, std::size_t cut) {
    return line.size() > cut ? line.substr(0, cut) : line;
}

// The warning, then the pause.
void warnAndPause(std::string_view line1, std::string_view line2 = {}) {
    gisReport(line1, 1, line2);
    core::PAUSERUN();
}

// The four numbers of a Transform clause, read as GDAL reads them: a run of blanks, tabs and
// commas is one separator, so an empty item between commas (or a comma after the word) is no
// item. False unless exactly four numbers stand there (a slash is an item too).
bool readClauseNumbers(std::string_view text, double (&v)[4]) {
    core::FreeFormScanner scan(text);
    int got = 0;
    for (;;) {
        double d = 0.0;
        switch (scan.scanDouble(d)) {
            case core::Scan::null: continue;
            case core::Scan::value:
                if (got == 4) return false;
                v[got++] = d;
                continue;
            case core::Scan::end: return got == 4;
            default: return false;  // a slash, or an item that is no number
        }
    }
}

}  // namespace

// TRIMF left-adjusts the line and only a blank, not a tab, splits name from type. For example, "
// Rain Float  " gives "Rain" and "Float". A line without a blank gives the whole text as the name
// and an empty type, because substr(0, npos) takes everything.
void mifSplitAttributeLine(std::string_view line, std::string& name, std::string& type, std::size_t nameCut,
                           std::size_t typeCut) {
    std::string text = core::TRIMF(line);
    std::string_view t = text;
    std::size_t blank = t.find(' ');
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : t.substr(blank + 1);
    name.assign(firstChars(t.substr(0, blank), nameCut));
    type.assign(core::withoutTrailingBlanks(firstChars(rest, typeCut)));
}

FlagSearch findLineWithFlag(platform::FileUnit& file, std::string_view flag, std::size_t cut,
                            std::string& line, const std::function<void(std::string_view)>& eachLine) {
    // The seed makes the loop's first test fail on a line that holds no flag, so at least one line
    // is read unless the file is already at its end.
    line = "XXX";
    // The flag test comes before the end test, so a flag on the file's last line is still found.
    while (!core::FLAGEXISTS(firstChars(line, cut), flag) && !file.atEnd()) {
        if (file.readLine(line) != platform::IoStatus::Ok) return FlagSearch::failed;
        if (eachLine) eachLine(line);
    }
    // This re-test tells a found flag apart from a search that stopped at the end of the file.
    return core::FLAGEXISTS(firstChars(line, cut), flag) ? FlagSearch::found : FlagSearch::notFound;
}

bool gisGotoBeginningOfAttributes(int gisID, int& count) {
    GisLayerEntry& slot = gisLayer(gisID, "gisGotoBeginningOfAttributes");
    // The header's mifUnit is used only for layers in MIF format.
    if (slot.gisLayerFormat != kGisFormatMif) gisShouldNotBeHere("gisGotoBeginningOfAttributes");
    return mifReadColumns(gisLayerHeader(gisID).mifUnit, count);
}

void gisReadAttributeDefinition(int gisID) {
    GisLayerEntry& slot = gisLayer(gisID, "gisReadAttributeDefinition");
    if (slot.gisLayerFormat != kGisFormatMif) gisShouldNotBeHere("gisReadAttributeDefinition");
    mifReadAttributeDefinition(gisLayerHeader(gisID).mifUnit, gisCommon().gisAttributeDef);
}

std::string gisNormaliseProjection(std::string_view projection) {
    // Letters are raised to upper case before spaces, tabs and quotes are removed, so ' CoordSys
    // Earth "m" ' and 'coordsys earth m' both compare as COORDSYSEARTHM.
    return core::TRIMF(core::REMOVEQUOTES(core::REMOVETABS(core::REMOVESPACES(core::UPPERCASE(projection)))));
}

std::string mifFindCoordSys(int unit) {
    std::string line;
    // The search starts from the unit's current position without rewinding, which is why
    // OpenmifFile rewinds the unit after calling this.
    FlagSearch found = findLineWithFlag(core::unitFile(unit), "CoordSys", kHeaderLineCut, line);
    if (found == FlagSearch::failed) {
        gisReport("WARNING 0306 - Problems finding CoordSys line in .mif file.");
        return {};
    }
    // A header without a CoordSys line gives a blank result and no warning.
    if (found == FlagSearch::notFound) return {};
    return std::string(core::withoutTrailingBlanks(firstChars(line, kHeaderLineCut)));
}

std::string mifReadCoordSysLine(std::string_view fileName) {
    // The result starts as the fallback, so a missing file, a failed read and a file without a
    // CoordSys line all return it.
    std::string result(kMifFallbackCoordSys);
    std::string name = core::TRIMF(fileName);
    std::string existing = platform::resolveExistingPath(name);
    if (!platform::fileExists(existing)) {
        warnAndPause("WARNING 0307 - No MapInfo Projection or mif header file " + name + " found.",
                     "               Non-Earth Coordinates will be used.  [mifReadCoordSysLine]");
        return result;
    }
    int unit = 0;
    // The unit opened here is closed before returning, whatever the search found.
    core::OPENFREEUNIT(unit, "I ", existing);
    std::string line;
    FlagSearch found = findLineWithFlag(core::unitFile(unit), "CoordSys", kHeaderLineCut, line);
    if (found == FlagSearch::failed) {
        warnAndPause("WARNING 0312 - Problems finding CoordSys line in .mif file");
    } else if (found == FlagSearch::found) {
        result = std::string(core::withoutTrailingBlanks(firstChars(line, kHeaderLineCut)));
    }
    core::CLOSER(unit);
    return result;
}

void mifFindData(int unit) {
    if (unit < 1) return;
    platform::FileUnit& file = core::unitFile(unit);
    // findLineWithFlag reads on from the current position, so rewinding makes the search start at
    // the first line even after earlier reads.
    file.rewind();
    std::string line;
    if (findLineWithFlag(file, "Data", kSearchLineCut, line) != FlagSearch::found) {
        gisFatal("ERROR 0313 - Could not find start of \"Data\" block in .mif file.");
    }
}

bool mifReadColumns(int unit, int& count) {
    platform::FileUnit& file = core::unitFile(unit);
    file.rewind();
    std::string line;
    if (findLineWithFlag(file, "Columns", kSearchLineCut, line) != FlagSearch::found) {
        warnAndPause("WARNING 0315 - Problems finding start of attribute definitions in .mif file");
        return false;
    }
    std::string_view text = firstChars(line, kSearchLineCut);
    int value = 0;
    // The count is read from what follows the first seven characters, the length of "Columns". For
    // example, "Columns 3" leaves " 3" and gives 3, while a line that is "Columns" alone gives the
    // warning.
    if (text.size() <= 7 || !core::readList(text.substr(7), value)) {
        warnAndPause("WARNING 0314 - Problems reading number of attributes in .mif file");
        return false;
    }
    // count is written only on success, so on false it keeps the caller's value.
    count = value;
    return true;
}

void mifReadAttributeDefinition(int unit, GisAttributeDef& definition) {
    std::string line;
    if (core::unitFile(unit).readLine(line) != platform::IoStatus::Ok) {
        gisFatal("ERROR 0316 - Could not read attribute definitions in .mif file");
    }
    // Names are cut to 256 characters and types to 24. For example, "Station_Name Char(40)" gives
    // "Station_Name" and "Char(40)".
    mifSplitAttributeLine(firstChars(line, kHeaderLineCut), definition.name, definition.type, 256, 24);
}

void mifCopyHeader(int inputUnit, int outputUnit) {
    platform::console().line("Copying header info from file unit " + core::AINTEGER(inputUnit) + " to " +
                             core::AINTEGER(outputUnit) + "...");
    platform::FileUnit& in = core::unitFile(inputUnit);
    platform::FileUnit& out = core::unitFile(outputUnit);
    // Copying always starts at the input's first line, whatever was read from it before.
    in.rewind();
    std::string line;
    while (!in.atEnd()) {
        platform::IoStatus status = in.readLine(line);
        // An end status or any other failed read ends the run, so a header with no "Columns" line
        // cannot be copied.
        if (status == platform::IoStatus::End)
            gisFatal("ERROR 0302 - End of File encountered (mifCopyHeader)");
        if (status != platform::IoStatus::Ok) gisFatal("ERROR 0301 - Reading data (mifCopyHeader)");
        std::string_view text = firstChars(line, kHeaderLineCut);
        // The "Columns" line and the attribute lines after it are not copied; the loop stops
        // before writing them.
        if (core::FLAGEXISTS(text, "Columns")) break;
        // A Transform line is dropped because the reader hands out coordinates already through the
        // clause. Copying the line would make the copy's objects pass through it a second time.
        if (mifIsTransformLine(text)) continue;
        out.writeLine(core::withoutTrailingBlanks(text));
    }
}

bool mifIsTransformLine(std::string_view line) {
    constexpr std::string_view word = "TRANSFORM";
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return false;
    // The word ends at a blank, a tab or a comma. So "  transform,1,1,0,0" tests "transform" and
    // is true, while "Transforms 1 1 0 0" is false.
    std::size_t end = line.find_first_of(" \t,", begin);
    if (end == std::string_view::npos) end = line.size();
    return core::UPPERCASE(line.substr(begin, end - begin)) == word;
}

bool mifReadTransform(std::string_view line, int lineNumber, std::string_view fileName,
                      MifTransform& transform) {
    if (!mifIsTransformLine(line)) return false;
    // mifIsTransformLine has just proved that the first word is exactly nine letters long, so this
    // index falls right after that word.
    const std::size_t numbers = line.find_first_not_of(" \t") + std::string_view("TRANSFORM").size();
    // The result is built in a local and is moved into transform only after every check has
    // passed.
    MifTransform t;
    t.given = true;
    t.where = "Line " + core::AINTEGER(lineNumber) + " of " + std::string(fileName) + ", " +
              core::inQuotes(core::TRIMF(line));
    // Slots that the clause leaves unread hold 0, but the later test on read rejects such a clause
    // anyway.
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    const bool read = readClauseNumbers(line.substr(numbers), v);
    t.xMultiplier = v[0];
    t.yMultiplier = v[1];
    t.xDisplacement = v[2];
    t.yDisplacement = v[3];
    // A number such as 1e400 reads as infinite and is refused here along with any NaN.
    if (!read || !std::isfinite(t.xMultiplier) || !std::isfinite(t.yMultiplier) ||
        !std::isfinite(t.xDisplacement) || !std::isfinite(t.yDisplacement)) {
        gisFatal("ERROR - " + t.where +
                 ", cannot be read: a Transform line gives four finite numbers, Xmultiplier, Ymultiplier, "
                 "Xdisplacement and Ydisplacement, separated by commas or blanks.");
    }
    // For example, "Transform 0, 1, 335000, 6252000" would turn every x of the file into 335000.
    if (t.xMultiplier == 0.0 || t.yMultiplier == 0.0) {
        gisFatal("ERROR - " + t.where +
                 ", has a multiplier of 0, which would read every coordinate of the file as its "
                 "displacement.");
    }
    transform = std::move(t);
    return true;
}

}  // namespace gm::gis
