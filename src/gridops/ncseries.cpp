/*
 * Writes a series of grids to a netCDF-4 file with x, y and unlimited time axes, a data_temporal
 * variable over all three and a data_max grid. GridSeriesFile keeps the file, its ids and the
 * layout between calls. Its methods run in order: create, defineDimensions, defineVariables and
 * writeCoordinates, then putTime and putGrid for each 1-based step k. prepareSeriesGrid readies
 * each grid first: it flips the rows so the south row comes first, puts the fill in place of the
 * grid's own nodata and folds wet cells into the running maximum. seriesFillValue picks that fill
 * from the markers of the inputs.
 */
#include "gridops/ncseries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "geometry/regionwalk.h"
#include "grids/valuenotes.h"
#include "platform/console.h"

namespace gm::gridops {

namespace {

// The address that the "references" attribute names.
constexpr const char* kReferences =
    "To be compliant with Delft-FEWS (https://oss.deltares.nl/web/delft-fews)";

void putCoordinateAttributes(grids::NcFile& f, int var, const char* standard, const char* longName,
                             const char* units, const char* axis) {
    f.putText(var, "standard_name", standard, "nf90_put_att");
    f.putText(var, "long_name", longName, "nf90_put_att");
    f.putText(var, "units", units, "nf90_put_att");
    f.putText(var, "axis", axis, "nf90_put_att");
}

[[noreturn]] void tooMany(const char* what) {
    // Does not return; it ends in EXITS, so no axis longer than kMaxSeriesCoordinates is written.
    platform::console().line("\nERROR - Greater than " + core::AINTEGER(kMaxSeriesCoordinates) + " " + what +
                             " in grid.  Contact " + std::string(core::supportContact()));
    core::EXITS();
}

// Cell centres origin + (i - 0.5) * cellsize, i = 1..n.
std::vector<double> centres(double origin, double cellsize, int n) {
    std::vector<double> v(static_cast<std::size_t>(std::max(n, 0)));
    // Example: origin 100, cell size 2 and n = 3 give 101, 103 and 105; n of 0 or less gives an
    // empty vector.
    for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = origin + (double(i) - 0.5) * cellsize;
    return v;
}

}  // namespace

float seriesFillValue(std::span<const float> markers) {
    if (markers.empty()) return -9999.0f;
    const auto used = [&](float v) { return std::find(markers.begin(), markers.end(), v) != markers.end(); };
    // When all markers agree, that value is the fill, e.g. {-9999, -9999} gives -9999.
    if (std::all_of(markers.begin(), markers.end(), [&](float m) { return m == markers[0]; }))
        return markers[0];
    constexpr float kLowest = -std::numeric_limits<float>::max();
    // Otherwise the lowest finite float is used unless a marker already holds it, e.g. {-9999, 0}
    // gives -FLT_MAX.
    if (!used(kLowest)) return kLowest;
    float v = NC_FILL_FLOAT;
    while (used(v)) v = std::nextafter(v, std::numeric_limits<float>::infinity());
    return v;
}

namespace {

// prepareSeriesGrid, with (kNoted) or without a look at the notes of the maximum.
template <bool kNoted>
int64_t foldSeriesGrid(grids::Grid& grid, const grids::NoDataMark& nodata, const grids::NoDataMark& fill,
                       grids::Grid& maximum) {
    const int nrows = grid.nrows();
    const int64_t ncols = grid.ncols();
    float* __restrict g = grid.data();
    const grids::NoDataMark own = nodata, start = fill;
    int64_t onFill = 0;
    // Cell x into its maximum cell maxCell (noted: whether the maximum's cell holds a value equal
    // to the fill): the new maximum cell, and what the series writes for x in out.
    auto cell = [&](float x, float maxCell, bool noted, float& out) {
        // A maximum cell for which start.isMarkAbove holds takes any wet value, even a lower one;
        // a cell noted as holding a value equal to the fill is not opened and must be exceeded.
        bool open = start.isMarkAbove(maxCell);
        if constexpr (kNoted) open = open && !noted;
        const bool take = own.isWet(x) && (x > maxCell || open);
        // Counts cells that hold the fill value without being the grid's own nodata; the file will
        // read them as missing.
        onFill += (x == start.value) & (x != own.value);
        out = x == own.value ? start.value : x;
        return grids::Formed(take ? x : maxCell, take);
    };
    // Row i of the file order (north first) goes to position nrows - 1 - i; rows are swapped
    // in pairs, each cell folded and filled on the way.
    for (int top = 0, bottom = nrows - 1; top <= bottom; ++top, --bottom) {
        float* a = g + int64_t(top) * ncols;     // ends up as row nrows - top (south first: index bottom)
        float* b = g + int64_t(bottom) * ncols;  // ends up at index top
        const grids::OutputCells ma =
            grids::OutputCells::further(grids::CellRun(maximum, int64_t(bottom) * ncols, ncols), start.value);
        // With an odd row count the middle row meets itself; 5 rows pair 0 with 4 and 1 with 3,
        // then fold row 2 in place and stop.
        if (top == bottom) {
            ma.form([&](std::size_t j, float held) {
                float x;
                const grids::Formed f = cell(a[j], held, kNoted && ma.noted(j), x);
                a[j] = x;
                return f;
            });
            break;
        }
        const grids::OutputCells mb =
            grids::OutputCells::further(grids::CellRun(maximum, int64_t(top) * ncols, ncols), start.value);
        formBoth(ma, mb, [&](std::size_t j, float heldA, float heldB) {
            // Both cells are read and folded before either is written back, because each write
            // overwrites the other's source.
            float x, y;
            const grids::Formed fa = cell(a[j], heldA, kNoted && ma.noted(j), x);
            const grids::Formed fb = cell(b[j], heldB, kNoted && mb.noted(j), y);
            a[j] = y;
            b[j] = x;
            return grids::FormedTwo{fa, fb};
        });
    }
    return onFill;
}

}  // namespace

int64_t prepareSeriesGrid(grids::Grid& grid, const grids::NoDataMark& nodata, const grids::NoDataMark& fill,
                          grids::Grid& maximum) {
    // The maximum must match the grid's shape, since its rows are indexed with the grid's column
    // count.
    if (maximum.nrows() != grid.nrows() || maximum.ncols() != grid.ncols())
        geometry::detail::geometryMisuse("prepareSeriesGrid");
    // Choosing the template once keeps the note lookup out of grids whose maximum has no notes.
    return maximum.notes() != nullptr ? foldSeriesGrid<true>(grid, nodata, fill, maximum)
                                      : foldSeriesGrid<false>(grid, nodata, fill, maximum);
}

void GridSeriesFile::create(const std::string& path, const grids::NcCompression& compression) {
    compression_ = compression;
    file_.create(path, grids::NcFormat::netcdf4, "nf90_create");
    file_.putText(grids::kNcGlobal, "Conventions", "CF-1.6", "nf90_put_att");
    file_.putText(grids::kNcGlobal, "title", "Dummy Title", "nf90_put_att");
    file_.putText(grids::kNcGlobal, "institution", "OZR KAV", "nf90_put_att");
    file_.putText(grids::kNcGlobal, "source", "Exported from VORMEL utility (gridmorph)", "nf90_put_att");
    file_.putText(grids::kNcGlobal, "history", "to be implemented", "nf90_put_att");
    file_.putText(grids::kNcGlobal, "references", kReferences, "nf90_put_att");
}

void GridSeriesFile::defineDimensions(const GridSeriesLayout& layout) {
    layout_ = layout;
    // Negative counts are clamped to 0; time is unlimited, so each putGrid with a new k extends
    // it.
    xDim_ = file_.defineDimension("x", static_cast<std::size_t>(std::max(layout.ncols, 0)), "nf90_def_dim");
    yDim_ = file_.defineDimension("y", static_cast<std::size_t>(std::max(layout.nrows, 0)), "nf90_def_dim");
    timeDim_ = file_.defineDimension("time", grids::kNcUnlimited, "nf90_def_dim");
}

void GridSeriesFile::defineVariables() {
    const grids::NcCompression* c = &compression_;
    timeVar_ = file_.defineVariable("time", NC_DOUBLE, {timeDim_}, "nf90_def_var(time)", c);
    putCoordinateAttributes(file_, timeVar_, "time", "time", "hours since 2011-03-01 10:00:00", "T");
    yVar_ = file_.defineVariable("y", NC_DOUBLE, {yDim_}, "nf90_def_var(y)", c);
    putCoordinateAttributes(file_, yVar_, "Y", "y-coordinate in Cartesian system", "m", "Y");
    xVar_ = file_.defineVariable("x", NC_DOUBLE, {xDim_}, "nf90_def_var(x)", c);
    putCoordinateAttributes(file_, xVar_, "X", "x-coordinate in Cartesian system", "m", "X");
    // In the order time, y, x, one grid row lies contiguous along x, which is what the row slabs
    // of putGrid write.
    dataVar_ =
        file_.defineVariable("data_temporal", NC_FLOAT, {timeDim_, yDim_, xDim_}, "nf90_def_var(data)", c);
    // Both fill attributes are set before endDefine leaves define mode; only data writes follow.
    file_.putReal(dataVar_, "_FillValue", layout_.fill, "nf90_def_var_fill(data)");
    maxVar_ = file_.defineVariable("data_max", NC_FLOAT, {yDim_, xDim_}, "nf90_def_var(data)", c);
    file_.putReal(maxVar_, "_FillValue", layout_.fill, "nf90_def_var_fill(data)");
    file_.endDefine("nf90_enddef");
}

void GridSeriesFile::writeCoordinates() {
    // Each axis is checked just before its write, so too many rows stop the run after x is already
    // written.
    if (layout_.ncols > kMaxSeriesCoordinates) tooMany("columns");
    file_.putVariable(xVar_,
                      std::span<const double>(centres(layout_.xllcorner, layout_.cellsize, layout_.ncols)),
                      "nf90_put_var (x)");
    if (layout_.nrows > kMaxSeriesCoordinates) tooMany("rows");
    // y rises from yllcorner, which matches the south-first rows that prepareSeriesGrid leaves.
    file_.putVariable(yVar_,
                      std::span<const double>(centres(layout_.yllcorner, layout_.cellsize, layout_.nrows)),
                      "nf90_put_var (y)");
}

void GridSeriesFile::putTime(int k) {
    const std::array<std::size_t, 1> at{static_cast<std::size_t>(k - 1)};
    // Step k goes to index k - 1 with the value k; k = 1 writes 1.0 at index 0.
    file_.putValue(timeVar_, at, static_cast<double>(k), "nf90_put_var (time)");
}

void GridSeriesFile::putGrid(int k, const grids::Grid& prepared, bool byRows) {
    const std::size_t t = static_cast<std::size_t>(k - 1);
    const std::size_t ncols = static_cast<std::size_t>(prepared.ncols());
    const std::size_t nrows = static_cast<std::size_t>(prepared.nrows());
    // The grid must already be prepared, south row first; its data is written as it lies in
    // memory.
    const std::span<const float> all(prepared.data(), static_cast<std::size_t>(prepared.size()));
    const std::array<std::size_t, 3> start{t, 0, 0}, count{1, nrows, ncols};
    file_.readyForGrid(dataVar_, start, count, byRows ? grids::NcSlabs::rows : grids::NcSlabs::whole);
    if (byRows) {
        for (std::size_t i = 0; i < nrows; ++i) {
            const std::array<std::size_t, 3> rowStart{t, i, 0}, rowCount{1, 1, ncols};
            // Row i starts at offset i x ncols; with ncols 200, row 3 takes 600..799.
            file_.putSlab(dataVar_, rowStart, rowCount, all.subspan(i * ncols, ncols), "nf90_put_var (rg)");
        }
        return;
    }
    file_.putSlab(dataVar_, start, count, all, "nf90_put_var (rg)");
}

void GridSeriesFile::putMaximum(const grids::Grid& prepared, bool byRows) {
    const std::size_t ncols = static_cast<std::size_t>(prepared.ncols());
    const std::size_t nrows = static_cast<std::size_t>(prepared.nrows());
    const std::span<const float> all(prepared.data(), static_cast<std::size_t>(prepared.size()));
    const std::array<std::size_t, 2> start{0, 0}, count{nrows, ncols};
    // The maximum has no time axis, so it is written as one y, x slab or row by row.
    file_.readyForGrid(maxVar_, start, count, byRows ? grids::NcSlabs::rows : grids::NcSlabs::whole);
    if (byRows) {
        for (std::size_t i = 0; i < nrows; ++i) {
            const std::array<std::size_t, 2> rowStart{i, 0}, rowCount{1, ncols};
            file_.putSlab(maxVar_, rowStart, rowCount, all.subspan(i * ncols, ncols), "nf90_put_var (rg)");
        }
        return;
    }
    file_.putSlab(maxVar_, start, count, all, "nf90_put_var (rg2)");
}

void GridSeriesFile::sync() { file_.sync("nf90_sync (rg)"); }

void GridSeriesFile::close() { file_.close("nf90_close"); }

}  // namespace gm::gridops
