// The cross-section layer reader: single-part lines of a GIS layer become sections. A layer of
// fewer than 12 attributes is read as cut lines (Name, Distance, Split_TF, Extract_TF,
// Extraction_Method, Buffer_Method, Buffer_Dist), one of 12 or more in the 1d_tab layout
// (Source, Type, Flags, Column_1..Column_6, Z_Increment, Z_Maximum); attributes by position.
#pragma once

#include <string_view>

#include "network/records.h"

namespace gm::network {

// Reads one section layer and appends its lines to the table. The caller has raised
// table.layer_count for this layer. Failures end the run.
void xs_read_sections(std::string_view fileName, CrossSectionTable& table);

}  // namespace gm::network
