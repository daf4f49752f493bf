#include "grids/remapsupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "core/fixedfmt.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/regionwalk.h"
#include "grids/gridchecks.h"
#include "platform/console.h"

namespace gm::grids {

namespace {

// Distance of two cell centres di rows and dj columns apart, in cells (single precision).
float cellDistance(std::int64_t di, std::int64_t dj) {
    return std::sqrt(static_cast<float>(di * di + dj * dj));
}

// floor(sqrt(v)) for 0 <= v < 2^62.
std::int64_t isqrt(std::int64_t v) {
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

std::size_t cellCount(int nrows, int ncols) {
    return nrows > 0 && ncols > 0 ? std::size_t(nrows) * std::size_t(ncols) : 0;
}

// Ends the run when (i, j) lies outside the grid or an array is shorter than the grid.
void checkCellArgs(int i, int j, int nrows, int ncols, std::size_t wetSize, std::size_t valueSize,
                   const char* routine) {
    const std::size_t cells = cellCount(nrows, ncols);
    if (i < 1 || i > nrows || j < 1 || j > ncols || wetSize < cells || valueSize < cells) {
        geometry::detail::geometryMisuse(routine);
    }
}

}  // namespace

void InverseDistanceSum::add(float d, float v) {
    const float w = 1.0f / std::pow(d, exponent);
    weighted += w * v;
    weights += w;
    weightedDouble += static_cast<double>(w) * static_cast<double>(v);  // exact products
    weightsDouble += static_cast<double>(w);
}

float InverseDistanceSum::value() const {
    float v = weighted / weights;
    if (!std::isfinite(weighted) || !std::isfinite(weights))
        geometry::narrowToFloat(weightedDouble / weightsDouble, v);
    return v;
}

namespace {

// ---- Wet-cell buffer ---------------------------------------------------------------------
//
// A dry cell is buffered when some wet cell lies di rows and dj columns away with |di| <= n,
// |dj| <= n and di^2 + dj^2 <= sMax, where sMax is the largest squared distance that passes the
// single-precision radius test (the test only grows with the squared distance, so it passes
// exactly up to sMax). Per column c, only the wet cell of c nearest in rows to the cell matters:
// with g its row distance, the cell is reached from column c when
//     |c - j| <= min(floor(sqrt(sMax - g^2)), n).
// Two passes over the rows find g for every cell (northward and southward distances to the
// nearest wet cell of the column, capped just above the reach), and each row then marks the
// union of the column intervals in one sweep. The result is that of testing every wet cell of
// the window of half-width n around each dry cell.

struct BufferReach {
    int n;                        // window half-width
    std::int64_t sMax;            // largest squared distance within the radius
    int rowReach;                 // largest row distance that can reach a cell
    std::vector<int> halfWidths;  // interval half-width by row distance, where tabulated

