// The gridded-rainfall netCDF file (classic format): dimensions x, y and an unlimited time, the
// coordinate variables, one "rainfall_depth" record per time step and the total.
#pragma once

#include <cstdint>
#include <string>

#include "grids/grid.h"
#include "grids/ncfile.h"

namespace gm::hydrology {

class RainfallNetcdf {
public:
    // Creates (replaces) the file, defines its structure and writes the x and y coordinates of
    // the cell centres. The file stays open until close() or the end of the run.
    void create(const std::string& fileName, int nCols, int nRows, double xOrigin, double yOrigin,
                double cellSize);
    // Time record k (from 1): the time and the rows of the step grid, row 1 (south) first.
    void writeStep(int k, float time, const grids::Grid& step);
    // The total grid, row 1 first.
    void writeTotal(const grids::Grid& total);
    // Closes the file; then one WARNING counts the values written that equal the fill value
    // -999 (cells the step routines noted as holding a value, Grid::notes), which read as none.
    void close();

private:
    grids::NcFile file_;
    int timeVar_ = -1, xVar_ = -1, yVar_ = -1, depthVar_ = -1, totalVar_ = -1;
    std::int64_t depthOnFill_ = 0, totalOnFill_ = 0;
};

}  // namespace gm::hydrology
