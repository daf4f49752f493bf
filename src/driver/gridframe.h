// The frame that every grid operation runs around its own cell rule: announce, first header,
// allocations with their kilobyte line, reading (each further grid checked against the first),
// row progress, output name and format, writing.
#pragma once

#include <string>
#include <string_view>

#include "grids/grid.h"

namespace gm::driver {

// The grid state of the running operation.
struct GridFrameState {
    grids::GridHeader first;    // the first grid's header
    double cellsize8 = 0.0;     // double-precision copies of the first grid's cell sizes
    double cellsizeY8 = 0.0;
    grids::GridHeader further;  // the header of the latest further grid
    double furtherCellsize8 = 0.0;
};
GridFrameState& gridFrame();
void resetGridFrame();

// Step 1: the block's first line, after an empty line.
void frameAnnounce(std::string_view line);

// Step 2: reads the first input's header (and the run's projection text).
void frameReadFirstHeader();

// Step 3: "Allocating <n>Kb memory for <purpose>" and an nrows x ncols grid of the first
// header's size, every cell set to fill; a failed allocation ends the run.
void frameAllocate(grids::Grid& grid, std::string_view purpose, float fill = 0.0f);

// Step 4: reads the first grid's values (its header must have been read).
void frameReadFirstValues(grids::Grid& grid);

// Step 5.1 and 5.2: reads a further grid's header and checks it against the first grid.
void frameReadFurtherHeader(const std::string& name);
// Step 5.3: reads the further grid's values.
void frameReadFurtherValues(const std::string& name, grids::Grid& grid);

// Step 6: before row i, every 100th row number on the open progress line.
void frameRowProgress(int row);

// Step 7: the base output name: the -out name (with its confirmation line), or the first
// input's path without extension followed by the suffix.
std::string frameOutputName(std::string_view suffix, bool specifiedWording = false);

// Step 8: the output format (into the first grid's header).
void frameChooseFormat();

// Ends the run when writing path would replace one of the run's input files (a grid or the
// header or projection file read with it).
void frameGuardOutput(const std::string& path);

// Step 9: the writing line after an empty line, then the grid with the first grid's header,
// the run's projection and decimals.
void frameWrite(std::string_view writingLine, const std::string& name, const grids::Grid& grid);

}  // namespace gm::driver