    int halfWidth(int g) const {
        if (std::size_t(g) < halfWidths.size()) return halfWidths[std::size_t(g)];
        return static_cast<int>(std::min<std::int64_t>(isqrt(sMax - std::int64_t(g) * g), n));
    }
};

// Northward row distances (capped at rowReach + 1) into store, laid out as the grid; then the
// southward distances and the row sweeps, writing the flags and counting.
template <class T>
void bufferRows(T* store, const std::uint8_t* wet, std::uint8_t* out, int nrows, int ncols,
                const BufferReach& reach, std::int64_t& wetCount, std::int64_t& addedCount) {
    const int far = reach.rowReach + 1;
    const auto rowAt = [&](int i) { return std::size_t(nrows - i) * std::size_t(ncols); };

    for (int i = nrows; i >= 1; --i) {
        T* row = store + rowAt(i);
        const std::uint8_t* w = wet + rowAt(i);
        const T* above = i < nrows ? store + rowAt(i + 1) : nullptr;
        for (int c = 0; c < ncols; ++c) {
            const int up = above ? std::min(int(above[c]) + 1, far) : far;
            row[c] = static_cast<T>(w[c] ? 0 : up);
        }
    }

    std::vector<int> down(std::size_t(ncols), far);
    std::vector<int> intervalEnd(std::size_t(ncols) + 1, 0);  // 1-based start column
    for (int i = 1; i <= nrows; ++i) {
        const T* row = store + rowAt(i);
        const std::uint8_t* w = wet + rowAt(i);
        for (int c = 1; c <= ncols; ++c) {
            int& d = down[std::size_t(c - 1)];
            d = w[c - 1] ? 0 : std::min(d + 1, far);
            const int g = std::min(int(row[c - 1]), d);
            if (g >= far) continue;
            const int hw = reach.halfWidth(g);
            const int first = std::max(c - hw, 1);
            const int last = static_cast<int>(std::min<std::int64_t>(std::int64_t(c) + hw, ncols));
            int& end = intervalEnd[std::size_t(first)];
            end = std::max(end, last);
        }
        std::uint8_t* o = out + rowAt(i);
        int covered = 0;
        for (int j = 1; j <= ncols; ++j) {
            int& end = intervalEnd[std::size_t(j)];
            covered = std::max(covered, end);
            end = 0;
            const bool isWet = w[j - 1] != 0;
            const bool reached = j <= covered;
            wetCount += isWet;
            addedCount += reached && !isWet;
            o[j - 1] = isWet || reached ? 1 : 0;
        }
    }
}

template <class T>
void bufferWithWorkGrid(const std::uint8_t* wet, std::uint8_t* out, int nrows, int ncols,
                        const BufferReach& reach, std::int64_t& wetCount, std::int64_t& addedCount) {
    std::vector<T> work;
    MemoryClaim room;
    CHECKALLOCATION(assignClaimed(work, cellCount(nrows, ncols), T(0), room));
    bufferRows(work.data(), wet, out, nrows, ncols, reach, wetCount, addedCount);
}

}  // namespace

void BUFFERWETCELLS(int ncols, int nrows, float cellsize, std::span<const std::uint8_t> wet, float radius,
                    std::span<std::uint8_t> buffered) {
    geometry::detail::checkCellSize(cellsize, "BUFFERWETCELLS");
    const std::size_t cells = cellCount(nrows, ncols);
    if (wet.size() < cells || buffered.size() < cells || (cells > 0 && wet.data() == buffered.data())) {
        geometry::detail::geometryMisuse("BUFFERWETCELLS");
    }

    std::int64_t wetCount = 0;
    std::int64_t addedCount = 0;
    if (cells > 0) {
        const auto within = [&](std::int64_t s) {
            return cellsize * std::sqrt(static_cast<float>(s)) <= radius;
        };
        BufferReach reach{geometry::truncCell(radius / cellsize) + 1, -1, -1, {}};
        if (reach.n >= 1 && within(0)) {
            const std::int64_t rows = std::min(reach.n, nrows - 1);
            const std::int64_t cols = std::min(reach.n, ncols - 1);
            std::int64_t lo = 0;
            std::int64_t hi = rows * rows + cols * cols;
            if (within(hi)) {
                lo = hi;
            } else {
                while (hi - lo > 1) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    (within(mid) ? lo : hi) = mid;
                }
            }
            reach.sMax = lo;
            reach.rowReach = static_cast<int>(std::min(isqrt(lo), rows));
        }
        // A reach of -1 buffers nothing: only wet cells are set.
        const int tabulated = std::min(reach.rowReach + 1, 1 << 16);
        for (int g = 0; g < tabulated; ++g) reach.halfWidths.push_back(reach.halfWidth(g));

        const int far = reach.rowReach + 1;
        if (far <= std::numeric_limits<std::uint8_t>::max()) {
            // The flags of a row are written only after its distances have been read, so the
            // output grid itself holds the northward distances.
            bufferRows(buffered.data(), wet.data(), buffered.data(), nrows, ncols, reach, wetCount,
                       addedCount);
        } else if (far <= std::numeric_limits<std::uint16_t>::max()) {
            bufferWithWorkGrid<std::uint16_t>(wet.data(), buffered.data(), nrows, ncols, reach, wetCount,
                                              addedCount);
        } else {
            bufferWithWorkGrid<std::int32_t>(wet.data(), buffered.data(), nrows, ncols, reach, wetCount,
                                             addedCount);
        }
    }

