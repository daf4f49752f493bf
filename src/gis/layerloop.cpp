#include "gis/layerloop.h"

#include "core/exits.h"
#include "core/say.h"
#include "gis/gislayer_io.h"

namespace gm::gis {

void forEachObject(int gisID, const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                   const std::function<void(const LineObject&)>& take) {
    // The vertex buffers of this call, reused by every object.
    std::vector<double> x, y;
    std::string record;
    GisObject& object = gisO_();
    int objectNumber = 0;
    while (!gisLayer(gisID).gisEndOfData) {
        if (!gisObjectType(gisID, object)) continue;
        ++objectNumber;
        gisReadRecord(gisID, object, record);
        if (gisObjectWithoutGeometry(object)) {
            gisWarnObjectWithoutGeometry(gisID, objectNumber);
            continue;
        }
        if (!wanted(object, objectNumber)) continue;
        int n = 0;
        double xRef = 0.0, yRef = 0.0;
        float angle = 0.0f, length = 0.0f;
        gisReadObject(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef, angle, length, true);
        take(LineObject{record, x, y, n, objectNumber});
    }
}

void forEachLine(int gisID, const std::function<void(const LineObject&)>& take) {
    forEachObject(
        gisID,
        [](const GisObject& object, int) {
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

}  // namespace gm::gis
