/*
 * Finds the region layers that a rainfall control file names and passes each of their regions to a
 * caller's routine. It also holds helpers that parse a rainfall object's attribute line, show its
 * name and read its vertices. forEachRegionLayer walks the control file and, for each matching
 * line, opens the layer, loops over its polygon objects and calls onRegion. The triangle reader's
 * onRegion then calls readSinglePartRegion on the current object. A layer stays open only while
 * that line's objects are looped.
 */
#include "hydrology/rainlayers.h"

#include <cmath>

#include "core/ctlfile.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "hydrology/rainfall.h"
#include "platform/files.h"

namespace gm::hydrology {

void forEachRegionLayer(const std::string& controlFile, std::string_view keyword, std::string_view what,
                        std::vector<std::string>& layersRead,
                        const std::function<void(gis::LayerObjects& region)>& onRegion,
                        const std::function<void()>& onEnd) {
    auto onLine = [&](core::ControlFile& file) {
        // Returning false leaves the line to the control file's handling of other lines, which
        // passes over it. Returning true marks the line as taken, and this includes a layer named
        // twice.
        if (!core::FLAGEXISTS(file.command(), keyword)) return false;
        const std::string layer = file.fileName();
        // A layer named again is left out: its regions would be taken twice.
        if (!file.noteLayer(what, layer)) return true;
        int id = gis::gisOpenLayer(core::TRIMF(layer), "", "I ", false);
        gis::gisReadHeader(id);
        layersRead.push_back(core::TRIMF(layer));
        // Every object of another kind gets the reader's own warning (an object without geometry
        // among them); the first of each kind are named.
        gis::LayerObjects objects(id, {.what = "polygon",
                                       .wanted = [](const gis::GisObject& candidate,
                                                    int) { return gis::gisTakenAsRegion(candidate); },
                                       .warning = gis::gisNotTakenWarning("a polygon"),
                                       .warnEveryObject = true,
                                       .passOverWithoutGeometry = false});
        while (objects.next()) {
            // The record is cut to the rainfall line length, and multi-part regions are refused,
            // before onRegion sees the object.
            cutRainLine(objects.record(), gis::gisLayerCharset(id));
            gis::gisRefuseMultiPartRegion(id, objects.objectNumber(), objects.object(),
                                          " for rainfall polygons");
            onRegion(objects);
        }
        gis::gisCloseLayer(id);
        return true;
    };
    core::ControlFile(controlFile, core::OtherLines::passOver, kRainLineLength)
        .namesLayersOpenedAs(gis::gisInputLayerFile)
        .read(onLine, onEnd);
}

void readRainAttributes(int gisID, int objectNumber, const std::string& record, std::string& name,
                        core::LayerCharset& nameSet, float& f1, float& f2) {
    const std::string before = name;
    // A factor that is not a finite number would turn every cell it weighs in into NaN.
    const core::ListRead read = core::readList(record, core::TextTarget{name}, f1, f2);
    // failed holds the attribute position that went wrong: the reader's own item on a parse
    // failure, 2 or 3 when F1 or F2 is not finite, and 0 when all are read.
    const int failed = !read ? read.item : !std::isfinite(f1) ? 2 : !std::isfinite(f2) ? 3 : 0;
    if (failed > 0)
        gis::gisAttributeLineFailure("ERROR - Extracting attribute data for GIS object.  Data: ", gisID,
                                     objectNumber, record, failed);
    // An unchanged name keeps its earlier charset, so nameSet is refreshed only when a new name
    // was read.
    if (name == before) return;
    nameSet = gis::gisLayerCharset(gisID);
    // The trimmed length is taken before the cut, so the warning below fires only when the cut
    // removed non-blank characters.
    const std::size_t length = core::withoutTrailingBlanks(name).size();
    core::cutInCharset(name, nameSet, kRainNameLength);
    // Two names that differ only after the length kept would be one name: the cut is said.
    if (core::withoutTrailingBlanks(name).size() < length) {
        core::sayAfterEmptyLine(
            "WARNING - The rainfall name in " + gis::gisAttributeOfObject(gisID, objectNumber, 1) +
            " is longer than " + core::AINTEGER(int(kRainNameLength)) +
            " characters, the length a name keeps; it is read as: " + shownRainName(name, nameSet));
    }
}

std::string shownRainName(std::string_view name, const core::LayerCharset& nameSet) {
    return core::TRIMF(core::textInUtf8(name, nameSet));
}

void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n) {
    // xRef and yRef receive the reader's reference point and are then dropped; n starts at 0
    // before each read.
    double xRef = 0.0, yRef = 0.0;
    n = 0;
    gis::gisReadRegion(gisID, gis::gisO_(), x, y, 1000000, n, xRef, yRef);
    gis::gisCheckFiniteVertices(gisID, objectNumber, x, y, n);
}

}  // namespace gm::hydrology
