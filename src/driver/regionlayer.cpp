#include "driver/regionlayer.h"

#include <cmath>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/say.h"
#include "driver/console_lines.h"
#include "gis/gislayer_io.h"
#include "gis/layers.h"

namespace gm::driver {

namespace {
constexpr int kMaxRegionVertices = 1000000;
}

void forEachRegionObject(int gisID, const std::function<void(RegionObject&)>& onRegion) {
    RegionObject region;
    gis::GisObject& object = gis::gisO_();
    while (!gis::gisLayer(gisID).gisEndOfData) {
        if (!gis::gisObjectType(gisID, object)) continue;
        ++region.objectNumber;
        gis::gisReadRecord(gisID, object, region.record);
        if (!object.region) continue;
        if (object.nr > 1) {
            sayAfterEmptyLine("ERROR - Multiple region objects not yet supported.  Please "
                              "disaggregate / remove holes.");
            core::EXITS();
        }
        double xRef = 0.0, yRef = 0.0;
        float angle = 0.0f;
        region.n = 0;
        gis::gisReadObject(gisID, object, region.x, region.y, kMaxRegionVertices, region.n, xRef,
                           yRef, angle, angle, true);
        // A coordinate that is not a number drops out of every bound and inside test, so the
        // region would be cut with a side missing: refuse it.
        for (int k = 0; k < region.n; ++k) {
            if (std::isfinite(region.x[k]) && std::isfinite(region.y[k])) continue;
            sayAfterEmptyLine("ERROR - Vertex " + core::AINTEGER(k + 1) + " of object " +
                              core::AINTEGER(region.objectNumber) + " of GIS layer " +
                              std::string(gis::gisLayer(gisID).gisLayerName) +
                              " is not a finite number.");
            core::EXITS();
        }
        onRegion(region);
    }
}

void attributeLineError(std::string_view layer, int objectNumber, std::string_view line) {
    sayAfterEmptyLine("ERROR - Reading the attributes of object " + core::AINTEGER(objectNumber) +
                      " of GIS layer: " + std::string(core::withoutTrailingBlanks(layer)));
    say("");
    say(core::withoutTrailingBlanks(core::TRIMF(line)));
    say("");
    core::EXITS();
}

void checkAttributeFileName(std::string_view name, std::string_view objectText) {
    const std::string_view n = core::withoutTrailingBlanks(name);
    std::string reason;
    if (n.empty()) {
        reason = "it is blank";
    } else if (n == "." || n == "..") {
        reason = "it names a folder";
    } else {
        for (const char ch : n) {
            const unsigned char u = static_cast<unsigned char>(ch);
            if (ch == '/' || ch == '\\') reason = "it holds a folder separator";
            else if (ch == ':') reason = "it holds a drive colon";
            else if (u < 0x20 || u == 0x7f) reason = "it holds a control character";
            if (!reason.empty()) break;
        }
    }
    if (reason.empty()) return;
    std::string shown;
    for (const char ch : n) {
        const unsigned char u = static_cast<unsigned char>(ch);
        shown += (u < 0x20 || u == 0x7f) ? '?' : ch;
    }
    sayAfterEmptyLine("ERROR - The name " + core::inQuotes(shown) + " of " + std::string(objectText) +
                      " cannot name a file in the output folder: " + reason + ".");
    core::EXITS();
}

}  // namespace gm::driver
