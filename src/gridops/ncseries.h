// The netCDF-4 time series of grids: one file holding every input grid as a time step of
// "data_temporal" (time, y, x), the per-cell maximum "data_max" (y, x), and the time, y and x
// coordinate variables. y runs from south to north, so a reader that follows the coordinates
// shows the grid the right way up. Every library call goes through NcFile and NCCHECK with the
// labels of the series.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "grids/grid.h"
#include "grids/ncfile.h"
#include "grids/nodatamark.h"

namespace gm::gridops {

// The most columns or rows the coordinate tables take.
inline constexpr int kMaxSeriesCoordinates = 1000000;

struct GridSeriesLayout {
    int ncols = 0;
    int nrows = 0;
    double xllcorner = 0.0;
    double yllcorner = 0.0;
    double cellsize = 0.0;
    float fill = -9999.0f;  // the fill value of both data variables (seriesFillValue)
};

// The fill value of a series whose grids have the given markers (NODATA values, the first
// grid's first): their marker when they all share one; otherwise a value that none of them uses
// and no depth or level takes: the lowest float, -3.4028235e+38, or, when a grid uses that as its
// marker, netCDF's default fill of floats, 9.96921e+36, or the first float above it that no grid
// uses.
float seriesFillValue(std::span<const float> markers);

// Puts a grid (as read: row nrows first) into the order the series writes, row 1 first, in
// place; cells holding the grid's own NODATA value (nodata) become the fill value; and folds it
// into maximum (row 1 first too, starting at the fill value): a cell wet by nodata (above it +
// 0.01 in single precision, or not it when it lies above the grid's values) replaces a smaller
// maximum, or one that still holds a fill value above the values. Returns how many cells hold a
// value (not nodata) equal to the fill value: the series takes them for no value. A maximum cell
// that takes such a value is noted on maximum (Grid::notes), so that a later value does not take
// it for the fill (grids::ncNotedValuesOnFill counts those left at the end).
int64_t prepareSeriesGrid(grids::Grid& grid, const grids::NoDataMark& nodata, const grids::NoDataMark& fill,
                          grids::Grid& maximum);

class GridSeriesFile {
public:
    // Creates the netCDF-4 file (replacing one of that name) with its global attributes.
    void create(const std::string& path, const grids::NcCompression& compression);
    // "x", "y" and the unlimited "time".
    void defineDimensions(const GridSeriesLayout& layout);
    // time, y, x (with their attributes), data_temporal and data_max (with their fill value),
    // then the end of define mode.
    void defineVariables();
    // The x and y cell centres. More than kMaxSeriesCoordinates columns or rows ends the run.
    void writeCoordinates();
    // Time step k (1-based): the time value k and the grid (prepared), whole or row by row.
    void putTime(int k);
    void putGrid(int k, const grids::Grid& prepared, bool byRows);
    void putMaximum(const grids::Grid& prepared, bool byRows);
    void sync();
    void close();
    bool isOpen() const { return file_.isOpen(); }

private:
    grids::NcFile file_;
    grids::NcCompression compression_;
    GridSeriesLayout layout_;
    int xDim_ = -1, yDim_ = -1, timeDim_ = -1;
    int timeVar_ = -1, yVar_ = -1, xVar_ = -1, dataVar_ = -1, maxVar_ = -1;
};

}  // namespace gm::gridops
