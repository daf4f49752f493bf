// The grid readers on hostile files: the first byte picks an ASCII grid (even) or a binary float
// grid (odd; the .hdr, then the separator, then the .flt bytes). A grid that reads is written
// back in both formats. Broken files must end through the fatal exit, never crash, read or
// write out of bounds, or reserve memory their size cannot justify.
#include <cstdint>

#include "fuzz_support.h"
#include "grids/grid.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"

using namespace gm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool flt = (data[0] & 1) != 0;
    fuzz::runOne([&] {
        std::string path;
        if (flt) {
            auto parts = fuzz::splitInput(data + 1, size - 1, 2);
            fuzz::writeScratch("g.hdr", parts[0]);
            path = fuzz::writeScratch("g.flt", parts[1]);
        } else {
            path = fuzz::writeScratch("g.asc",
                                      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        }
        fuzz::writeScratch("g.prj", "");
        grids::GridHeader h;
        grids::READGRIDHEADER(path, h);
        grids::Grid g, filled;
        grids::CHECKALLOCATION(g.allocate(h.nrows, h.ncols));
        // As the operations allocate their result grids: every cell set to the NODATA value,
        // so a size that the header check let through shows as memory past the RSS limit.
        grids::CHECKALLOCATION(filled.allocate(h.nrows, h.ncols, h.NODATA_value));
        grids::READGRIDDATA(path, h.unit, h.format, g, h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                            h.skipBytes);
        const std::string out = fuzz::scratch("out");
        grids::WRITEGRID(1, out, h.ncols, h.nrows, h.xllcorner, h.yllcorner, h.cellsize, h.NODATA_value, g,
                         h.projection, (data[0] >> 1) % 8);
        grids::WRITEGRID(2, out, h.ncols, h.nrows, h.xllcorner, h.yllcorner, h.cellsize, h.NODATA_value, g,
                         h.projection, -1);
    });
    return 0;
}
