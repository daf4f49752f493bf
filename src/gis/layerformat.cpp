// Choosing the format of an open layer slot.
#include "gis/layerformat.h"

namespace gm::gis {

int shapeSetForKind(const GisObject& object) {
    // Checks go in order, so an object with several flags takes the first match. Texts and
    // multipoints share the point set, and none is tested only after every geometry flag.
    if (object.point) return 1;
    if (object.line || object.pline || object.plineMultiple) return 2;
    if (object.region) return 3;
    if (object.text || object.multiPoint) return 1;
    if (object.none) return 0;
    return -1;
}

const LayerFormat& layerFormat(const GisLayerEntry& layer, std::string_view routine) {
    if (layer.gisLayerFormat == kGisFormatMif) return mifLayerFormat();
    if (layer.gisLayerFormat == kGisFormatShp) return shpLayerFormat();
    gisShouldNotBeHere(routine);
}

}  // namespace gm::gis
