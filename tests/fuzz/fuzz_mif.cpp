// The MIF/MID reader on hostile layers: the .mif, the separator, the .mid. The first byte says
// whether all vertices are read.
#include "fuzz_layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return gm::fuzz::fuzzLayerInput(data, size, {"l.mif", "l.mid"});
}
