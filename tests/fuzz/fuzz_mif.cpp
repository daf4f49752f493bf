// The MIF/MID reader on hostile layers: the .mif, the separator, the .mid. The first byte says
// whether all vertices are read.
#include <cstdint>

#include "fuzz_layers.h"
#include "fuzz_support.h"

using namespace gm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::runOne([&] {
        auto parts = fuzz::splitInput(data + 1, size - 1, 2);
        const std::string path = fuzz::writeScratch("l.mif", parts[0]);
        fuzz::writeScratch("l.mid", parts[1]);
        fuzz::readWholeLayer(path, (data[0] & 1) != 0);
    });
    return 0;
}
