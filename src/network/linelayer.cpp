#include "network/linelayer.h"

#include "core/say.h"
#include "gis/gislayer_io.h"

namespace gm::network {

void attributeReadFailure(std::string_view heading, int gisID, const gis::LineObject& object, int position) {
    core::failWithLine(heading, object.record,
                       "   In " + gis::gisAttributeOfObject(gisID, object.objectNumber, position));
}

}  // namespace gm::network
