// Output of the GIS messages held in the message buffer, and the errors that name an object of a
// layer.
#include <cmath>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/layers.h"
#include "platform/console.h"

namespace gm::gis {

void gisWriteMessage(int n) {
    const GisLayerCommon& g = gisCommon();
    const int logUnit = g.gisLogUnit;
    auto emit = [&](std::string_view text) {
        platform::console().line(text);
        if (logUnit > 0) core::unitFile(logUnit).writeLine(text);
    };
    for (int i = 0; i < n; ++i) emit("");
    emit(core::withoutTrailingBlanks(g.GisMessageBuffer[0]));
    for (size_t k = 1; k < g.GisMessageBuffer.size(); ++k) {
        std::string_view line = core::withoutTrailingBlanks(g.GisMessageBuffer[k]);
        if (!core::BLANK(line)) emit(line);
    }
}

void gisReport(std::string_view line1, int n, std::string_view line2) {
    auto& buffer = gisCommon().GisMessageBuffer;
    buffer[0] = std::string(line1);
    buffer[1] = std::string(line2);
    buffer[2].clear();
    buffer[3].clear();
    gisWriteMessage(n);
}

// Unlike gisReport, n comes last here. The message is printed after n empty lines and then EXITS
// ends the run.
void gisFatal(std::string_view line1, std::string_view line2, int n) {
    gisReport(line1, n, line2);
    core::EXITS();
}

// Three lines are printed after one empty line, and then the run ends.
void gisFatalLines(std::string_view line1, std::string_view line2, std::string_view line3) {
    auto& buffer = gisCommon().GisMessageBuffer;
    buffer[0] = std::string(line1);
    buffer[1] = std::string(line2);
    buffer[2] = std::string(line3);
    buffer[3].clear();
    gisWriteMessage(1);
    core::EXITS();
}

std::string gisObjectBeingRead(std::string_view more) {
    // A layer id of 0 means nothing is being read and gives an empty string, so callers can append
    // the result unconditionally. Otherwise the object named is the one numbered by the layer's
    // count of typed objects.
    const int id = gisCommon().gisLayerBeingRead;
    if (id == 0) return {};
    const GisLayerEntry& layer = gisLayer(id);
    return "   In " + gisObjectOfLayer(layer.gisObjectsTyped, layer.gisLayerName) + std::string(more);
}

std::string gisRingsCounted(int rings, std::int64_t gisPoints, bool allRings) {
    // Example: rings 1, points 5 and allRings false give ": the first 1 ring of 5 points as a GIS
    // counts them ...".
    return std::string(": ") + (allRings ? "" : "the first ") + core::AINTEGER(rings) +
           (rings == 1 ? " ring of " : " rings of ") + core::AINTEGER8(gisPoints) +
           " points as a GIS counts them (each ring closed on its first point), held with one point more per "
           "ring.";
}

std::string gisPartCounted() { return ": the vertices of one part of the polyline, as a GIS counts them."; }

void gisCheckFiniteVertices(int gisID, int objectNumber, const std::vector<double>& x,
                            const std::vector<double>& y, int n) {
    // A coordinate that is not a number drops out of every bound, inside and distance test, and an
    // infinite one would reach every output that carries the vertex.
    for (int k = 0; k < n; ++k) {
        // Only the first n entries are checked, so both vectors must hold at least n.
        if (std::isfinite(x[std::size_t(k)]) && std::isfinite(y[std::size_t(k)])) continue;
        // The first non-finite vertex is reported with its 1-based number and ends the run.
        platform::console().lineAfterEmptyLine("ERROR - Vertex " + core::AINTEGER(k + 1) + " of object " +
                                               core::AINTEGER(objectNumber) + " of GIS layer " +
                                               gisLayer(gisID).gisLayerName + " is not a finite number.");
        core::EXITS();
    }
}

std::string gisLayerNamed(std::string_view layerName) {
    return "GIS layer: " + std::string(core::withoutTrailingBlanks(layerName));
}

std::string gisObjectOfLayer(int objectNumber, std::string_view layerName) {
    return "object " + core::AINTEGER(objectNumber) + " of " + gisLayerNamed(layerName);
}

bool gisObjectWithoutGeometry(const GisObject& o) {
    // Checks go in order. "none" wins first. A region then needs at least one ring, and a
    // multipoint or multiple polyline needs at least one item. Any other object has geometry when
    // one of the single kinds is set.
    if (o.none) return true;
    if (o.region) return o.nr < 1;
    if (o.multiPoint || o.plineMultiple) return o.itemCount < 1;
    // A shapefile polyline of no part sets no kind at all.
    return !(o.point || o.line || o.pline || o.ellipse || o.rect || o.roundRect || o.arc || o.text);
}

void gisWarnObjectWithoutGeometry(int gisID, int objectNumber) {
    core::sayAfterEmptyLine("WARNING - An object without geometry is skipped.");
    core::say("   In " + gisObjectOfLayer(objectNumber, gisLayer(gisID).gisLayerName));
}

std::string gisNotTakenWarning(std::string_view taken) {
    return "WARNING - Object is not " + std::string(taken) + " and is being skipped.";
}

void gisWarnObjectPassedOver(int gisID, int objectNumber, const GisObject& object, std::string_view warning) {
    // The trimmed keyword, when there is one, comes before the object's name: "   In <keyword>
    // object 7 of GIS layer: <name>".
    const std::string_view keyword = core::withoutTrailingBlanks(object.keyword);
    core::sayAfterEmptyLine(warning);
    core::say("   In " + (keyword.empty() ? std::string() : std::string(keyword) + " ") +
              gisObjectOfLayer(objectNumber, gisLayer(gisID).gisLayerName));
}

void gisWarnMorePassedOver(int gisID, std::string_view keyword, int count) {
    // Count 1 gives "1 more ... object of ... is passed over", and count 3 gives "3 more ...
    // objects of ... are passed over".
    const bool one = count == 1;
    core::sayAfterEmptyLine("WARNING - ... and " + core::AINTEGER(count) + " more " +
                            (keyword.empty() ? std::string() : std::string(keyword) + " ") +
                            (one ? "object of " : "objects of ") +
                            gisLayerNamed(gisLayer(gisID).gisLayerName) + (one ? " is" : " are") +
                            " passed over.");
}

void gisWarnMoreWithoutGeometry(int gisID, int count) {
    const bool one = count == 1;
    core::sayAfterEmptyLine(
        "WARNING - ... and " + core::AINTEGER(count) +
        (one ? " more object without geometry of " : " more objects without geometry of ") +
        gisLayerNamed(gisLayer(gisID).gisLayerName) + (one ? " is" : " are") + " skipped.");
}

void gisWarnNothingTaken(int gisID, std::string_view what, std::string_view consequence) {
    std::string text = "WARNING - No " + std::string(what) + " is taken from the GIS layer " +
                       core::inQuotes(core::TRIMF(gisLayer(gisID).gisLayerName));
    // An empty consequence leaves the sentence ending at the quoted layer name.
    if (!consequence.empty()) text += ": " + std::string(consequence);
    core::sayAfterEmptyLine(text + ".");
}

namespace {

// Ends the run with `error` after an empty line and the line naming the object, object
// `objectNumber` of the open layer.
[[noreturn]] void refuseObject(int gisID, int objectNumber, const std::string& error) {
    // Uses the same two-line shape as the object warnings, but ends the run.
    core::sayAfterEmptyLine(error);
    core::say("   In " + gisObjectOfLayer(objectNumber, gisLayer(gisID).gisLayerName));
    core::EXITS();
}

}  // namespace

void gisRefuseMultiPartRegion(int gisID, int objectNumber, const GisObject& object,
                              std::string_view forWhat) {
    // A non-region, or a region with fewer than two rings, passes. Two or more rings end the run,
    // whether they are separate parts or holes. forWhat follows "supported" directly, so it needs
    // its own leading space.
    if (!object.region || object.nr < 2) return;
    refuseObject(gisID, objectNumber,
                 "ERROR - Multiple region objects not yet supported" + std::string(forWhat) +
                     ".  Please disaggregate / remove holes.");
}

void gisRefuseMultiPartLine(int gisID, int objectNumber, const GisObject& object) {
    // Only plineMultiple is tested, so a single-part polyline passes.
    if (!object.plineMultiple) return;
    refuseObject(gisID, objectNumber, "ERROR - Combined polylines not yet supported.  Please disaggregate.");
}

}  // namespace gm::gis
