#include "gridops/remap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/gridlines.h"
#include "geometry/regionwalk.h"
#include "grids/gridvalue.h"
#include "grids/remapsupport.h"
#include "grids/valuenotes.h"

namespace gm::gridops {

namespace {

constexpr float kPower = 2.0f;

std::size_t cellCount(int nrows, int ncols) {
    return nrows > 0 && ncols > 0 ? std::size_t(nrows) * std::size_t(ncols) : 0;
}

void checkFrame(const RemapFrame& f, const char* routine) {
    geometry::detail::checkCellSize(f.cellsize, routine);
    geometry::detail::checkCellSize(f.cellsizeY, routine);
}

void checkSize(std::size_t have, const RemapFrame& f, const char* routine) {
    if (have < cellCount(f.nrows, f.ncols)) geometry::detail::geometryMisuse(routine);
}

void checkGrid(const grids::Grid& g, const RemapFrame& f, const char* routine) {
    if (g.nrows() != f.nrows || g.ncols() != f.ncols) geometry::detail::geometryMisuse(routine);
}

// Where the fine cells lie in the coarse grid, along one axis: the centre of fine column (row) k
// in coarse grid units (0 at the coarse grid's west (south) edge, the centre of coarse column c
// at c - 0.5), worked from the offset of the two corners and the ratio of the cell sizes, and
// snapped onto a coarse line or centre that lies within geometry::kOnLine. Every decision of
// which coarse cell or square a fine cell takes is made on these positions, so that a case gives
// the same cells at any cell size and origin as at a cell size exact in binary at origin 0.
struct CoarseAxis {
    double offset = 0.0;  // the fine grid's edge in coarse units
    double ratio = 1.0;   // a fine cell in coarse cells
    double centre(int k) const { return geometry::snapToGridLine(offset + (double(k) - 0.5) * ratio); }
};

CoarseAxis coarseAxis(double fineOrigin, double fineSize, double coarseOrigin, double coarseSize) {
    return CoarseAxis{geometry::snapToGridLine((fineOrigin - coarseOrigin) / coarseSize),
                      fineSize / coarseSize};
}
CoarseAxis columnsAxis(const RemapFrame& coarse, const RemapFrame& fine) {
    return coarseAxis(fine.xll, fine.cellsize, coarse.xll, coarse.cellsize);
}
CoarseAxis rowsAxis(const RemapFrame& coarse, const RemapFrame& fine) {
    return coarseAxis(fine.yll, fine.cellsizeY, coarse.yll, coarse.cellsizeY);
}

// The coarse row (or column) whose centre starts the square of four centres around t (a fine
// centre in coarse units): trunc(t + one half) with trunc toward zero.
int squareStart(double t) { return geometry::truncCell(t + 0.5); }

// The nearer of squareStart and the next: the later only when the point lies more than half a
// cell past the first centre.
int nearestOf(int first, double t) { return t - (double(first) - 0.5) <= 0.5 ? first : first + 1; }

// The value of the coarse grid K at a point in coarse units (GRIDVALUEATPOINT on the coarse grid's
// own units: corner 0, cell size 1).
float coarseValueAt(const RemapFrame& coarse, std::span<const float> K, double u, double v, float nodata) {
    return grids::GRIDVALUEATPOINT(u, v, 0.0, 0.0, coarse.ncols, coarse.nrows, 1.0, 1.0, K, nodata);
}

// The DEM has ground at a cell: its value lies more than 0.1 from the DEM's no-data value. With
// the usual negative no-data value this is "above the no-data value + 0.1"; it also holds for
// ground below a no-data value of 0 or 9999, which would otherwise never be wet.
bool groundHolds(float z, float demNodata) { return std::fabs(z - demNodata) > 0.1f; }

void callRow(const RowCallback& beforeRow, int i) {
    if (beforeRow) beforeRow(i);
}

// K over the coarse grid: L at wet cells, value(i, j) at flagged dry cells, nodata elsewhere.
template <class Value>
void fillCoarse(const grids::Grid& levels, std::span<const std::uint8_t> wet,
                std::span<const std::uint8_t> flags, float nodata, grids::Grid& K,
                const RowCallback& beforeRow, Value value, const char* routine) {
    const int nrows = levels.nrows();
    const int ncols = levels.ncols();
    const std::size_t cells = cellCount(nrows, ncols);
    if (wet.size() < cells || flags.size() < cells || K.nrows() != nrows || K.ncols() != ncols) {
        geometry::detail::geometryMisuse(routine);
    }
    for (int i = 1; i <= nrows; ++i) {
        callRow(beforeRow, i);
        const std::size_t start = std::size_t(geometry::cellIndex(nrows, ncols, i, 1));
        const float* l = levels.row(i);
        float* k = K.row(i);
        for (int j = 1; j <= ncols; ++j) {
            const std::size_t p = start + std::size_t(j - 1);
            if (wet[p]) {
                k[j - 1] = l[j - 1];
            } else if (flags[p]) {
                k[j - 1] = value(i, j);
            } else {
                k[j - 1] = nodata;
            }
        }
    }
}

}  // namespace

std::int64_t remapWetFlags(grids::Grid& levels, const grids::NoDataMark& nodata, float freeboard,
                           std::span<std::uint8_t> wet, std::int64_t* onMarker) {
    const std::size_t cells = std::size_t(levels.size());
    if (wet.size() < cells) geometry::detail::geometryMisuse("remapWetFlags");
    const grids::NoDataMark mark = nodata;
    float* v = levels.data();
    std::int64_t count = 0, landed = 0;
    for (std::size_t p = 0; p < cells; ++p) {
        const bool isWet = mark.isWet(v[p]);
        wet[p] = isWet ? 1 : 0;
        if (isWet) {
            v[p] += freeboard;
            ++count;
            landed += v[p] == mark.value;
        }
    }
    if (onMarker != nullptr) *onMarker = landed;
    return count;
}

std::int64_t remapFurtherWetFlags(const grids::Grid& values, const grids::NoDataMark& nodata, float ownNodata,
                                  std::span<std::uint8_t> wet) {
    const std::size_t cells = std::size_t(values.size());
    if (wet.size() < cells) geometry::detail::geometryMisuse("remapFurtherWetFlags");
    const grids::NoDataMark mark = nodata;
    const float* v = values.data();
    std::int64_t count = 0;
    for (std::size_t p = 0; p < cells; ++p) {
        const bool isWet = mark.isWet(v[p]) && v[p] != ownNodata;
        wet[p] = isWet ? 1 : 0;
        count += isWet;
    }
    return count;
}

void remapExtentFlags(const grids::Grid& extent, const grids::NoDataMark& extentNodata,
                      std::span<std::uint8_t> flags) {
    const std::size_t cells = std::size_t(extent.size());
    if (flags.size() < cells) geometry::detail::geometryMisuse("remapExtentFlags");
    const grids::NoDataMark mark = extentNodata;
    const float* v = extent.data();
    for (std::size_t p = 0; p < cells; ++p) flags[p] = mark.isWet(v[p]) ? 1 : 0;
}

void remapFillNeighbours(const grids::Grid& levels, std::span<const std::uint8_t> wet,
                         std::span<const std::uint8_t> flags, float nodata, grids::Grid& K,
                         const RowCallback& beforeRow) {
    const int nrows = levels.nrows();
    const int ncols = levels.ncols();
    const std::span<const float> values(levels.data(), std::size_t(levels.size()));
    fillCoarse(
        levels, wet, flags, nodata, K, beforeRow,
        [&](int i, int j) {
            return grids::IDWNEIGHBOURVALUE(i, j, nrows, ncols, wet, values, kPower, nodata);
        },
        "remapFillNeighbours");
}

namespace {

// The inverse-distance value at (i, j) from every wet cell of a grid that holds no more than
// REMAPVALUE is asked for: the cells REMAPVALUE would end with (all of them), summed in its order
// (nearest first; among equal distances as its search lists them: the first window by rows, then
// each ring's south row, west column, north row and east column), without searching the grid.
struct WetCell {
    int r, c;
    float v;
};

float allWetValue(int i, int j, int nrows, int ncols, int wanted, const std::vector<WetCell>& cells,
                  std::vector<std::pair<std::array<float, 4>, float>>& work) {
    const int k = geometry::truncCell(std::sqrt(static_cast<float>(wanted)));
    const int r0 = std::max(i - k, 1), r1 = std::min(i + k, nrows);
    const int c0 = std::max(j - k, 1), c1 = std::min(j + k, ncols);
    work.clear();
    for (const WetCell& w : cells) {
        const std::int64_t di = w.r - i, dj = w.c - j;
        const float d = std::sqrt(static_cast<float>(di * di + dj * dj));
        const int m = std::max({r0 - w.r, w.r - r1, c0 - w.c, w.c - c1, 0});
        int section, position;
        if (m == 0) {
            section = 0, position = (w.r - r0) * (c1 - c0 + 1) + (w.c - c0);
        } else if (w.r == r0 - m) {  // the ring's rows hold its corners
            section = 0, position = w.c;
        } else if (w.r == r1 + m) {
            section = 2, position = w.c;
        } else if (w.c == c0 - m) {
            section = 1, position = w.r;
        } else {
            section = 3, position = w.r;
        }
        work.push_back({{d, float(m), float(section), float(position)}, w.v});
    }
    std::sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    grids::InverseDistanceSum sum{kPower};
    for (const auto& [key, v] : work) sum.add(key[0], v);
    return sum.value();
}

}  // namespace

void remapFillNearest(int npt, const grids::Grid& levels, std::span<const std::uint8_t> wet,
                      std::span<const std::uint8_t> flags, float nodata, grids::Grid& K,
                      const RowCallback& beforeRow) {
    const int nrows = levels.nrows();
    const int ncols = levels.ncols();
    const std::span<const float> values(levels.data(), std::size_t(levels.size()));
    if (wet.size() < values.size()) geometry::detail::geometryMisuse("remapFillNearest");
    npt = std::max(npt, 1);
    // A grid with no more wet cells than asked for gives every flagged cell the value of all of
    // them: taken from their list rather than by a search that would cover the whole grid for
    // every cell. None gives the no-data value.
    std::vector<WetCell> allWet;
    bool few = true;
    for (int i = 1; i <= nrows && few; ++i) {
        const float* l = levels.row(i);
        const std::size_t start = std::size_t(geometry::cellIndex(nrows, ncols, i, 1));
        for (int j = 1; j <= ncols; ++j) {
            if (!wet[start + std::size_t(j - 1)]) continue;
            if (allWet.size() == std::size_t(npt)) {
                few = false;
                break;
            }
            allWet.push_back({i, j, l[j - 1]});
        }
    }
    std::vector<float> distances;
    std::vector<float> candidates;
    std::vector<std::pair<std::array<float, 4>, float>> work;
    fillCoarse(
        levels, wet, flags, nodata, K, beforeRow,
        [&](int i, int j) {
            if (!few) {
                return grids::REMAPVALUE(npt, i, j, nrows, ncols, wet, values, distances, candidates, kPower,
                                         nodata);
            }
            if (allWet.empty()) return nodata;
            return allWetValue(i, j, nrows, ncols, npt, allWet, work);
        },
        "remapFillNearest");
}

void remapTinLevels(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& L,
                    const grids::Grid& K, const grids::NoDataMark& levelsMark, float freeboard,
                    grids::Grid& H, FineState& S, const RowCallback& beforeRow) {
    const grids::NoDataMark mark = levelsMark;
    const float nodata = mark.value;
    checkFrame(coarse, "remapTinLevels");
    checkFrame(fine, "remapTinLevels");
    checkGrid(L, coarse, "remapTinLevels");
    checkGrid(K, coarse, "remapTinLevels");
    checkGrid(H, fine, "remapTinLevels");
    checkSize(S.size(), fine, "remapTinLevels");
    H.fill(nodata);
    std::fill(S.begin(), S.end(), kFineUndecided);

    const CoarseAxis across = columnsAxis(coarse, fine);
    const CoarseAxis up = rowsAxis(coarse, fine);
    const float wetAbove = (nodata + freeboard) + 0.1f;
    // Per fine column: its centre within its square (0 at the square's west centre, 1 at its east
    // one), the column of its square (0 outside) and of its nearest centre.
    std::vector<double> xs(std::size_t(fine.ncols));
    std::vector<int> squareCol(xs.size()), nearCol(xs.size());
    for (int j = 1; j <= fine.ncols; ++j) {
        const double u = across.centre(j);
        const int jL = squareStart(u);
        const bool inside = jL >= 1 && jL <= coarse.ncols - 1;
        xs[std::size_t(j - 1)] = u - (double(jL) - 0.5);
        squareCol[std::size_t(j - 1)] = inside ? jL : 0;
        nearCol[std::size_t(j - 1)] = inside ? nearestOf(jL, u) : 0;
    }
    // The square of four coarse centres in its own units, which the interpolation works in: P1
    // south-west, P2 north-west, P3 north-east, P4 south-east, P5 the middle. Its planes are those
    // of the coarse levels over the map, wherever the grids lie.
    static constexpr double px[5] = {0.0, 0.0, 1.0, 1.0, 0.5};
    static constexpr double py[5] = {0.0, 1.0, 1.0, 0.0, 0.5};
    for (int i = 1; i <= fine.nrows; ++i) {
        callRow(beforeRow, i);
        const double v = up.centre(i);
        const int iL = squareStart(v);
        if (iL < 1 || iL > coarse.nrows - 1) continue;
        const double y = v - (double(iL) - 0.5);
        const float* nearRow = L.row(nearestOf(iL, v));
        const float* south = K.row(iL);
        const float* north = K.row(iL + 1);
        float* h = H.row(i);
        std::int8_t* s = S.data() + geometry::cellIndex(fine.nrows, fine.ncols, i, 1);
        for (int j = 1; j <= fine.ncols; ++j) {
            const int jL = squareCol[std::size_t(j - 1)];
            if (jL == 0) continue;
            // The wet state from the nearest centre; a level is kept only where it is wet.
            if (!mark.exceeds(nearRow[nearCol[std::size_t(j - 1)] - 1], wetAbove)) continue;
            s[j - 1] = kFineWet;

            const double x = xs[std::size_t(j - 1)];
            float pz[5] = {south[jL - 1], north[jL - 1], north[jL], south[jL], 0.0f};
            pz[4] = (((pz[0] + pz[1]) + pz[2]) + pz[3]) * 0.25f;

            // The triangle: its side (a, b), then P5. West P1-P2, north P2-P3, east P3-P4,
            // south P4-P1.
            int a;
            if (grids::ORIENT2D_8(px[0], py[0], px[2], py[2], x, y) > 0.0f) {
                a = grids::ORIENT2D_8(px[1], py[1], px[3], py[3], x, y) < 0.0f ? 0 : 1;
            } else {
                a = grids::ORIENT2D_8(px[1], py[1], px[3], py[3], x, y) > 0.0f ? 2 : 3;
            }
            const int b = (a + 1) % 4;
            const double tx[3] = {px[a], px[b], px[4]};
            const double ty[3] = {py[a], py[b], py[4]};
            const float tz[3] = {pz[a], pz[b], pz[4]};
            geometry::INTERPOLATE_TRIANGLE_NO_CHECKS_8(x, y, tx, ty, tz, h[j - 1]);
        }
    }
}

void remapIdwLevels(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& L,
                    const grids::Grid& K, const grids::Grid& Z, float demNodata,
                    const grids::NoDataMark& levelsMark, float freeboard, grids::Grid& H, FineState& S,
                    const RowCallback& beforeRow) {
    const grids::NoDataMark mark = levelsMark;
    const float nodata = mark.value;
    checkFrame(coarse, "remapIdwLevels");
    checkFrame(fine, "remapIdwLevels");
    checkGrid(L, coarse, "remapIdwLevels");
    checkGrid(K, coarse, "remapIdwLevels");
    checkGrid(Z, fine, "remapIdwLevels");
    checkGrid(H, fine, "remapIdwLevels");
    checkSize(S.size(), fine, "remapIdwLevels");
    H.fill(nodata);
    std::fill(S.begin(), S.end(), kFineUndecided);

    const CoarseAxis across = columnsAxis(coarse, fine);
    const CoarseAxis up = rowsAxis(coarse, fine);
    const std::span<const float> k(K.data(), std::size_t(K.size()));
    const float wetAbove = (nodata + freeboard) + 0.1f;
    // The coarse cell holding a fine centre t (coarse units): the whole number nearest to
    // t + one half, halves away from zero.
    const auto holding = [](double t) { return geometry::truncCell(std::round(t + 0.5)); };
    // Per fine column: its centre and the coarse column holding it (0 outside).
    std::vector<double> xs(std::size_t(fine.ncols));
    std::vector<int> holdingCol(xs.size());
    for (int j = 1; j <= fine.ncols; ++j) {
        const double u = across.centre(j);
        const int jc = holding(u);
        xs[std::size_t(j - 1)] = u;
        holdingCol[std::size_t(j - 1)] = jc >= 1 && jc <= coarse.ncols ? jc : 0;
    }
    for (int i = 1; i <= fine.nrows; ++i) {
        callRow(beforeRow, i);
        const double v = up.centre(i);
        const int ic = holding(v);
        if (ic < 1 || ic > coarse.nrows) continue;
        const double dv = v - (double(ic) - 0.5);
        const float* l = L.row(ic);
        const float* z = Z.row(i);
        float* h = H.row(i);
        std::int8_t* s = S.data() + geometry::cellIndex(fine.nrows, fine.ncols, i, 1);
        for (int j = 1; j <= fine.ncols; ++j) {
            const int jc = holdingCol[std::size_t(j - 1)];
            if (jc == 0 || !mark.exceeds(l[jc - 1], wetAbove)) continue;
            const double u = xs[std::size_t(j - 1)];
            // Within a cell of the coarse centre (a distance exactly one cell counts).
            const double du = u - (double(jc) - 0.5);
            if (geometry::compareCellLengths(std::sqrt(du * du + dv * dv), 1.0) > 0) continue;
            s[j - 1] = kFineWet;
            const float level = coarseValueAt(coarse, k, u, v, nodata);
            h[j - 1] = level >= z[j - 1] && groundHolds(z[j - 1], demNodata) ? level : nodata;
        }
    }
}

// ---- Growth of the wet area ---------------------------------------------------------------
//
// A pass of the growth visits every cell in order; an undecided cell is decided when it has a wet
// edge neighbour at that moment. Such a neighbour became wet in the pass before and lies after
// the cell (east or north of it), or earlier in the same pass and lies before it (west or
// south). So a cell made wet hands its east and north neighbours to the same pass and its west
// and south neighbours to the next. The pass walks the rows that hold such cells in order,
// merging the cells handed on from the pass before with those handed north from the row below;
// a cell made wet goes straight on to its east neighbour.

FineExtension::FineExtension(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& K,
                             const grids::Grid& Z, float demNodata, float nodata, grids::Grid& H,
                             FineState& S)
    : coarse_(coarse), fine_(fine), K_(K), Z_(Z), demNodata_(demNodata), nodata_(nodata), H_(H), S_(S) {
    checkFrame(coarse, "FineExtension");
    checkFrame(fine, "FineExtension");
    checkGrid(K, coarse, "FineExtension");
    checkGrid(Z, fine, "FineExtension");
    checkGrid(H, fine, "FineExtension");
    checkSize(S.size(), fine, "FineExtension");
    const int nrows = fine.nrows;
    const int ncols = fine.ncols;
    for (int i = 1; i <= nrows; ++i) {
        const std::int8_t* s = S.data() + geometry::cellIndex(nrows, ncols, i, 1);
        const std::int8_t* below = i > 1 ? s + ncols : nullptr;
        const std::int8_t* above = i < nrows ? s - ncols : nullptr;
        for (int j = 0; j < ncols; ++j) {
            if (s[j] != kFineUndecided) continue;
            const bool reached = (j > 0 && s[j - 1] == kFineWet) || (j + 1 < ncols && s[j + 1] == kFineWet) ||
                                 (below && below[j] == kFineWet) || (above && above[j] == kFineWet);
            if (reached) candidates_.push_back(std::int64_t(i - 1) * ncols + j);
        }
    }
}

bool FineExtension::decide(int i, int j) {
    const std::int64_t p = geometry::cellIndex(fine_.nrows, fine_.ncols, i, j);
    const float level =
        coarseValueAt(coarse_, std::span<const float>(K_.data(), std::size_t(K_.size())),
                      columnsAxis(coarse_, fine_).centre(j), rowsAxis(coarse_, fine_).centre(i), nodata_);
    const float z = Z_.data()[p];
    if (level != nodata_ && level >= z && groundHolds(z, demNodata_)) {
        S_[std::size_t(p)] = kFineWet;
        H_.data()[p] = level;
        return true;
    }
    S_[std::size_t(p)] = kFineDry;
    H_.data()[p] = nodata_;
    return false;
}

std::int64_t FineExtension::pass() {
    const int nrows = fine_.nrows;
    const int ncols = fine_.ncols;
    auto state = [&](int i, int j) -> std::int8_t {
        return S_[std::size_t(geometry::cellIndex(nrows, ncols, i, j))];
    };
    std::int64_t count = 0;
    next_.clear();
    north_.clear();
    int northRow = 0;
    std::size_t p = 0;
    while (p < candidates_.size() || !north_.empty()) {
        // The next row with work: the row handed north to, else the next candidate's row (no
        // candidate lies before the row handed north to).
        const int i = !north_.empty() ? northRow : int(candidates_[p] / ncols) + 1;
        nextNorth_.clear();
        std::size_t q = 0;
        for (;;) {
            int c = std::numeric_limits<int>::max();
            if (p < candidates_.size() && candidates_[p] / ncols + 1 == i) {
                c = int(candidates_[p] % ncols) + 1;
            }
            if (q < north_.size()) c = std::min(c, north_[q]);
            if (c == std::numeric_limits<int>::max()) break;
            if (p < candidates_.size() && candidates_[p] == std::int64_t(i - 1) * ncols + (c - 1)) ++p;
            if (q < north_.size() && north_[q] == c) ++q;
            // The cell, then east along the row while cells become wet.
            for (int j = c; j <= ncols && state(i, j) == kFineUndecided; ++j) {
                if (!decide(i, j)) break;
                ++count;
                if (i < nrows && state(i + 1, j) == kFineUndecided) nextNorth_.push_back(j);
                if (j > 1 && state(i, j - 1) == kFineUndecided) {
                    next_.push_back(std::int64_t(i - 1) * ncols + (j - 2));
                }
                if (i > 1 && state(i - 1, j) == kFineUndecided) {
                    next_.push_back(std::int64_t(i - 2) * ncols + (j - 1));
                }
            }
        }
        north_.swap(nextNorth_);
        northRow = i + 1;
    }
    std::sort(next_.begin(), next_.end());
    next_.erase(std::unique(next_.begin(), next_.end()), next_.end());
    candidates_.swap(next_);
    return count;
}

void remapWetLevels(const FineState& S, const grids::Grid& H, float nodata, grids::Grid& D,
                    const RowCallback& beforeRow) {
    const int nrows = H.nrows();
    const int ncols = H.ncols();
    if (D.nrows() != nrows || D.ncols() != ncols || S.size() < cellCount(nrows, ncols)) {
        geometry::detail::geometryMisuse("remapWetLevels");
    }
    for (int i = 1; i <= nrows; ++i) {
        callRow(beforeRow, i);
        const std::int8_t* s = S.data() + geometry::cellIndex(nrows, ncols, i, 1);
        const float* h = H.row(i);
        float* d = D.row(i);
        for (int j = 0; j < ncols; ++j) d[j] = s[j] == kFineWet ? h[j] : nodata;
    }
}

void remapKeepWetLevels(const FineState& S, float nodata, grids::Grid& H) {
    const std::size_t cells = std::size_t(H.size());
    if (S.size() < cells) geometry::detail::geometryMisuse("remapKeepWetLevels");
    float* h = H.data();
    for (std::size_t p = 0; p < cells; ++p) {
        if (S[p] != kFineWet) h[p] = nodata;
    }
}

void remapDepths(const grids::Grid& Z, float demNodata, float nodata, FineState& S, grids::Grid& H,
                 grids::Grid& D, const RowCallback& beforeRow) {
    const int nrows = Z.nrows();
    const int ncols = Z.ncols();
    if (H.nrows() != nrows || H.ncols() != ncols || D.nrows() != nrows || D.ncols() != ncols ||
        S.size() < cellCount(nrows, ncols)) {
        geometry::detail::geometryMisuse("remapDepths");
    }
    const grids::OutputCells levels = grids::OutputCells::anew(H, nodata);
    const grids::OutputCells depths = grids::OutputCells::anew(D, nodata);
    for (int i = 1; i <= nrows; ++i) {
        callRow(beforeRow, i);
        std::int8_t* s = S.data() + geometry::cellIndex(nrows, ncols, i, 1);
        const float* z = Z.row(i);
        const grids::OutputCells h = levels.part(std::size_t(H.index(i, 1)), std::size_t(ncols));
        const grids::OutputCells d = depths.part(std::size_t(D.index(i, 1)), std::size_t(ncols));
        for (int j = 0; j < ncols; ++j) {
            const float level = h[j];
            if (s[j] == kFineWet && level != nodata && level >= z[j] && groundHolds(z[j], demNodata)) {
                // A depth equal to nodata (0 at the water's edge, say) is a depth.
                d.put(j, level - z[j], true);
            } else {
                if (s[j] == kFineWet) s[j] = kFineDry;
                h.put(j, nodata, false);
                d.put(j, nodata, false);
            }
        }
    }
}

void remapNearestOntoFine(const RemapFrame& coarse, const RemapFrame& fine, const grids::Grid& K,
                          const FineState& S, float nodata, grids::Grid& H, const RowCallback& beforeRow) {
    checkFrame(coarse, "remapNearestOntoFine");
    checkFrame(fine, "remapNearestOntoFine");
    checkGrid(K, coarse, "remapNearestOntoFine");
    checkGrid(H, fine, "remapNearestOntoFine");
    checkSize(S.size(), fine, "remapNearestOntoFine");
    const CoarseAxis across = columnsAxis(coarse, fine);
    const CoarseAxis up = rowsAxis(coarse, fine);
    const auto nearest = [](double t, int n) { return std::clamp(nearestOf(squareStart(t), t), 1, n); };
    for (int i = 1; i <= fine.nrows; ++i) {
        callRow(beforeRow, i);
        const std::int8_t* s = S.data() + geometry::cellIndex(fine.nrows, fine.ncols, i, 1);
        float* h = H.row(i);
        const float* k = K.row(nearest(up.centre(i), coarse.nrows));
        for (int j = 1; j <= fine.ncols; ++j) {
            if (s[j - 1] != kFineWet) {
                h[j - 1] = nodata;
                continue;
            }
            h[j - 1] = k[nearest(across.centre(j), coarse.ncols) - 1];
        }
    }
}

}  // namespace gm::gridops
