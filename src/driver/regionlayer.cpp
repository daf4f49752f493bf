/*
 * Gives the operations that sample grids in regions their shared way of reading region objects
 * from an open input layer, and their checks on the attribute lines those objects carry.
 * forEachRegionObject passes each region from gis::forEachRegion on to the caller, but only after
 * its vertices have been put through gis::gisCheckFiniteVertices. The two checks report through
 * the console or core::failWithLine. checkAttributeFileName then ends the run through core::EXITS.
 */
#include "driver/regionlayer.h"

#include <cmath>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "gis/gislayer_io.h"
#include "gis/layerloop.h"
#include "gis/layers.h"

namespace gm::driver {

void forEachRegionObject(int gisID, const std::function<void(const RegionObject&)>& onRegion) {
    gis::forEachRegion(
        gisID,
        [&](const gis::LineObject& object) {
            // A region with a side missing would be cut wrongly: refuse it.
            gis::gisCheckFiniteVertices(gisID, object.objectNumber, object.x, object.y, object.n);
            // onRegion is reached only after the finite check has returned, so the caller's code
            // sees no object that the check refused.
            onRegion(object);
        },
        {}, false);
}

void attributeLineError(int gisID, std::string_view layer, int objectNumber, std::string_view line,
                        int position) {
    core::failWithLine("ERROR - Reading the attributes of " + gis::gisObjectOfLayer(objectNumber, layer),
                       gis::gisTextInUtf8(gisID, line), "   In " + gis::gisAttributeOfLayer(gisID, position));
}

void checkAttributeFileName(std::string_view name, std::string_view objectText) {
    // Only trailing blanks are dropped, so "a  " is judged as "a" and "   " as blank; leading
    // blanks stay part of the name.
    const std::string_view n = core::withoutTrailingBlanks(name);
    std::string reason;
    if (n.empty()) {
        reason = "it is blank";
    } else if (n == "." || n == "..") {
        reason = "it names a folder";
    } else {
        for (const char ch : n) {
            if (ch == '/' || ch == '\\')
                reason = "it holds a folder separator";
            else if (ch == ':')
                reason = "it holds a drive colon";
            else if (core::isControlChar(ch))
                reason = "it holds a control character";
            // The first character that breaks a rule decides the reason: "a/b:c" is reported for
            // its separator, not its colon.
            if (!reason.empty()) break;
        }
    }
    if (reason.empty()) return;
    // The name is shown through core::dataName with '?' as its second argument, so the message is
    // built from it rather than from the raw bytes.
    sayAfterEmptyLine("ERROR - The name " + core::inQuotes(core::dataName(n, '?')) + " of " +
                      std::string(objectText) + " cannot name a file in the output folder: " + reason + ".");
    core::EXITS();
}

}  // namespace gm::driver
