// The grid frame's own reading and writing, without any per-cell work: the yardstick for the
// grid operations, timed side by side with them by bench/grid_ops.sh.
//
//   bench_frame_io make <name> <nrows> <ncols> <seed>   writes a random ASCII grid (3 decimals,
//                                                        about 5 % NODATA cells) as <name>.asc
//   bench_frame_io copy <asc|flt> <outputs> <input>...  reads every input (header and values) and
//                                                        writes the first one <outputs> times
//                                                        (out1, out2, ...) in the given format
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/units.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "platform/console.h"

using namespace gm;

namespace {

int make(const std::string& name, int nrows, int ncols, unsigned seed) {
    grids::Grid grid;
    grids::CHECKALLOCATION(grid.allocate(nrows, ncols));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(0.0f, 50.0f);
    std::uniform_int_distribution<int> percent(0, 99);
    for (float& v : grid) v = percent(rng) < 5 ? -9999.0f : level(rng);
    grids::WRITEGRID(1, name, ncols, nrows, 300000.0, 6000000.0, 5.0, -9999.0f, grid, "", 3);
    return 0;
}

int copy(int format, int outputs, const std::vector<std::string>& inputs) {
    std::vector<grids::Grid> grids(inputs.size());
    grids::GridHeader first;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        grids::GridHeader h;
        grids::READGRIDHEADER(inputs[k], h);
        grids::CHECKALLOCATION(grids[k].allocate(h.nrows, h.ncols));
        grids::READGRIDDATA(inputs[k], h.unit, h.format, grids[k], h.ncols, h.nrows, h.NODATA_value,
                            h.msbFirst, h.skipBytes);
        if (k == 0) first = h;
    }
    for (int n = 1; n <= outputs; ++n)
        grids::WRITEGRID(format, "out" + std::to_string(n), first.ncols, first.nrows, first.xllcorner,
                         first.yllcorner, first.cellsize, first.NODATA_value, grids[0], "", 3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    core::INITFILEUNITS(1000);
    platform::console().startCapture();  // the grid routines' console lines are not measured output
    int status = 2;
    if (args.size() == 5 && args[0] == "make") {
        status = make(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()),
                      unsigned(std::atoi(args[4].c_str())));
    } else if (args.size() >= 4 && args[0] == "copy") {
        status = copy(args[1] == "flt" ? 2 : 1, std::atoi(args[2].c_str()),
                      std::vector<std::string>(args.begin() + 3, args.end()));
    }
    platform::console().stopCapture();
    if (status == 2) std::fprintf(stderr, "usage: see the head of bench/frame_io.cpp\n");
    return status;
}
