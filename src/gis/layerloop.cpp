#include "gis/layerloop.h"

#include "core/exits.h"
#include "core/say.h"
#include "gis/gislayer_io.h"

namespace gm::gis {

int forEachObject(int gisID, std::string_view kind,
                  const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                  const std::function<void(const LineObject&)>& take, bool sayWhenNoneTaken) {
    // The vertex buffers of this call, reused by every object.
    std::vector<double> x, y;
    std::string record;
    GisObject& object = gisO_();
    int objectNumber = 0;
    int taken = 0;
    while (!gisLayer(gisID).gisEndOfData) {
        if (!gisObjectType(gisID, object)) continue;
        ++objectNumber;
        gisReadRecord(gisID, object, record);
        if (gisObjectWithoutGeometry(object)) {
            gisWarnObjectWithoutGeometry(gisID, objectNumber);
            continue;
        }
        if (!wanted(object, objectNumber)) {
            gisWarnObjectPassedOver(gisID, objectNumber, object,
                                    gisNotTakenWarning("a " + std::string(kind)));
            continue;
        }
        int n = 0;
        double xRef = 0.0, yRef = 0.0;
        if (gisTakenAsRegion(object)) {
            gisReadRegion(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef);
        } else {
            float angle = 0.0f, length = 0.0f;
            gisReadObject(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef, angle, length, true);
        }
        ++taken;
        take(LineObject{record, x, y, n, objectNumber});
    }
    if (taken == 0 && sayWhenNoneTaken) gisWarnNothingTaken(gisID, kind);
    return taken;
}

int forEachLine(int gisID, const std::function<void(const LineObject&)>& take) {
    return forEachObject(
        gisID, "line or polyline",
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

int forEachRegion(int gisID, const std::function<void(const LineObject&)>& take, std::string_view forWhat,
                  bool sayWhenNoneTaken) {
    return forEachObject(
        gisID, "region",
        [gisID, forWhat](const GisObject& object, int objectNumber) {
            if (!gisTakenAsRegion(object)) return false;
            gisRefuseMultiPartRegion(gisID, objectNumber, object, forWhat);
            return true;
        },
        take, sayWhenNoneTaken);
}

}  // namespace gm::gis
