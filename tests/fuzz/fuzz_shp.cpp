// The SHP/SHX/DBF reader on hostile layers: the .shp, the separator, the .shx, the separator,
// the .dbf. The first byte says whether all vertices are read.
#include "fuzz_layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return gm::fuzz::fuzzLayerInput(data, size, {"l.shp", "l.shx", "l.dbf"});
}
