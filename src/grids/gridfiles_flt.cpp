// Binary float grids: the .flt values (little-endian, in storage order) and the .hdr beside them.
#include <string>

#include "core/paths.h"
#include "platform/console.h"
#include "platform/files.h"
#include "core/units.h"
#include "grids/gridformats.h"

namespace gm::grids::gridio {

using core::console;

std::string fltHeaderName(std::string_view file) {
    return companionName(core::FILEFOLDERPATH(file) + core::FILENAME(file) + ".hdr");
}

void readFltValues(std::string_view file, Grid& values) {
    // The .flt holds the values in storage order, read in one transfer.
    int flt = 0;
    core::OPENFREEUNIT(flt, "BI", file);
    const core::IoStatus st = core::unitFile(flt).readArray(values.data(), std::size_t(values.size()));
    if (st != core::IoStatus::Ok) gridDataFailure();
    core::CLOSER(flt);
}

void writeFltValues(int hdrUnit, const std::string& base, const Grid& values) {
    core::unitFile(hdrUnit).writeLine("byteorder LSBFIRST");
    core::CLOSER(hdrUnit);
    int unit = 0;
    core::OPENFREEUNIT(unit, "BO", base + ".flt");
    console().line("\nWriting FLT grid...");
    core::unitFile(unit).writeArray(values.data(), std::size_t(values.size()));
    console().line("Finished writing FLT grid.");
    core::CLOSER(unit);
}

}  // namespace gm::grids::gridio
