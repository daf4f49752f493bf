// Remap of coarse water levels onto a finer elevation grid (DEM): wet and extent flags of the
// coarse grid, its extension over the flagged dry cells, the triangulated and the
// inverse-distance interpolation onto the fine cell centres, the growth of the wet area over the
// fine grid, depths, and the nearest-centre carrying of further result grids.
//
// Grids are Grid (grid.h) or flag and state arrays in the same order (row nrows first, cell (i, j)
// at cellIndex(nrows, ncols, i, j)); row 1 is the southernmost, column 1 the westernmost. Loops
// visit rows 1 to nrows outer and columns 1 to ncols inner. The centre of cell (i, j) is
// (xll + (j - 1) * cellsize + 0.5 * cellsize, yll + (i - 1) * cellsizeY + 0.5 * cellsizeY) in
// double precision. Every row loop calls `beforeRow(i)` (when given) before row i.
//
// "nodata" is the coarse (water-level) grid's no-data value: every level, depth and further value
// written uses it. A fine cell's ground holds data when it lies more than 0.1 from the DEM's
// no-data value (above it for the usual negative value; below one of 0 or 9999 too).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "grids/grid.h"
#include "grids/nodatamark.h"

namespace gm::gridops {

// Size, lower-left corner and cell sizes of a grid.
struct RemapFrame {
    int nrows = 0;
    int ncols = 0;
    double xll = 0.0;
    double yll = 0.0;
    double cellsize = 0.0;
    double cellsizeY = 0.0;
};

// The fine wet state, one byte per fine cell.
using FineState = std::vector<std::int8_t>;
inline constexpr std::int8_t kFineUndecided = 0;
inline constexpr std::int8_t kFineWet = 1;
inline constexpr std::int8_t kFineDry = -1;

using RowCallback = std::function<void(int row)>;

// Wet flags of the water levels: a cell is wet when its level exceeds nodata + 0.01 (single
// precision; under a marker above the levels, when it is not the marker: grids::NoDataMark);
// wet levels are raised by the freeboard. Returns the number of wet cells; onMarker, where given,
// takes the number of wet levels that the freeboard raises onto the marker (under a marker above
// the levels, 99.5 raised by 0.5 under 100), which the interpolation then takes as dry.
std::int64_t remapWetFlags(grids::Grid& levels, const grids::NoDataMark& nodata, float freeboard,
                           std::span<std::uint8_t> wet, std::int64_t* onMarker = nullptr);

// Wet flags of a further result grid: its value is wet by nodata (the coarse no-data value, with
// whether it lies above this grid's values) and is not the grid's own no-data value. Returns the
// number of wet cells.
std::int64_t remapFurtherWetFlags(const grids::Grid& values, const grids::NoDataMark& nodata, float ownNodata,
                                  std::span<std::uint8_t> wet);

// Extent flags from an extent grid: set where its value is wet by its own no-data value.
void remapExtentFlags(const grids::Grid& extent, const grids::NoDataMark& extentNodata,
                      std::span<std::uint8_t> flags);

// The coarse extension: K = L at wet cells; at flagged dry cells the inverse-distance value
// (power 2) of the wet cells among the eight neighbours (remapFillNeighbours) or of the npt
// nearest wet cells (remapFillNearest; npt below 1 counts as 1); nodata elsewhere. A flagged
// cell with nothing to draw from gets nodata. With fewer wet cells than npt in the grid, all of
// them are used.
void remapFillNeighbours(const grids::Grid& levels, std::span<const std::uint8_t> wet,
                         std::span<const std::uint8_t> flags, float nodata, grids::Grid& K,
                         const RowCallback& beforeRow = {});
void remapFillNearest(int npt, const grids::Grid& levels, std::span<const std::uint8_t> wet,
                      std::span<const std::uint8_t> flags, float nodata, grids::Grid& K,
                      const RowCallback& beforeRow = {});

// The triangulated levels (method 3). For every fine centre inside the square of four coarse
// centres around it: S = wet when the nearest of those centres (ties to the west and south) has
// a level in L above nodata + freeboard + 0.1 (under a marker above the levels, levelsMark: a
// level that is not the marker); then H = the linear value on the square's triangle
// (of the four cut by its diagonals) that holds the centre, from the extended levels K.
// H is nodata elsewhere (and wherever S is not wet, since such a level is never kept). H and S
// (the fine size) are set over the whole grid: S is undecided where it is not wet.
void remapTinLevels(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& L,
                    const grids::Grid& K, const grids::NoDataMark& levelsMark, float freeboard,
                    grids::Grid& H, FineState& S, const RowCallback& beforeRow = {});

// The inverse-distance levels onto the fine grid (method 2). S = wet where the fine centre lies in
// a coarse cell whose level in L exceeds nodata + freeboard + 0.1 (a level that is not the marker
// under one above the levels); there H = GRIDVALUEATPOINT of K,
// or nodata when that lies below the ground or the ground holds no data. H is nodata at every
// other cell (its level is formed when the extension reaches it) and S undecided.
void remapIdwLevels(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& L,
                    const grids::Grid& K, const grids::Grid& Z, float demNodata,
                    const grids::NoDataMark& levelsMark, float freeboard, grids::Grid& H, FineState& S,
                    const RowCallback& beforeRow = {});

// The growth of the wet area over the fine grid, one pass at a time. A pass visits the fine cells
// rows outer, columns inner, changing S in place: an undecided cell with a wet edge neighbour
// becomes wet when its level (GRIDVALUEATPOINT of K) is at or above its ground and the ground
// holds data, else dry for good. Only the cells a pass can reach are visited, in that order, so
// a cell made wet in a pass counts for the cells after it in the same pass.
class FineExtension {
public:
    FineExtension(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& K,
                  const grids::Grid& Z, float demNodata, float nodata, grids::Grid& H, FineState& S);
    // One pass; returns the number of cells made wet.
    std::int64_t pass();

private:
    bool decide(int i, int j);
    std::int64_t visit(std::int64_t v);

    const RemapFrame coarse_, fine_;
    const grids::Grid& K_;
    const grids::Grid& Z_;
    float demNodata_, nodata_;
    grids::Grid& H_;
    FineState& S_;
    std::vector<std::int64_t> candidates_;  // visiting positions (i-1) * ncols + (j-1), sorted
    std::vector<std::int64_t> next_;
    std::vector<int> north_, nextNorth_;  // columns of the next row reached in this pass
};

// D = H at wet cells, nodata elsewhere (the wet levels so far).
void remapWetLevels(const FineState& S, const grids::Grid& H, float nodata, grids::Grid& D,
                    const RowCallback& beforeRow = {});
// H = nodata wherever S is not wet.
void remapKeepWetLevels(const FineState& S, float nodata, grids::Grid& H);

// Depths: D = H - Z where S is wet, H holds a level, H >= Z and the ground holds data; elsewhere
// H and D become nodata, and a wet state without a depth becomes dry, so that afterwards S is
// wet exactly where a depth was given. A depth equal to nodata is noted on D (grids/valuenotes.h).
void remapDepths(const grids::Grid& Z, float demNodata, float nodata, FineState& S, grids::Grid& H,
                 grids::Grid& D, const RowCallback& beforeRow = {});

// A further grid on the fine cells: each fine cell with a depth (S wet) takes K at the coarse
// centre nearest to its centre (ties to the west and south; cells beyond the coarse grid take
// the nearest edge centre); every other cell nodata.
void remapNearestOntoFine(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& K,
                          const FineState& S, float nodata, grids::Grid& H,
                          const RowCallback& beforeRow = {});

}  // namespace gm::gridops
