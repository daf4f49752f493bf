#include "grids/gridchecks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/gridlines.h"
#include "geometry/regionwalk.h"
#include "grids/ncloader.h"
#include "grids/valuenotes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace gm::grids {

using platform::console;

namespace {

// The library's texts are taken up to 80 characters, without trailing blanks.
std::string libraryText(const char* text) {
    std::string_view v = text != nullptr ? std::string_view(text) : std::string_view();
    return std::string(core::withoutTrailingBlanks(v.substr(0, std::min<std::size_t>(v.size(), 80))));
}

[[noreturn]] void pointOutsideGrid() { geometry::detail::geometryMisuse("POINTSTOGRID"); }

// The 1-based cell of a coordinate: its nearest lattice position, round(offset / spacing) + 1
// (halves away from zero); 0 when that lies outside 1..n (or the spacing gives no number).
// Rounding, not truncation: a lattice coordinate whose quotient comes out a hair below its
// whole step (0.6 / 0.6000000238) still lands on its own cell. The quotient is in lattice steps,
// which are the grid's cell centres: one within a millionth of a step of a centre or of the edge
// halfway between two is taken as lying on it, so that a point on an edge takes the cell east
// (north) of it at any spacing and origin.
int cellOf(double offset, double spacing, int n) {
    const double t = geometry::snapToGridLine(offset / spacing);
    if (!(t > -0.5 && t < double(n) - 0.5)) return 0;
    // t + 0.5 is positive here, so the conversion is floor(t + 0.5); it may round up to n.
    return std::min(int(t + 0.5), n - 1) + 1;
}

}  // namespace

void CHECKALLOCATION(int status) {
    if (status != 0) allocationFailed();
}

void allocationFailed() {
    // No library is called again, nor its clean-up at the end.
    platform::noteLibrariesMayNotBeCalledAgain();
    console().line("\nERROR - Could not allocate enough memory (RAM).");
    core::EXITS();
}

void CHECKGRIDSMATCH(int nrows1, int ncols1, double xllcorner1, double yllcorner1, double cellsize1,
                     int nrows2, int ncols2, double xllcorner2, double yllcorner2, double cellsize2,
                     double tolerance) {
    bool differ = false;
    auto report = [&](const std::string& text) {
        console().line("\n" + text);
        differ = true;
    };
    if (nrows1 != nrows2)
        report("ERROR - number of rows for input grids do not match. Rows = " + core::AINTEGER(nrows1) +
               " and " + core::AINTEGER(nrows2));
    if (ncols1 != ncols2)
        report("ERROR - number of columns for input grids do not match. Columns = " + core::AINTEGER(ncols1) +
               " and " + core::AINTEGER(ncols2));
    if (std::fabs(xllcorner1 - xllcorner2) > tolerance)
        report("ERROR - x coordinates of input grids do not match. xll = " + core::AREAL8(xllcorner1) +
               " and " + core::AREAL8(xllcorner2));
    if (std::fabs(yllcorner1 - yllcorner2) > tolerance)
        report("ERROR - y coordinates of input grids do not match. yll = " + core::AREAL8(yllcorner1) +
               " and " + core::AREAL8(yllcorner2));
    if (std::fabs(cellsize1 - cellsize2) > tolerance)
        report("ERROR - cell size of input grids do not match. cell sizes = " + core::AREAL8(cellsize1) +
               " and " + core::AREAL8(cellsize2));
    if (!differ) return;
    console().line("\nERROR - dimensions of grids do not match (see above for details).");
    core::EXITS();
}

void NCCHECK(int status, std::string_view label) {
    if (status == 0) return;
    // The library ran out of memory: memory is gone, said as everywhere else.
    if (status == NC_ENOMEM) allocationFailed();
    ncFailure(label, libraryText(netcdfApi().strerror(status)));
}

void ncFailure(std::string_view label, std::string_view reason) {
    console().line("\nERROR - With nectdf call " + std::string(core::withoutTrailingBlanks(label)));
    console().line("Netcdf error message: " + std::string(reason));
    core::EXITS();
}

void NCVERSION() {
    console().line("Checking netcdf version: ");
    // Free form: the text after one blank.
    std::string line(1, ' ');
    line += libraryText(netcdfApi().inq_libvers());
    console().line(line);
}

void POINTSTOGRID(PointSetRecord& points, GridRecord& grid) {
    console().line("\nInitialising grids...");
    grid.nrows = points.lastRow + 1;
    grid.ncols = points.lastColumn + 1;
    grid.cellsize = points.dx;
    const double half = grid.cellsize * 0.5;
    grid.xllcorner = points.xmin - half;
    grid.yllcorner = points.ymin - half;
    grid.NODATA_value = -999.0f;
    if (grid.values.nrows() != grid.nrows || grid.values.ncols() != grid.ncols) pointOutsideGrid();
    grid.values.fill(-999.0f);

    console().line("\nSorting data into grid...");
    const int n = std::min<int>(points.count, int(points.points.size()));
    // Held in locals: the row and column stores below could otherwise alias them.
    const double xmin = points.xmin, ymin = points.ymin, dx = points.dx, dy = points.dy;
    const int nrows = grid.nrows, ncols = grid.ncols;
    const OutputCells values = OutputCells::anew(grid.values, grid.NODATA_value);
    GridPoint* const pts = points.points.data();
    for (int k = 0; k < n; ++k) {
        GridPoint& p = pts[k];
        const int column = cellOf(p.x - xmin, dx, ncols);
        const int row = cellOf(p.y - ymin, dy, nrows);
        if (column == 0 || row == 0) pointOutsideGrid();
        p.column = column;
        p.row = row;
        const std::int64_t cell =
            std::int64_t(nrows - row) * ncols + (column - 1);  // Grid::index(row, column)
        // A point's z equal to the NODATA value is a value.
        values.put(std::size_t(cell), p.z, true);
    }
    console().line("\n   Done.");
}

void SORTWITHINDEX(const float* values, int n, float* sorted, int* index, float NODATA_value) {
    // Stable insertion: each value goes after every earlier value that is not greater, which
    // orders equal values by their input position.
    for (int k = 0; k < n; ++k) {
        const float v = values[k];
        int m = k;
        while (m > 0 && sorted[m - 1] > v) {
            sorted[m] = sorted[m - 1];
            index[m] = index[m - 1];
            --m;
        }
        sorted[m] = v;
        index[m] = k + 1;
    }
}

void WRITEGRIDROWS(const GridRecord& grid, int unit) {
    // The rows named must be the rows held.
    if (grid.values.nrows() != std::max(grid.nrows, 0) || grid.values.ncols() != std::max(grid.ncols, 0))
        geometry::detail::geometryMisuse("WRITEGRIDROWS");
    console().line("\nWriting Row:");
    platform::FileUnit& f = core::unitFile(unit);
    std::string line;
    for (int i = grid.nrows; i >= 1; --i) {
        if (i % 100 == 0) console().write(core::formatInteger(i, 8));
        line.clear();
        const float* row = grid.values.row(i);
        for (int j = 0; j < grid.ncols; ++j) core::appendFixedSpacedOrFull(line, row[j], 11, 4);
        f.writeLine(line);
    }
    console().newline();
    console().line("   Done.");
}

}  // namespace gm::grids
