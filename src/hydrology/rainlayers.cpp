#include "hydrology/rainlayers.h"

#include <cmath>

#include "core/ctlfile.h"
#include "core/freeform.h"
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
    const std::string& controlFile, std::string_view keyword, std::string_view what,
    const std::function<void(int gisID, int objectNumber, const std::string& record)>& onRegion,
    const std::function<void()>& onEnd) {
    std::string record;
    auto onLine = [&](core::ControlFile& file) {
        if (!core::FLAGEXISTS(file.command(), keyword)) return false;
        const std::string layer = file.fileName();
        // A layer named again is left out: its regions would be taken twice.
        if (!file.noteLayer(what, layer, gis::gisInputLayerFile(layer))) return true;
        int id = gis::gisOpenLayer(core::TRIMF(layer), "", "I ", false);
        gis::gisReadHeader(id);
        gis::GisObject& object = gis::gisO_();
        int objectNumber = 0;
        int regions = 0;
        while (!gis::gisLayer(id).gisEndOfData) {
            if (!gis::gisObjectType(id, object)) continue;
            ++objectNumber;
            gis::gisReadRecord(id, object, record);
            cutRainLine(record, gis::gisLayerCharset(id));
            if (!gis::gisTakenAsRegion(object)) {
                gis::gisWarnObjectPassedOver(id, objectNumber, object, gis::gisNotTakenWarning("a polygon"));
                continue;
            }
            gis::gisRefuseMultiPartRegion(id, objectNumber, object, " for rainfall polygons");
            ++regions;
            onRegion(id, objectNumber, record);
        }
        if (regions == 0) gis::gisWarnNothingTaken(id, "polygon");
        gis::gisCloseLayer(id);
        return true;
    };
    core::ControlFile(controlFile, core::OtherLines::passOver, kRainLineLength).read(onLine, onEnd);
}

void readRainAttributes(int gisID, int objectNumber, const std::string& record, std::string& name,
                        core::LayerCharset& nameSet, float& f1, float& f2) {
    const std::string before = name;
    // A factor that is not a finite number would turn every cell it weighs in into NaN.
    const core::ListRead read = core::readList(record, core::TextTarget{name}, f1, f2);
    const int failed = !read ? read.item : !std::isfinite(f1) ? 2 : !std::isfinite(f2) ? 3 : 0;
    if (failed > 0)
        gis::gisAttributeLineFailure("ERROR - Extracting attribute data for GIS object.  Data: ", gisID,
                                     objectNumber, record, failed);
    if (name == before) return;
    nameSet = gis::gisLayerCharset(gisID);
    core::cutInCharset(name, nameSet, kRainNameLength);
}

std::string shownRainName(std::string_view name, const core::LayerCharset& nameSet) {
    return core::TRIMF(core::textInUtf8(name, nameSet));
}

void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n) {
    double xRef = 0.0, yRef = 0.0;
    n = 0;
    gis::gisReadRegion(gisID, gis::gisO_(), x, y, 1000000, n, xRef, yRef);
    gis::gisCheckFiniteVertices(gisID, objectNumber, x, y, n);
}

}  // namespace gm::hydrology
