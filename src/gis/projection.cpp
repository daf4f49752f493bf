#include "gis/projection.h"

#include "core/exits.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/layers.h"
#include "gis/mifheader.h"
#include "grids/gridfiles.h"
#include "platform/console.h"
#include "platform/files.h"

namespace gm::gis {
namespace {

// Opens `path`, searches it for the first line holding `word` and, when there is one, puts it
// (trimmed; a PROJCS text with the lines it goes on over) into `text` and prints the line after
// `label`. The file is left open on `unit`; a read failure ends the run.
bool takeProjectionLine(const std::string& path, std::string_view word, std::string_view label,
                        std::string& text, int& unit) {
    core::OPENFREEUNIT(unit, "I ", path);
    core::sayAfterEmptyLine("Using " + path + " for setting projection.");
    std::string line;
    const gis::FlagSearch result = gis::findLineWithFlag(core::unitFile(unit), word, std::string::npos, line);
    if (result == gis::FlagSearch::failed) {
        core::sayAfterEmptyLine("ERROR - Reading following line in projection file:");
        core::sayBetweenBlanks(core::TRIMF(line));
        core::EXITS();
    }
    if (result == gis::FlagSearch::notFound) return false;
    text = core::TRIMF(line);
    core::sayAfterEmptyLine(std::string(label) + " Projection: " + text);
    // A well-known text may go on over the lines after its PROJCS line: it is kept whole.
    if (word == "PROJCS") text = grids::wholeProjectionText(text, core::unitFile(unit));
    return true;
}

}  // namespace

void gis_get_projection(std::string_view fileName, std::string& coordSysText, std::string& projectionText) {
    const std::string name = core::TRIMF(fileName);
    core::sayAfterEmptyLine("Getting Projection...");
    const std::string ext = core::FILEEXT(name);

    if (core::ASAME(ext, ".shp")) {
        const std::string prj = platform::resolveExistingPath(core::TRIMF(core::FILENAMEPATH(name)) + ".prj");
        if (!platform::fileExists(prj)) {
            core::sayAfterEmptyLine("ERROR - Projection file does not exist in folder: " + prj);
            core::EXITS();
        }
        int unit = 0;
        const bool found = takeProjectionLine(prj, "PROJCS", "shp", projectionText, unit);
        core::CLOSER(unit);
        if (!found) {
            core::sayAfterEmptyLine("ERROR - Unable to find PROJCS line in " + prj);
            core::EXITS();
        }
        return;
    }

    // A MIF layer: named by its .mif, its .mid, or without extension.
    std::string mif;
    if (core::ASAME(ext, ".mif")) {
        mif = name;
    } else if (core::ASAME(ext, ".mid")) {
        mif = platform::resolveExistingPath(core::TRIMF(core::FILENAMEPATH(name)) + ".mif");
    } else if (core::BLANK(ext) && !name.empty()) {
        mif = platform::resolveExistingPath(name + ".mif");
    } else {
        core::sayAfterEmptyLine("ERROR - Unable to determine gis file type, expecting .mif or .shp. File: " +
                                name);
        platform::console().newline();
        core::EXITS();
    }
    int unit = 0;
    if (takeProjectionLine(mif, "CoordSys", "mif", coordSysText, unit)) {
        core::CLOSER(unit);
        return;
    }
    core::sayAfterEmptyLine("ERROR - Unable to find CoordSys line in " + mif);
    core::EXITS();
}

void gis_get_projection(std::string_view fileName) {
    gis_get_projection(fileName, gis::mifCoordSys(), gis::shpProjection());
}

void warnProjectionNotCarried(std::string_view layer, bool mif) {
    core::sayAfterEmptyLine(
        std::string("WARNING - The ") + (mif ? "MIF layer " : "shapefile ") + core::inQuotes(layer) +
        " carries no projection: the projection read from " + (mif ? "a .prj" : "a MIF CoordSys line") +
        " is not carried across formats. " +
        (mif ? "Its CoordSys line is NonEarth, which keeps the coordinates." : "No .prj is written."));
}

}  // namespace gm::gis
