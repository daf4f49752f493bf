#include "network/linelayer.h"

#include "core/exits.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_io.h"
#include "gis/layers.h"
#include "network/records.h"

namespace gm::network {

void forEachObject(int gisID, const std::function<bool(const gis::GisObject&)>& wanted,
                   const std::function<void(const LineObject&)>& take) {
    // The vertex buffers of this call, reused by every object.
    std::vector<double> x, y;
    std::string record;
    gis::GisObject& object = gis::gisO_();
    int objectNumber = 0;
    while (!gis::gisLayer(gisID).gisEndOfData) {
        if (!gis::gisObjectType(gisID, object)) continue;
        ++objectNumber;
        gis::gisReadRecord(gisID, object, record);
        if (!wanted(object)) continue;
        int n = 0;
        double xRef = 0.0, yRef = 0.0;
        float angle = 0.0f, length = 0.0f;
        gis::gisReadObject(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef, angle, length, true);
        take(LineObject{record, x, y, n, objectNumber});
    }
}

void forEachLine(int gisID, const std::function<void(const LineObject&)>& take) {
    forEachObject(
        gisID,
        [](const gis::GisObject& object) {
            if (!object.line && !object.pline && !object.plineMultiple) return false;
            if (object.plineMultiple) {
                core::sayAfterEmptyLine(
                    "ERROR - Combined polylines not yet supported.  Please disaggregate.");
                core::EXITS();
            }
            return true;
        },
        take);
}

void attributeReadFailure(std::string_view heading, std::string_view line) {
    core::sayAfterEmptyLine(heading);
    core::sayBetweenBlanks(core::TRIMF(line));
    core::EXITS();
}

}  // namespace gm::network