    platform::console().line("Found " + core::formatInteger(wetCount, 12) +
                             " wet cells in input grid and added " + core::formatInteger(addedCount, 12) +
                             " buffered cells.");
}

float REMAPVALUE(int npt, int i, int j, int nrows, int ncols, std::span<const std::uint8_t> wet,
                 std::span<const float> values, std::vector<float>& distances, std::vector<float>& candidates,
                 float exponent, float noWetCells) {
    checkCellArgs(i, j, nrows, ncols, wet.size(), values.size(), "REMAPVALUE");
    if (npt < 1) npt = 1;
    distances.clear();
    candidates.clear();

    auto takeRow = [&](int r, int cFirst, int cLast) {
        const std::size_t start = std::size_t(geometry::cellIndex(nrows, ncols, r, cFirst));
        for (int c = cFirst; c <= cLast; ++c) {
            const std::size_t p = start + std::size_t(c - cFirst);
            if (!wet[p]) continue;
            distances.push_back(cellDistance(r - i, c - j));
            candidates.push_back(values[p]);
        }
    };
    auto takeColumn = [&](int c, int rFirst, int rLast) {
        for (int r = rFirst; r <= rLast; ++r) {
            const std::size_t p = std::size_t(geometry::cellIndex(nrows, ncols, r, c));
            if (!wet[p]) continue;
            distances.push_back(cellDistance(r - i, c - j));
            candidates.push_back(values[p]);
        }
    };

    const int k = geometry::truncCell(std::sqrt(static_cast<float>(npt)));
    const int r0 = std::max(i - k, 1);
    const int r1 = std::min(i + k, nrows);
    const int c0 = std::max(j - k, 1);
    const int c1 = std::min(j + k, ncols);
    for (int r = r0; r <= r1; ++r) takeRow(r, c0, c1);

    // Widen one ring at a time: south row, west column, north row, east column, each where it
    // lies inside the grid; the columns leave out the rows the ring's rows have taken. The
    // search ends once the window covers the whole grid.
    const std::size_t wanted = std::size_t(npt);
    for (int m = 1; distances.size() < wanted; ++m) {
        const int south = r0 - m;
        const int north = r1 + m;
        const int west = c0 - m;
        const int east = c1 + m;
        if (south + 1 <= 1 && north - 1 >= nrows && west + 1 <= 1 && east - 1 >= ncols) break;
        const int cFirst = std::max(west, 1);
        const int cLast = std::min(east, ncols);
        const int rFirst = south >= 1 ? south + 1 : 1;
        const int rLast = north <= nrows ? north - 1 : nrows;
        if (south >= 1) takeRow(south, cFirst, cLast);
        if (west >= 1) takeColumn(west, rFirst, rLast);
        if (north <= nrows) takeRow(north, cFirst, cLast);
        if (east <= ncols) takeColumn(east, rFirst, rLast);
    }

    if (distances.empty()) return noWetCells;
    // The nearest npt, one pass each (the first listed among equal distances); a taken entry is
    // set to infinity, which no distance reaches.
    const std::size_t take = std::min(wanted, distances.size());
    constexpr float kTaken = std::numeric_limits<float>::infinity();
    InverseDistanceSum sum{exponent};
    for (std::size_t t = 0; t < take; ++t) {
        std::size_t best = 0;
        for (std::size_t p = 1; p < distances.size(); ++p) {
            if (distances[p] < distances[best]) best = p;
        }
        const float d = distances[best];
        if (d == 0.0f) return candidates[best];
        distances[best] = kTaken;
        sum.add(d, candidates[best]);
    }
    return sum.value();
}

float IDWNEIGHBOURVALUE(int i, int j, int nrows, int ncols, std::span<const std::uint8_t> wet,
                        std::span<const float> values, float exponent, float noWetCells) {
    checkCellArgs(i, j, nrows, ncols, wet.size(), values.size(), "IDWNEIGHBOURVALUE");
    InverseDistanceSum sum{exponent};
    bool found = false;
    for (int r = std::max(i - 1, 1); r <= std::min(i + 1, nrows); ++r) {
        for (int c = std::max(j - 1, 1); c <= std::min(j + 1, ncols); ++c) {
            const std::size_t p = std::size_t(geometry::cellIndex(nrows, ncols, r, c));
            if (!wet[p]) continue;
            if (r == i && c == j) return values[p];
            sum.add(cellDistance(r - i, c - j), values[p]);
            found = true;
        }
    }
    return found ? sum.value() : noWetCells;
}

}  // namespace gm::grids
