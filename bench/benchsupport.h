// Shared pieces of the benchmark programs: a scratch folder, the 10 water-level grids the grid
// operations are measured on, reading a grid file, and running the gridmorph program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/units.h"
#include "grids/gridfiles.h"
#include "platform/console.h"

namespace gmbench {

// A failed allocation ends the benchmark.
inline void need(int status) {
    if (status != 0) std::abort();
}

// A fresh folder in the temporary folder, removed with the object.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& stem) {
        path = std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        gm::core::INITFILEUNITS(1000);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// `count` ASCII grids of rows x cols (3 decimals) named h_101.asc, h_102.asc, ... in folder:
// flood levels of one event under different storms, about 5 % dry (NODATA -9999) cells.
inline std::vector<std::string> writeLevelGrids(const std::filesystem::path& folder, int count, int rows,
                                                int cols, unsigned seed) {
    std::vector<std::string> names;
    gm::platform::console().startCapture();
    gm::grids::Grid grid;
    need(grid.allocate(rows, cols));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int k = 1; k <= count; ++k) {
        for (float& v : grid) v = noise(rng) < -0.45f ? -9999.0f : 10.0f + float(k) * 0.01f + noise(rng);
        std::string base = (folder / ("h_" + std::to_string(100 + k))).string();
        gm::grids::WRITEGRID(1, base, cols, rows, 300000.0, 6000000.0, 5.0, -9999.0f, grid, "", 3);
        names.push_back(base + ".asc");
    }
    gm::platform::console().stopCapture();
    return names;
}

// Header and values of a grid file into grid (console lines dropped).
inline void readGridFile(const std::string& name, gm::grids::Grid& grid) {
    gm::platform::console().startCapture();
    gm::grids::GridHeader h;
    gm::grids::READGRIDHEADER(name, h);
    need(grid.allocate(h.nrows, h.ncols));
    gm::grids::READGRIDDATA(name, h.unit, h.format, grid, h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                            h.skipBytes);
    gm::platform::console().stopCapture();
}

// Runs gridmorph with args in folder (standard input and output to /dev/null); a failed run
// ends the benchmark. Returns the peak resident memory in kilobytes.
inline long runGridmorphIn(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> command{GM_EXE};
    command.insert(command.end(), args.begin(), args.end());
    return runInFolder(folder.string(), command).ru_maxrss;
}

}  // namespace gmbench
