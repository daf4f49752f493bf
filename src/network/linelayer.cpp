/*
 * Hands the object's number and data line to the shared GIS attribute-failure report, which ends
 * the run.
 */
#include "network/linelayer.h"

#include "gis/gislayer_io.h"

namespace gm::network {

void attributeReadFailure(std::string_view heading, int gisID, const gis::LineObject& object, int position) {
    gis::gisAttributeLineFailure(heading, gisID, object.objectNumber, object.record, position);
}

}  // namespace gm::network
