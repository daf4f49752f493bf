/*
 * Writes gridded rainfall into a classic-format netCDF file through one NcFile. create() defines
 * the dimensions, global attributes and variables, leaves define mode and writes the cell-centre
 * coordinates. writeStep() then fills one time record per call, writeTotal() writes the total grid
 * and close() closes the file. The calls must come in that order, since writes need define mode
 * ended. The variable ids and the fill-value counts set by the earlier calls are kept for the
 * later ones.
 */
#include "hydrology/rainfall_nc.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "hydrology/rainfall.h"

namespace gm::hydrology {

namespace {

// The centres of n cells from the origin: (origin + k x cell size) - half a cell.
std::vector<double> centres(int n, double origin, double cellSize) {
    // A count of zero or less gives an empty vector. For origin 100 and cell size 10, cell k = 0
    // gives (100 + 10) - 5 = 105 and k = 1 gives 115.
    std::vector<double> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t k = 0; k < v.size(); ++k) {
        v[k] = (origin + static_cast<double>(k + 1) * cellSize) - 0.5 * cellSize;
    }
    return v;
}

// The coordinate variable "x" or "y" over its dimension, with its four attributes.
int defineCoordinate(grids::NcFile& file, const std::string& axis, int dim) {
    const int var = file.defineVariable(axis, NC_DOUBLE, {dim}, "nf90_def_var(" + axis + ")");
    file.putText(var, "standard_name", "projection_" + axis + "_coordinate", "nf90_put_att");
    file.putText(var, "long_name", axis + "-coordinate in cartesian system", "nf90_put_att");
    file.putText(var, "units", "m", "nf90_put_att");
    // Any axis other than "x" is labelled "Y".
    file.putText(var, "axis", axis == "x" ? "X" : "Y", "nf90_put_att");
    return var;
}

}  // namespace

void RainfallNetcdf::create(const std::string& fileName, int nCols, int nRows, double xOrigin, double yOrigin,
                            double cellSize) {
    const std::string name = core::TRIMF(fileName);
    core::sayAfterEmptyLine("Opening output .nc file: " + name);
    // This check comes before create() so that an input file is never overwritten by the new
    // output.
    core::refuseReplacingInput(name);
    file_.create(name, grids::NcFormat::classic, "nf90_create");
    core::sayAfterEmptyLine("Created NETCDF file \"" + name + "\"");

    const int xDim = file_.defineDimension("x", std::size_t(nCols), "nf90_def_dim(x)");
    const int yDim = file_.defineDimension("y", std::size_t(nRows), "nf90_def_dim(y)");
    // The unlimited time dimension lets writeStep() append records one by one without knowing the
    // number of steps here.
    const int timeDim = file_.defineDimension("time", grids::kNcUnlimited, "nf90_def_dim(time)");

    const int global = grids::kNcGlobal;
    file_.putText(global, "title", "Gridded Rainfall", "nf90_put_att");
    file_.putText(global, "source", "gridmorph utility", "nf90_put_att");
    file_.putText(global, "references", "Not completed yet", "nf90_put_att");
    file_.putText(global, "comment", "nothing yet", "nf90_put_att");

    timeVar_ = file_.defineVariable("time", NC_DOUBLE, {timeDim}, "nf90_def_var(time)");
    file_.putText(timeVar_, "standard_name", "time", "nf90_put_att(time)");
    file_.putText(timeVar_, "long_name", "time", "nf90_put_att(time)");
    file_.putText(timeVar_, "units", "hours", "nf90_put_att(time)");
    file_.putText(timeVar_, "axis", "T", "nf90_put_att(time)");

    yVar_ = defineCoordinate(file_, "y", yDim);
    xVar_ = defineCoordinate(file_, "x", xDim);

    depthVar_ = file_.defineVariable("rainfall_depth", NC_FLOAT, {timeDim, yDim, xDim}, "nf90_def_var(data)");
    // Cells holding kRainNoData therefore read back as missing, which is why close() warns about
    // real values equal to it.
    file_.putReal(depthVar_, "_FillValue", kRainNoData, "nf90_def_var_fill(data)");
    totalVar_ = file_.defineVariable("total_rainfall_depth", NC_FLOAT, {yDim, xDim}, "nf90_def_var(data)");
    file_.putReal(totalVar_, "_FillValue", kRainNoData, "nf90_def_var_fill(data)");
    // Definitions are only possible before this call and data writes only after it, so the
    // coordinates are written below it.
    file_.endDefine("nf90_enddef");

    const std::vector<double> xs = centres(nCols, xOrigin, cellSize);
    file_.putVariable(xVar_, std::span<const double>(xs), "nf90_put_var (x)");
    const std::vector<double> ys = centres(nRows, yOrigin, cellSize);
    file_.putVariable(yVar_, std::span<const double>(ys), "nf90_put_var (y)");
    core::say("Finished initialising netcdf file.");
}

void RainfallNetcdf::writeStep(int k, float time, const grids::Grid& step) {
    // Records count from 1, so step k = 1 goes to record index 0; the time value and the depth
    // slab share this index.
    const std::array<std::size_t, 1> at = {std::size_t(k - 1)};
    const std::size_t nCols = std::size_t(step.ncols());
    const std::array<std::size_t, 3> grid = {std::size_t(k - 1), 0, 0},
                                     extent = {1, std::size_t(step.nrows()), nCols};
    file_.readyForGrid(depthVar_, grid, extent, grids::NcSlabs::rows);
    file_.putValue(timeVar_, at, time, "nf90_put_var (time)");
    const std::array<std::size_t, 3> count = {1, 1, nCols};
    // Grid row i goes to y index i - 1, so row 1 lands at y index 0, the first y centre from
    // yOrigin. Each slab is one full row of nCols values.
    for (int i = 1; i <= step.nrows(); ++i) {
        const std::array<std::size_t, 3> start = {std::size_t(k - 1), std::size_t(i - 1), 0};
        file_.putSlab(depthVar_, start, count, std::span<const float>(step.row(i), nCols),
                      "nf90_put_var (rf_val)");
    }
    // Fill-value hits add up over all steps, while the total's count is assigned once because it
    // is written once.
    depthOnFill_ += grids::ncNotedValuesOnFill(step, kRainNoData);
}

void RainfallNetcdf::writeTotal(const grids::Grid& total) {
    const std::size_t nCols = std::size_t(total.ncols());
    const std::array<std::size_t, 2> grid = {0, 0}, extent = {std::size_t(total.nrows()), nCols};
    file_.readyForGrid(totalVar_, grid, extent, grids::NcSlabs::rows);
    const std::array<std::size_t, 2> count = {1, nCols};
    for (int i = 1; i <= total.nrows(); ++i) {
        const std::array<std::size_t, 2> start = {std::size_t(i - 1), 0};
        file_.putSlab(totalVar_, start, count, std::span<const float>(total.row(i), nCols),
                      "nf90_put_var (rf_cum)");
    }
    totalOnFill_ = grids::ncNotedValuesOnFill(total, kRainNoData);
}

void RainfallNetcdf::close() {
    file_.close("nf90_close");
    // The warning names the closed file's path and reports both counts, one per variable.
    grids::warnValuesOnFill(file_.path(), kRainNoData,
                            {{"rainfall_depth", depthOnFill_}, {"total_rainfall_depth", totalOnFill_}});
}

}  // namespace gm::hydrology
