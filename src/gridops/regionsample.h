// Sampling a grid inside regions and around points: the cells of a region (elevation-area
// tables, trimming), the heights and counts of an elevation-area table, the trimmed copy of a
// region's window, and the search of the cells around a point inside a twelve-sided ring
// (calibration points).
//
// A cell stands for its north-east corner: cell (r, c) of a grid with lower-left corner
// (xll, yll) and cell size cs is the point (xll + c cs, yll + r cs).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/gridlines.h"
#include "grids/grid.h"

namespace gm::gridops {

// Where a grid lies: size, lower-left corner and cell size (both directions).
struct SampleFrame {
    int nrows = 0;
    int ncols = 0;
    double xll = 0.0;
    double yll = 0.0;
    double cs = 1.0;
};

// Inclusive row and column ranges of grid cells (rows from the south, columns from the west).
struct CellBox {
    int r1 = 1, r2 = 0, c1 = 1, c2 = 0;
    bool empty() const { return r1 > r2 || c1 > c2; }
    int rows() const { return empty() ? 0 : r2 - r1 + 1; }
    int cols() const { return empty() ? 0 : c2 - c1 + 1; }
    // The box limited to the grid's rows 1..nrows and columns 1..ncols.
    CellBox within(int nrows, int ncols) const;
    // Whether the whole box lies in the grid.
    bool inside(int nrows, int ncols) const { return r1 >= 1 && c1 >= 1 && r2 <= nrows && c2 <= ncols; }
};

// The bounding box of a region as an index range, each bound the grid units (snapped onto the
// grid's lines) truncated toward zero: c1 = trunc(u(xmin)), c2 = trunc(u(xmax)) + 1, and the rows
// alike. Not limited to the grid.
CellBox regionIndexBox(const geometry::GridLines& lines, double xmin, double xmax, double ymin, double ymax);

// The bounding box of n vertices.
struct VertexExtent {
    double xmin = 1e10, xmax = -1e10, ymin = 1e10, ymax = -1e10;
};
VertexExtent vertexExtent(std::span<const double> x, std::span<const double> y, int n);

// The cells of a window of a grid whose north-east corners the region holds, by the rule of
// geometry::cellsOfRegion on the grid's lines (a corner on a side or a vertex goes to the
// region that holds it moved a step west, then south: east and north sides in, west and south
// sides out), so a region drawn along cell edges takes exactly the cells it covers and regions
// that share sides take each cell once. A scanline fill over the window only: its cost is the
// window's cells cleared plus one step per side and row crossed, never a point test per cell. The region
// is in the layout of geometry.h (x, y with n entries, part ends). The work space is kept
// between calls and grows with the largest window.
class RegionCells {
public:
    // Finds the cells of `window` (within the grid of nrows x ncols) inside the region; returns
    // their count.
    int64_t fill(const geometry::GridLines& lines, int nrows, int ncols, const CellBox& window,
                 std::span<const double> x, std::span<const double> y, int n, std::span<const int> partEnds,
                 int nParts);
    const CellBox& window() const { return window_; }
    // The flags of grid row r (window row), one byte per window column (c1 first); 1 inside.
    const uint8_t* row(int r) const {
        return mask_.data() + std::size_t(window_.r2 - r) * std::size_t(window_.cols());
    }
    bool inside(int r, int c) const { return row(r)[c - window_.c1] != 0; }

private:
    CellBox window_;
    std::vector<uint8_t> mask_;
    grids::MemoryClaim held_;  // the bytes of mask_
    std::vector<geometry::CellRun> runs_;
};

// ---- Elevation-area tables -----------------------------------------------------------------

// The values of the valid cells (not equal to nodata) inside a region, with their extremes
// (99999 and -99999 when there is none).
struct RegionValues {
    std::vector<float> values;
    float minimum = 99999.0f;
    float maximum = -99999.0f;
    bool overLimit = false;  // more than `limit` values: the list stops at the limit
};
// Gathers the values of the cells that `cells` found (rows from the south, columns from the
// west within each row), at most `limit` of them.
void gatherRegionValues(const RegionCells& cells, const grids::Grid& grid, float nodata, std::size_t limit,
                        RegionValues& out);

// The heights of a table from `minimum` to `maximum` (single precision): minimum + 0.001, the
// first tenth above minimum + 0.002, then steps of 0.1 (up to 20; from the 11th on the tenths end
// at a whole number), 0.25 (20), 0.5 (20), 1 (20), 10 (10) and 100 (8), each phase adding one
// step above the last height; the first height above the maximum ends the table (100 at most).
inline constexpr int kMaxElevationHeights = 2 + 20 + 20 + 20 + 20 + 10 + 8;
std::vector<float> elevationHeights(float minimum, float maximum);

// Counts each value at the first height not below it and returns the running totals, the first
// at least 1; `above` is the number of values above the last height (not counted).
std::vector<int64_t> elevationTotals(std::span<const float> values, std::span<const float> heights,
                                     int64_t& above);

// ---- Trimming ------------------------------------------------------------------------------

// The window of `cells` as its own grid: the input's values in the cells inside the region
// (copied unchanged, a no-data value included), `nodata` elsewhere. `out` must hold the
// window's rows and columns.
void trimToRegion(const RegionCells& cells, const grids::Grid& input, float nodata, grids::Grid& out);

// ---- Calibration points --------------------------------------------------------------------

// The twelve-sided ring of radius r around (xp, yp): vertex k at the angle (k - 1) / 12 x 360
// degrees clockwise from north, its offsets r sin a and r cos a formed in single precision;
// vertices 13 and 14 repeat 1 and 2.
struct SearchRing {
    double x[14];
    double y[14];
};
SearchRing searchRing(double xp, double yp, float r);

// The cells that a search of radius r around (xp, yp) tests: columns from trunc((xp - r - xll) /
// cs) to ceil((xp + r - xll) / cs), rows alike.
CellBox searchBox(const SampleFrame& frame, double xp, double yp, float r);

// A cell found by a search: its value, its north-east corner and its distance from the point.
struct FoundCell {
    bool found = false;
    float value = 0.0f;
    double distance = 99999.0;
    double x = 0.0, y = 0.0;
};

// The searches give what a test of every cell of the search box would give, rows from the south
// and columns from the west, at its north-east corner against the ring (INSIDE_POLYGON_8, the
// grid's west edge as the reference), taking only valid cells (not nodata); a box that leaves the
// grid finds nothing. They decide the cells well inside or well outside the ring from their
// position and test only those near its sides; the nearest-cell search walks outward from the
// point and stops where no cell further out can be nearer.
// The nearest valid cell inside the ring (the first found among equal distances).
FoundCell nearestRingCell(const SampleFrame& frame, const grids::Grid& grid, float nodata, double xp,
                          double yp, float r);
// The working storage of ringExtremes (an entry per row of the search box), kept by the caller
// and handed to each search, one for each thread that searches: the search around each of
// millions of points then allocates nothing once it has grown to the largest box. Every entry is
// rewritten before it is read, so it carries nothing from one search to the next.
class RingExtremesScratch {
public:
    RingExtremesScratch();
    ~RingExtremesScratch();
    RingExtremesScratch(const RingExtremesScratch&) = delete;
    RingExtremesScratch& operator=(const RingExtremesScratch&) = delete;

private:
    struct Row;
    std::vector<Row> rows_;
    friend void extremesInBox(const SampleFrame&, const CellBox&, const grids::Grid&, float, double, double,
                              float, FoundCell&, FoundCell&, RingExtremesScratch&);
};

// The lowest and the highest valid cell inside the ring (the first found among equal values);
// minimum.value 99999 and maximum.value -99999 when there is none.
void ringExtremes(const SampleFrame& frame, const grids::Grid& grid, float nodata, double xp, double yp,
                  float r, FoundCell& minimum, FoundCell& maximum, RingExtremesScratch& scratch);

// The same searches on the grid's lines (a grid of nrows by ncols cells): the point, the radius
// and the ring are taken in grid units (the point snapped onto a line or centre that lies within
// geometry::kOnLine, the radius in cells likewise onto a multiple of one half, the ring's offsets
// formed in single precision from it), the search box from the snapped bounds (xp - r and xp + r
// as positions), cell (r, c) stands for its corner (c, r), and the distances compared are those
// in cells. So a case gives the same cells at any cell size and origin as at a cell size exact in
// binary at origin 0. What is found carries its corner and its distance from the point in map
// units.
FoundCell nearestRingCell(const geometry::GridLines& lines, int nrows, int ncols, const grids::Grid& grid,
                          float nodata, double xp, double yp, float r);
void ringExtremes(const geometry::GridLines& lines, int nrows, int ncols, const grids::Grid& grid,
                  float nodata, double xp, double yp, float r, FoundCell& minimum, FoundCell& maximum,
                  RingExtremesScratch& scratch);

}  // namespace gm::gridops
