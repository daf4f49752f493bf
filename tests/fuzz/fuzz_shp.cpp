// The SHP/SHX/DBF reader on hostile layers: the .shp, the separator, the .shx, the separator,
// the .dbf. The first byte says whether all vertices are read.
#include <cstdint>

#include "fuzz_layers.h"
#include "fuzz_support.h"

using namespace gm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::runOne([&] {
        auto parts = fuzz::splitInput(data + 1, size - 1, 3);
        const std::string path = fuzz::writeScratch("l.shp", parts[0]);
        fuzz::writeScratch("l.shx", parts[1]);
        fuzz::writeScratch("l.dbf", parts[2]);
        fuzz::readWholeLayer(path, (data[0] & 1) != 0);
    });
    return 0;
}
