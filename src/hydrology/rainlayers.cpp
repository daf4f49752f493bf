#include "hydrology/rainlayers.h"

#include "core/ctlfile.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "hydrology/rainfall.h"
#include "platform/files.h"

namespace gm::hydrology {

void forEachRegionLayer(
    const std::string& controlFile, std::string_view keyword,
    const std::function<void(int gisID, int objectNumber, const std::string& record)>& onRegion,
    const std::function<void()>& onEnd) {
    std::string record;
    auto onLine = [&](core::ControlFile& file) {
        if (!core::FLAGEXISTS(file.command(), keyword)) return false;
        file.requireFileName();
        int id = gis::gisOpenLayer(core::TRIMF(file.value()), "", "I ", false);
        gis::gisReadHeader(id);
        gis::GisObject& object = gis::gisO_();
        int objectNumber = 0;
        while (!gis::gisLayer(id).gisEndOfData) {
            if (!gis::gisObjectType(id, object)) continue;
            ++objectNumber;
            gis::gisReadRecord(id, object, record);
            cutRainLine(record);
            if (!object.region) {
                core::sayAfterEmptyLine("WARNING - Object is not a polygon and is being skipped.");
                continue;
            }
            gis::gisRefuseMultiPartRegion(id, objectNumber, object, " for rainfall polygons");
            onRegion(id, objectNumber, record);
        }
        gis::gisCloseLayer(id);
        return true;
    };
    core::ControlFile(controlFile, core::OtherLines::passOver, kRainLineLength).read(onLine, onEnd);
}

void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n) {
    double xRef = 0.0, yRef = 0.0;
    float angle = 0.0f, length = 0.0f;
    n = 0;
    gis::gisReadObject(gisID, gis::gisO_(), x, y, 1000000, n, xRef, yRef, angle, length, true);
    gis::gisCheckFiniteVertices(gisID, objectNumber, x, y, n);
}

}  // namespace gm::hydrology
