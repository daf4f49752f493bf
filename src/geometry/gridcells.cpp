/*
 * Marks grid cells and points against regions and segments. The region fill counts side crossings
 * per sample row and then sets the mask, and optionally integer, real or interpolated values, in
 * the cells found inside. Point lists get even-odd flags, and values can then be written into the
 * flagged points. Segments yield the cells along them, cell pairs yield walk step sizes, and
 * cellsInsideRegion8 appends runs of cells found inside a region. The fills sample row r and
 * column c at y = r * dy and x = c * dx, while the segment routines use the lines (r - 0.5) * size
 * through the cell middles.
 */
#include "geometry/gridcells.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "geometry/geometry.h"
#include "geometry/regionwalk.h"

namespace gm::geometry {

namespace {

using detail::geometryStop;

// Holds a 64-bit cell number within the int range, for margins, offsets and line numbers formed in
// 64 bits so that the sum cannot overflow.
int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// ---- Values written into integer cells ------------------------------------------------------

// value rounded to the nearest whole number, halves away from zero; a value outside the range of
// the integer grids ends the run.
int32_t roundedValue(float value, std::string_view routine) {
    // The test is negated so that a NaN, which fails both comparisons, also stops the run; 2.5f
    // rounds to 3 and -2.5f to -3.
    const double r = std::round(static_cast<double>(value));
    if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX))) {
        geometryStop("ERROR - The value " + core::AREAL(value) + " given to " + std::string(routine) +
                     " is outside the range of integer grid values.");
    }
    return static_cast<int32_t>(r);
}

void addInteger(int32_t& cell, int32_t v, std::string_view routine) {
    // Formed in 64 bits so its range can be checked first; the cell is written only when the sum
    // fits.
    const int64_t sum = int64_t(cell) + v;
    if (sum < INT32_MIN || sum > INT32_MAX) {
        geometryStop("ERROR - Adding " + core::AINTEGER(v) + " to the integer grid value " +
                     core::AINTEGER(cell) + " in " + std::string(routine) +
                     " goes beyond the range of integer grid values.");
    }
    cell = static_cast<int32_t>(sum);
}

// Calls onSide(a, b) for every side of every part (1-based entry positions); ends the run with
// the part-count message (tag "[1]", "[4]", "[5]") when the last part ends before the entries.
template <class T, class OnSide>
void forEachSide(const T* x, const T* y, int n, std::span<const int> partEnds, int nParts,
                 std::string_view tag, OnSide&& onSide) {
    // Each part arrives as its entry range s..e; ringSides gives the consecutive entries that form
    // its sides and whether a closing side from its last entry back to its first is needed.
    const bool complete = detail::forEachPart(n, partEnds, nParts, 1, [&](int s, int e) {
        const detail::RingSides r = detail::ringSides(x, y, s, e);
        for (int i = r.first; i <= r.last; ++i) onSide(i, i + 1);
        if (r.closing) onSide(r.end, r.start);
    });
    if (!complete) {
        geometryStop("Invalid number of polygons in region sent to grid_inside_polygon routine " +
                     std::string(tag) + " - contact " + std::string(core::supportContact()));
    }
}

// x of the side (xa, ya)-(xb, yb) at height h.
template <class T>
struct SideLine {
    // m is the slope (yb - ya) / (xb - xa), left 0 for a vertical side, for which at() returns xa
    // whatever h is.
    T xa, ya, m;
    bool vertical;
    SideLine(T xa_, T ya_, T xb, T yb) : xa(xa_), ya(ya_), m(0), vertical(xa_ == xb) {
        if (!vertical) m = (yb - ya) / (xb - xa);
    }
    // Solves y - ya = m (x - xa) for x; e.g. the side (0, 0)-(2, 4) has m = 2 and at(1) = 0.5.
    // Callers ask only for sides whose ends lie on either side of h, so their ends differ in y.
    T at(T h) const { return vertical ? xa : ((m * xa - ya) + h) / m; }
};

// ---- Region fill ----------------------------------------------------------------------------

enum class FillValue { none, setInteger, setReal, interpolate };

// Hand the region's first three entries and their values to the triangle interpolation in the
// caller's coordinate precision.
void interpolateAt(float sx, float sy, const float* x, const float* y, const float* z, float& v) {
    INTERPOLATE_TRIANGLE_NO_CHECKS(sx, sy, std::span<const float, 3>(x, 3), std::span<const float, 3>(y, 3),
                                   std::span<const float, 3>(z, 3), v);
}
void interpolateAt(double sx, double sy, const double* x, const double* y, const float* z, float& v) {
    INTERPOLATE_TRIANGLE_NO_CHECKS_8(sx, sy, std::span<const double, 3>(x, 3),
                                     std::span<const double, 3>(y, 3), std::span<const float, 3>(z, 3), v);
}

template <class T>
void gridInsidePolygon(std::span<uint8_t> mask, std::span<int8_t> crossings, std::span<int32_t> intGrid,
                       std::span<float> realGrid, int nrows, int ncols, T dx, T dy, int rowMargin,
                       int colMargin, bool clearMask, bool setValues, bool intFlag, bool realFlag,
                       float value, bool addValue, int& firstRow, int& firstCol, int& lastRow, int& lastCol,
                       int64_t& cellCount, std::span<const T> x, std::span<const T> y,
                       std::span<const float> cornerValues, int n, std::span<const int> partEnds, int nParts,
                       std::string_view routine) {
    // Fills a region into an nrows by ncols grid: `crossings` is scratch that counts the sides
    // crossing each sample row just left of each sample point, then `mask` is set for each cell
    // that the even-odd count puts inside, with values set or added by the mode chosen below. The
    // window starts no lower than row rowMargin and ends no higher than nrows - rowMargin (margin
    // 2 in 10 rows leaves rows 2 to 8), columns likewise.
    detail::checkCellSize(dx, routine);
    detail::checkCellSize(dy, routine);
    detail::checkRegionArgs(x.size(), y.size(), n, partEnds.size(), nParts, routine);
    cellCount = 0;
    // A region with no entries changes no grid; the window comes back as the empty 1 to 0.
    if (n < 1) {
        firstRow = firstCol = 1;
        lastRow = lastCol = 0;
        return;
    }
    const T* px = x.data();
    const T* py = y.data();
    const auto [xmin, xmax, ymin, ymax] = boundingBox(x, y, n);
    // A negative margin counts as 0, so the window never leaves the grid.
    const int fr = std::max(truncCell(ymin / dy) + 1, std::max(rowMargin, 1));
    // E.g. ymin 2.3, ymax 5.7, dy 1, nrows 10, margin 0 give rows 3 to 6: the sample lines y = 3
    // to 6 run from the first above 2.3 to the first above 5.7.
    const int lr =
        clampToInt(std::min<int64_t>(truncCell(ymax / dy) + 1, int64_t(nrows) - std::max(rowMargin, 0)));
    const int fc = std::max(truncCell(xmin / dx) + 1, std::max(colMargin, 1));
    const int lc =
        clampToInt(std::min<int64_t>(truncCell(xmax / dx) + 1, int64_t(ncols) - std::max(colMargin, 0)));
    firstRow = fr;
    lastRow = lr;
    firstCol = fc;
    lastCol = lc;
    // An empty window returns as computed, before the buffers are checked or cleared.
    if (lr < fr || lc < fc) return;

    // The integer flag wins over the real flag. With neither flag, a region of exactly five
    // entries (three corners and the repeat of the first two, in the region layout) is read as a
    // triangle with its first three entries as corners and cornerValues[0..2] as values. Any other
    // case sets only the mask.
    FillValue mode = FillValue::none;
    if (setValues) {
        if (intFlag)
            mode = FillValue::setInteger;
        else if (realFlag)
            mode = FillValue::setReal;
        else if (n == 5)
            mode = FillValue::interpolate;
    }
    const std::size_t cells = std::size_t(nrows) * std::size_t(ncols);
    if (mask.size() < cells || crossings.size() < cells ||
        (mode == FillValue::setInteger && intGrid.size() < cells) ||
        ((mode == FillValue::setReal || mode == FillValue::interpolate) && realGrid.size() < cells) ||
        (mode == FillValue::interpolate && cornerValues.size() < 3)) {
        detail::geometryMisuse(routine);
    }
    // Rounded once, before anything is cleared, so a value outside the integer range stops the run
    // before any cell has changed.
    const int32_t intValue = mode == FillValue::setInteger ? roundedValue(value, routine) : 0;

    // Row r, column c of the window is element rowBase(r) + c.
    auto rowBase = [&](int r) { return cellIndex(nrows, ncols, r, 0); };
    const std::size_t width = std::size_t(lc - fc + 1);
    // Only the window is cleared. Cells outside it keep what they held, and with clearMask false
    // earlier marks inside it stay set, so several regions can be marked into one mask.
    for (int r = fr; r <= lr; ++r) {
        std::memset(crossings.data() + rowBase(r) + fc, 0, width);
        if (clearMask) std::memset(mask.data() + rowBase(r) + fc, 0, width);
    }

    // Each side raises the counter of the first cell right of its crossing with each sampling
    // row; crossings left of the window count at its first column.
    forEachSide(px, py, n, partEnds, nParts, "[1]", [&](int a, int b) {
        const T ya = py[a - 1], yb = py[b - 1];
        // Clamping to fr..lr + 1 keeps rows outside the window from being counted. A side crosses
        // sample line r * dy for each r from its lower end's row up to one below its upper end's
        // row; e.g. ya 2.3, yb 5.7, dy 1 give rows 3, 4 and 5. A horizontal side has ra == rb and
        // is skipped.
        const int ra = std::clamp(truncCell(ya / dy) + 1, fr, lr + 1);
        const int rb = std::clamp(truncCell(yb / dy) + 1, fr, lr + 1);
        if (ra == rb) return;
        const SideLine<T> side(px[a - 1], ya, px[b - 1], yb);
        for (int r = std::min(ra, rb); r < std::max(ra, rb); ++r) {
            // c is the first column whose sample x = c * dx lies right of the crossing; a crossing
            // at x 4.2 with dx 1 raises column 5. A crossing right of the last column has no
            // window point right of it.
            const int c = truncCell(side.at(static_cast<T>(r) * dy) / dx) + 1;
            if (c > lc) continue;
            int8_t& k = crossings[rowBase(r) + std::max(c, fc)];
            // Only the low bit is read later; the conversion to int8_t wraps modulo 256, which
            // keeps that bit.
            k = static_cast<int8_t>(k + 1);
        }
    });

    // Marks columns c0..c1 of row r.
    auto markRun = [&](int r, int c0, int c1) {
        const int64_t base = rowBase(r);
        const std::size_t len = std::size_t(c1 - c0 + 1);
        std::memset(mask.data() + base + c0, 1, len);
        cellCount += int64_t(len);
        switch (mode) {
            case FillValue::none: break;
            case FillValue::setInteger: {
                int32_t* cell = intGrid.data() + base;
                // Adding goes cell by cell so that each sum is range-checked; a sum out of range
                // stops the run after the earlier cells of the run have changed.
                if (!addValue)
                    std::fill(cell + c0, cell + c1 + 1, intValue);
                else
                    for (int c = c0; c <= c1; ++c) addInteger(cell[c], intValue, routine);
                break;
            }
            case FillValue::setReal: {
                float* cell = realGrid.data() + base;
                if (!addValue)
                    std::fill(cell + c0, cell + c1 + 1, value);
                else
                    for (int c = c0; c <= c1; ++c) cell[c] += value;
                break;
            }
            case FillValue::interpolate: {
                float* cell = realGrid.data() + base;
                // Each cell is interpolated at the same point (c * dx, r * dy) on which the
                // crossing count decided.
                const T sy = static_cast<T>(r) * dy;
                for (int c = c0; c <= c1; ++c) {
                    float v = 0.0f;
                    interpolateAt(static_cast<T>(c) * dx, sy, px, py, cornerValues.data(), v);
                    if (addValue)
                        cell[c] += v;
                    else
                        cell[c] = v;
                }
                break;
            }
        }
    };

    // Each row in one pass: an odd counter switches between outside and inside; a cell is
    // marked when the state after its counter is inside.
    for (int r = fr; r <= lr; ++r) {
        // E.g. odd counters at columns 3 and 7 mark columns 3 to 6, and an odd counter at 9 with
        // none after it marks 9 to lc. An even counter, 0 or 2 when two sides cross in one cell,
        // changes nothing.
        const int8_t* k = crossings.data() + rowBase(r);
        bool inside = false;
        int start = fc;
        for (int c = fc; c <= lc; ++c) {
            if ((k[c] & 1) == 0) continue;
            inside = !inside;
            if (inside)
                start = c;
            else
                markRun(r, start, c - 1);
        }
        if (inside) markRun(r, start, lc);
    }
}

// ---- Point lists ----------------------------------------------------------------------------

template <class T>
void insidePoints(std::span<int> flags, std::span<const T> ptx, std::span<const T> pty, int npts,
                  int& insideCount, std::span<const T> x, std::span<const T> y, int n,
                  std::span<const int> partEnds, int nParts, std::string_view tag, std::string_view routine) {
    // Flags each of the first npts points that the region holds by the even-odd rule and counts
    // them in insideCount. Each side is tested against the horizontal line through the point and
    // counted when one end lies below the point, the other at or above it, and the crossing lies
    // strictly left of it. The part layout is checked only when some point reaches the side walk.
    detail::checkRegionArgs(x.size(), y.size(), n, partEnds.size(), nParts, routine);
    npts = std::max(npts, 0);
    if (flags.size() < std::size_t(npts) || ptx.size() < std::size_t(npts) ||
        pty.size() < std::size_t(npts)) {
        detail::geometryMisuse(routine);
    }
    insideCount = 0;
    std::fill(flags.begin(), flags.begin() + npts, 0);
    if (n < 1) return;
    const T* px = x.data();
    const T* py = y.data();
    // x0 and y0 lie one unit below the least x and y, so every region difference from them is at
    // least 1 and truncation acts as a floor.
    const T x0 = *std::min_element(px, px + n) - T(1);
    const T y0 = *std::min_element(py, py + n) - T(1);
    for (int p = 0; p < npts; ++p) {
        const T xp = ptx[p], yp = pty[p];
        // A point below the least y or left of the least x is outside; passing this test keeps d
        // and xp - x0 at least 1.
        if (yp < y0 + T(1) || xp < x0 + T(1)) continue;
        const T d = yp - y0;
        forEachSide(px, py, n, partEnds, nParts, tag, [&](int a, int b) {
            // The index is 0 when the end lies below yp, since d = yp - y0; e.g. with y0 = -1 and
            // yp = 5 (d = 6), an end at 0 gives 0 and one at 10 gives 1. An end level with the
            // point counts as above, and a horizontal side is never counted.
            const int ia = truncCell((py[a - 1] - y0) / d);
            const int ib = truncCell((py[b - 1] - y0) / d);
            if (ia == ib || (ia != 0 && ib != 0)) return;
            const T xs = SideLine<T>(px[a - 1], py[a - 1], px[b - 1], py[b - 1]).at(yp);
            // The ratio is below 1 when the crossing lies left of the point; a side at x 3 with x0
            // 2 and the point at x 5 gives 1/3 and is counted.
            if (truncCell((xs - x0) / (xp - x0)) < 1) ++flags[p];
        });
    }
    for (int p = 0; p < npts; ++p) {
        // Odd counts become 1 (inside) and even ones 0.
        flags[p] = flags[p] % 2 != 0 ? 1 : 0;
        insideCount += flags[p];
    }
}

// ---- Cells along a segment ------------------------------------------------------------------

// The cells listed by one call, with the capacity check made before every addition.
struct CellList {
    std::span<int> rows;
    std::span<int> cols;
    int capacity;
    int count = 0;

    CellList(std::span<int> r, std::span<int> c, int cap, std::string_view routine)
        : rows(r), cols(c), capacity(cap) {
        // The spans are checked only when there is capacity; with capacity 0 or less nothing is
        // ever written into them.
        if (capacity > 0 && (rows.size() < std::size_t(capacity) || cols.size() < std::size_t(capacity))) {
            detail::geometryMisuse(routine);
        }
    }
    [[noreturn]] void exceeded() const {
        geometryStop("SORRY - Exceeded limit of" + core::formatInteger(capacity, 9) +
                         " HX cells per HX polyline segment.  Contact " +
                         std::string(core::supportContact()) + ".",
                     false);
    }
    void add(int r, int c) {
        // The check comes before the write, so the spans are never written past capacity, and a
        // capacity below 1 stops the run on the first addition.
        if (count + 1 > capacity) exceeded();
        rows[count] = r;
        cols[count] = c;
        ++count;
    }
    // The first entries without counting them (when there is room).
    void setFirst(int r, int c) {
        if (capacity < 1) return;
        rows[0] = r;
        cols[0] = c;
    }
};

[[noreturn]] void noIntersection(std::string_view routine, std::string_view which) {
    geometryStop("should not be here - " + std::string(routine) + " - intersection point" +
                     std::string(which) + " - contact " + std::string(core::supportContact()),
                 false);
}

int rowOf(float y, float dy) { return truncCell(y / dy) + 1; }
int colOf(float x, float dx) { return truncCell(x / dx) + 1; }
// The row line of row r (or the column line of column c): (r - 0.5) * size.
float gridLineAt(int64_t r, float size) { return size * (static_cast<float>(r) - 0.5f); }

// GRIDLINE_5 (wholeLineEnds false) and GRIDLINE_B (true).
void gridLine(float x1, float y1, float x2, float y2, bool singleCell, float dx, float dy, int& firstRow,
              int& lastRow, int& firstCol, int& lastCol, int& cellCount, std::span<int> rows,
              std::span<int> cols, int capacity, int rowOffset, int colOffset, bool wholeLineEnds,
              std::string_view routine, std::string_view messageName) {
    // Lists the cells where the segment crosses the middle lines of the columns, or of the rows
    // when |dx| < |dy|, in order from point 1 towards point 2. It then adds the offsets and
    // reports the first and last cells listed.
    detail::checkCellSize(dx, routine);
    detail::checkCellSize(dy, routine);
    CellList list(rows, cols, capacity, routine);
    const int r1 = rowOf(y1, dy), c1 = colOf(x1, dx), r2 = rowOf(y2, dy), c2 = colOf(x2, dx);
    // Ends closer than 1e-4 in both coordinates count as one point. The window is the two end
    // cells, and the list holds point 1's cell, counted only with singleCell; this path returns
    // before the offsets are added.
    if (singleCell || SAME_POINT(x1, y1, x2, y2, 0.0001f)) {
        firstRow = r1;
        lastRow = r2;
        firstCol = c1;
        lastCol = c2;
        cellCount = 0;
        if (singleCell)
            list.add(r1, c1);
        else
            list.setFirst(r1, c1);
        cellCount = list.count;
        return;
    }
    // The crossing lines reach one cell beyond the segment's box on each side, so any line the
    // segment meets is long enough to cross it.
    const float bx0 = std::min(x1, x2) - dx, bx1 = std::max(x1, x2) + dx;
    const float by0 = std::min(y1, y2) - dy, by1 = std::max(y1, y2) + dy;
    // One line per cell of the longer run of rows or columns between the end cells; end cells (1,
    // 1) and (2, 4) give 4 lines.
    const int64_t lines = std::max(std::abs(int64_t(r2) - r1), std::abs(int64_t(c2) - c1)) + 1;
    const bool steep = std::fabs(x2 - x1) < std::fabs(y2 - y1);

    // Lines are walked from the cell of point 1 towards that of point 2, across the segment's
    // main direction: column lines (x = xl from by0 to by1) or, when steep, row lines.
    const int64_t start = steep ? r1 : c1;
    const int64_t s = (steep ? r2 < r1 : c2 < c1) ? -1 : 1;
    const float size = steep ? dy : dx;
    const float lo = steep ? std::min(y1, y2) : std::min(x1, x2);
    const float hi = steep ? std::max(y1, y2) : std::max(x1, x2);
    auto crossingOf = [&](float a0, float b0, float a1, float b1, float& xi, float& yi) {
        // Code 3 requires ua > 0, so a crossing exactly at point 1 is not taken here; the end-cell
        // tests below may still list that cell.
        if (INTERSECT_LINE_V2(x1, y1, x2, y2, a0, b0, a1, b1) != 3) return false;
        if (!INTERSECTION_POINT(x1, y1, x2, y2, a0, b0, a1, b1, xi, yi)) {
            noIntersection(messageName, steep ? " 1" : " 3");
        }
        return true;
    };
    for (int64_t k = 1; k <= lines; ++k) {
        const float at = gridLineAt((k - 1) * s + start, size);
        // Lines more than two cells beyond the segment cannot be crossed; go on with the last.
        if (k > 1 && k < lines && (s > 0 ? at - 2 * size > hi : at + 2 * size < lo)) {
            // The loop's increment then brings k to lines, so the last line and its end-cell test
            // are still examined.
            k = lines - 1;
            continue;
        }
        float xi = 0.0f, yi = 0.0f;
        const bool crossed =
            steep ? crossingOf(bx0, at, bx1, at, xi, yi) : crossingOf(at, by0, at, by1, xi, yi);
        if (crossed) {
            // The row or column of the crossing point comes from rowOf or colOf; the line's own
            // column (row when steep) follows from where the crossing lies on it.
            list.add(rowOf(yi, dy), colOf(xi, dx));
            continue;
        }
        // The end-cell tests apply only to the first and last lines, the ones through the end
        // cells.
        if (k != 1 && k != lines) continue;
        // An end cell entered or left without reaching its line: the end cell's own row line
        // (column line, when steep).
        const float end = gridLineAt(k == 1 ? (steep ? c1 : r1) : (steep ? c2 : r2), steep ? dx : dy);
        // (ex, ey) is the middle of the end cell; point 1 in row 3, column 2 with dx = dy = 1
        // gives (1.5, 2.5).
        const float ex = steep ? end : at, ey = steep ? at : end;
        if (!wholeLineEnds) {
            // GRIDLINE_5 probes one cell length centred there, along the segment's main direction,
            // and lists that end cell itself when the segment crosses the probe inside both.
            const float h = (steep ? dy : dx) / 2.0f;
            const int code = steep ? INTERSECT_LINE_V2(x1, y1, x2, y2, ex, ey - h, ex, ey + h)
                                   : INTERSECT_LINE_V2(x1, y1, x2, y2, ex - h, ey, ex + h, ey);
            if (code == 3) list.add(rowOf(ey, dy), colOf(ex, dx));
            continue;
        }
        // GRIDLINE_B probes the whole line through that middle across the box and lists the cell
        // of the crossing, which may lie outside the end cell.
        const float a0 = steep ? ex : bx0, b0 = steep ? by0 : ey;
        const float a1 = steep ? ex : bx1, b1 = steep ? by1 : ey;
        if (INTERSECT_LINE_V2(x1, y1, x2, y2, a0, b0, a1, b1) == 3) {
            if (!INTERSECTION_POINT(x1, y1, x2, y2, a0, b0, a1, b1, xi, yi)) {
                noIntersection(messageName, steep ? " 4" : " 2");
            }
            list.add(rowOf(yi, dy), colOf(xi, dx));
        }
    }
    cellCount = list.count;
    // With no cell listed, the window outputs keep what they held on entry.
    if (list.count < 1) return;
    for (int i = 0; i < list.count; ++i) {
        // The offsets are added in place, clamped to the int range, so rows and cols return the
        // shifted numbers.
        rows[i] = clampToInt(int64_t(rows[i]) + rowOffset);
        cols[i] = clampToInt(int64_t(cols[i]) + colOffset);
    }
    firstRow = rows[0];
    lastRow = rows[list.count - 1];
    firstCol = cols[0];
    lastCol = cols[list.count - 1];
}

}  // namespace

// ---- Region fills ---------------------------------------------------------------------------

void GRID_INSIDE_POLYGON(std::span<uint8_t> mask, std::span<int8_t> crossings, std::span<int32_t> intGrid,
                         std::span<float> realGrid, int nrows, int ncols, float dx, float dy, int rowMargin,
                         int colMargin, bool clearMask, bool setValues, bool intFlag, bool realFlag,
                         float value, bool addValue, int& firstRow, int& firstCol, int& lastRow, int& lastCol,
                         int64_t& cellCount, std::span<const float> x, std::span<const float> y,
                         std::span<const float> cornerValues, int n, std::span<const int> partEnds,
                         int nParts) {
    gridInsidePolygon<float>(mask, crossings, intGrid, realGrid, nrows, ncols, dx, dy, rowMargin, colMargin,
                             clearMask, setValues, intFlag, realFlag, value, addValue, firstRow, firstCol,
                             lastRow, lastCol, cellCount, x, y, cornerValues, n, partEnds, nParts,
                             "GRID_INSIDE_POLYGON");
}

void GRID_INSIDE_POLYGON_8(std::span<uint8_t> mask, std::span<int8_t> crossings, std::span<int32_t> intGrid,
                           std::span<float> realGrid, int nrows, int ncols, double dx, double dy,
                           int rowMargin, int colMargin, bool clearMask, bool setValues, bool intFlag,
                           bool realFlag, float value, bool addValue, int& firstRow, int& firstCol,
                           int& lastRow, int& lastCol, int64_t& cellCount, std::span<const double> x,
                           std::span<const double> y, std::span<const float> cornerValues, int n,
                           std::span<const int> partEnds, int nParts) {
    gridInsidePolygon<double>(mask, crossings, intGrid, realGrid, nrows, ncols, dx, dy, rowMargin, colMargin,
                              clearMask, setValues, intFlag, realFlag, value, addValue, firstRow, firstCol,
                              lastRow, lastCol, cellCount, x, y, cornerValues, n, partEnds, nParts,
                              "GRID_INSIDE_POLYGON_8");
}

void GRID_INSIDE_POLYGON_4(std::span<int> flags, std::span<const float> px, std::span<const float> py,
                           int npts, int& insideCount, std::span<const float> x, std::span<const float> y,
                           int n, std::span<const int> partEnds, int nParts) {
    insidePoints<float>(flags, px, py, npts, insideCount, x, y, n, partEnds, nParts, "[4]",
                        "GRID_INSIDE_POLYGON_4");
}

void GRID_INSIDE_POLYGON_5(std::span<int> flags, std::span<const double> px, std::span<const double> py,
                           int npts, int& insideCount, std::span<const double> x, std::span<const double> y,
                           int n, std::span<const int> partEnds, int nParts) {
    insidePoints<double>(flags, px, py, npts, insideCount, x, y, n, partEnds, nParts, "[5]",
                         "GRID_INSIDE_POLYGON_5");
}

void SET_POINT_VALUES(std::span<const int> flags, std::span<const double> px, std::span<const double> py,
                      std::span<int32_t> intValues, std::span<float> realValues, int npts, bool intFlag,
                      bool realFlag, float value, bool addValue, std::span<const double, 3> cornerX,
                      std::span<const double, 3> cornerY, std::span<const float, 3> cornerValues,
                      int entryCount) {
    const char* routine = "SET_POINT_VALUES";
    npts = std::max(npts, 0);
    const std::size_t count = std::size_t(npts);
    // Real values are written with realFlag or, failing that, by interpolation when entryCount is
    // 5; the integer flag takes precedence over both.
    const bool toReal = !intFlag && (realFlag || entryCount == 5);
    if (flags.size() < count || (intFlag && intValues.size() < count) ||
        (toReal && realValues.size() < count) ||
        (toReal && !realFlag && (px.size() < count || py.size() < count))) {
        detail::geometryMisuse(routine);
    }
    // With neither flag nor a triangle, nothing is written.
    if (!intFlag && !toReal) return;
    const int32_t intValue = intFlag ? roundedValue(value, routine) : 0;
    for (std::size_t p = 0; p < count; ++p) {
        if (flags[p] != 1) continue;
        if (intFlag) {
            if (addValue)
                addInteger(intValues[p], intValue, routine);
            else
                intValues[p] = intValue;
            continue;
        }
        float v = value;
        // Interpolation fails when the line from the third corner through the point is parallel to
        // the first side; that point is then skipped and keeps its old value.
        if (!realFlag && !INTERPOLATE_TRIANGLE_8(px[p], py[p], cornerX, cornerY, cornerValues, v)) continue;
        if (addValue)
            realValues[p] += v;
        else
            realValues[p] = v;
    }
}

// ---- Cells along segments -------------------------------------------------------------------

void GRIDLINE_5(float x1, float y1, float x2, float y2, bool singleCell, float dx, float dy, int& firstRow,
                int& lastRow, int& firstCol, int& lastCol, int& cellCount, std::span<int> rows,
                std::span<int> cols, int capacity, int rowOffset, int colOffset) {
    gridLine(x1, y1, x2, y2, singleCell, dx, dy, firstRow, lastRow, firstCol, lastCol, cellCount, rows, cols,
             capacity, rowOffset, colOffset, false, "GRIDLINE_5", "gridline_5");
}

void GRIDLINE_B(float x1, float y1, float x2, float y2, bool singleCell, float dx, float dy, int& firstRow,
                int& lastRow, int& firstCol, int& lastCol, int& cellCount, std::span<int> rows,
                std::span<int> cols, int capacity, int rowOffset, int colOffset) {
    gridLine(x1, y1, x2, y2, singleCell, dx, dy, firstRow, lastRow, firstCol, lastCol, cellCount, rows, cols,
             capacity, rowOffset, colOffset, true, "GRIDLINE_B", "gridline");
}

void GRIDLINE_A(float x1, float y1, float x2, float y2, float dx, float dy, int& firstRow, int& lastRow,
                int& firstCol, int& lastCol, int& cellCount, std::span<int> rows, std::span<int> cols,
                int capacity) {
    const char* routine = "GRIDLINE_A";
    detail::checkCellSize(dx, routine);
    detail::checkCellSize(dy, routine);
    CellList list(rows, cols, capacity, routine);
    const int r1 = rowOf(y1, dy), c1 = colOf(x1, dx), r2 = rowOf(y2, dy), c2 = colOf(x2, dx);
    // Coincident ends list only the cell of point 1, so a capacity below 1 stops the run.
    if (SAME_POINT(x1, y1, x2, y2, 0.0001f)) {
        firstRow = r1;
        lastRow = r2;
        firstCol = c1;
        lastCol = c2;
        list.add(r1, c1);
        cellCount = list.count;
        return;
    }
    const float bx0 = std::min(x1, x2) - dx, bx1 = std::max(x1, x2) + dx;
    const float by0 = std::min(y1, y2) - dy, by1 = std::max(y1, y2) + dy;
    // The row lines of rows r1..r2 (column lines of c1..c2) that the segment meets (touching
    // counts; a line holding both ends is passed over): the first and the last met, 0 when none.
    auto rowMet = [&](int64_t r) {
        const float yl = gridLineAt(r, dy);
        return !(y1 == yl && y2 == yl) && INTERSECT_LINE(x1, y1, x2, y2, bx0, yl, bx1, yl);
    };
    auto colMet = [&](int64_t c) {
        const float xl = gridLineAt(c, dx);
        return !(x1 == xl && x2 == xl) && INTERSECT_LINE(x1, y1, x2, y2, xl, by0, xl, by1);
    };
    // Searches from `from` towards `to` for the first line met, then back from `to` for the last.
    // The second search ends at the latest on the line the first one found; both stay 0 when no
    // line is met.
    auto firstAndLast = [](int from, int to, auto&& met, int& first, int& last) {
        const int64_t s = to < from ? -1 : 1;
        first = last = 0;
        for (int64_t i = from;; i += s) {
            if (met(i)) {
                first = int(i);
                break;
            }
            if (i == to) return;
        }
        for (int64_t i = to;; i -= s) {
            if (met(i)) {
                last = int(i);
                return;
            }
        }
    };
    int fr, lr, fc, lc;
    firstAndLast(r1, r2, rowMet, fr, lr);
    firstAndLast(c1, c2, colMet, fc, lc);
    // These first hold the met line numbers; a walk that lists cells replaces them with its first
    // and last cells.
    firstRow = fr;
    lastRow = lr;
    firstCol = fc;
    lastCol = lc;
    cellCount = 0;
    const bool anyRow = fr != 0, anyCol = fc != 0;
    if (!anyRow && !anyCol) return;
    const int64_t rowSpan = std::abs(int64_t(lr) - fr), colSpan = std::abs(int64_t(lc) - fc);
    // Ties go to the columns; rowSpan 0 with colSpan 3 walks four column lines.
    const bool alongRows = anyRow && (!anyCol || rowSpan > colSpan);
    const int64_t count = std::max(rowSpan, colSpan) + 1;
    // The capacity is checked for the whole walk before any cell is listed.
    if (count > capacity) list.exceeded();
    const int64_t s = alongRows ? (lr < fr ? -1 : 1) : (lc < fc ? -1 : 1);
    for (int64_t k = 1; k <= count; ++k) {
        float xi = 0.0f, yi = 0.0f;
        if (alongRows) {
            const int64_t r = fr + (k - 1) * s;
            const float yl = gridLineAt(r, dy);
            // A line parallel to the segment has no single crossing point and stops the run.
            if (!INTERSECTION_POINT(x1, y1, x2, y2, bx0, yl, bx1, yl, xi, yi)) {
                noIntersection("gridline", "");
            }
            list.add(int(r), colOf(xi, dx));
        } else {
            const int64_t c = fc + (k - 1) * s;
            const float xl = gridLineAt(c, dx);
            if (!INTERSECTION_POINT(x1, y1, x2, y2, xl, by0, xl, by1, xi, yi)) {
                noIntersection("gridline", " 2");
            }
            list.add(rowOf(yi, dy), int(c));
        }
    }
    cellCount = list.count;
    firstRow = rows[0];
    lastRow = rows[list.count - 1];
    firstCol = cols[0];
    lastCol = cols[list.count - 1];
}

// ---- Walk steps -----------------------------------------------------------------------------

namespace {

// max(|i2 - i1|, |j2 - j1|) as a single value.
float stepSpan(int i1, int j1, int i2, int j2) {
    return static_cast<float>(std::max(std::abs(int64_t(i2) - i1), std::abs(int64_t(j2) - j1)));
}

}  // namespace

void CELLSTEP(int& i1, int& j1, int& i2, int& j2, int& steps, float& stepI, float& stepJ) {
    // An index below 1 takes the other end's, and the changes are written back through the
    // references; when both are below 1, both end up with the second's value.
    if (i1 < 1) i1 = i2;
    if (i2 < 1) i2 = i1;
    if (j1 < 1) j1 = j2;
    if (j2 < 1) j2 = j1;
    const float s = stepSpan(i1, j1, i2, j2);
    stepI = stepJ = 0.0f;
    // The longer index run takes steps of 1 and the other a fraction: (1, 1) to (4, 2) gives s 3,
    // stepI 1, stepJ 1/3 and 4 steps (trunc(4.5)). Ends in one cell give zero step sizes and 1
    // step.
    if (s > 0.5f) {
        stepI = (i2 < i1 ? -1.0f : 1.0f) * static_cast<float>(std::abs(int64_t(i2) - i1)) / s;
        stepJ = (j2 < j1 ? -1.0f : 1.0f) * static_cast<float>(std::abs(int64_t(j2) - j1)) / s;
    }
    steps = truncCell(s + 1.5f);
}

void CELLSTEPSIZE(int i1, int j1, int i2, int j2, int& steps, float& outA, float& outB, float inP,
                  float inQ) {
    // inQ is divided by the span into outA and inP into outB: a span of 4 with inP 2 and inQ 8
    // gives outA 2, outB 0.5 and 5 steps. Ends in one cell give 0, 0 and 1 step.
    const float s = stepSpan(i1, j1, i2, j2);
    outA = outB = 0.0f;
    if (s > 0.5f) {
        outA = inQ / s;
        outB = inP / s;
    }
    steps = truncCell(1.0f + s);
}

void cellsInsideRegion8(double xOrigin, double yOrigin, float cellSize, int nrows, int ncols, int firstRow,
                        int lastRow, int firstCol, int lastCol, std::span<const double> x,
                        std::span<const double> y, int n, std::span<const int> partEnds, int nParts,
                        double xRef, std::vector<CellRun>& runs) {
    // Appends to `runs`, without clearing it, the runs of consecutive columns in each row whose
    // test point INSIDE_POLYGON_8 holds inside with xRef as its minX. Most points are decided by
    // the parity of the row's side crossings west of them. Points within a crossing's band, rows
    // with a vertex on the test line, and regions whose part walk did not complete are passed to
    // INSIDE_POLYGON_8 itself.
    detail::checkCellSize(cellSize, "cellsInsideRegion8");
    detail::checkRegionArgs(x.size(), y.size(), n, partEnds.size(), nParts, "cellsInsideRegion8");
    // An empty window returns before it is checked against the grid.
    if (firstRow > lastRow || firstCol > lastCol) return;
    if (firstRow < 1 || lastRow > nrows || firstCol < 1 || lastCol > ncols) {
        detail::geometryMisuse("cellsInsideRegion8");
    }
    const double* px = x.data();
    const double* py = y.data();
    auto exact = [&](double tx, double ty) {
        return INSIDE_POLYGON_8(tx, ty, x, y, n, xRef, partEnds, nParts);
    };
    // The offset c * cellSize is rounded to single before it is added to the double origin.
    auto testX = [&](int c) { return xOrigin + static_cast<double>(static_cast<float>(c) * cellSize); };
    auto testY = [&](int r) { return yOrigin + static_cast<double>(static_cast<float>(r) * cellSize); };

    // The sides that the point test walks (entries a -> b, 1-based), none horizontal.
    struct Side {
        int a, b;
    };
    std::vector<Side> sides;
    const bool complete = detail::forEachPart(n, partEnds, nParts, 3, [&](int s, int e) {
        const detail::RingSides r = detail::ringSides(px, py, s, e);
        auto add = [&](int a, int b) {
            // Horizontal sides are left out: they never straddle a test line, and a vertex on the
            // line sends the row to the point test anyway.
            if (py[a - 1] != py[b - 1]) sides.push_back({a, b});
        };
        for (int i = r.first; i <= r.last; ++i) add(i, i + 1);
        if (r.closing) add(r.end, r.start);
    });
    struct Crossing {
        double x;
        double band;  // test points closer than this are left to the point test
    };
    std::vector<Crossing> row;
    for (int r = firstRow; r <= lastRow; ++r) {
        const double ty = testY(r);
        bool whole = !complete;  // the point test reports a region it cannot take apart
        row.clear();
        for (const Side& sd : sides) {
            if (whole) break;
            const double xa = px[sd.a - 1], ya = py[sd.a - 1];
            const double xb = px[sd.b - 1], yb = py[sd.b - 1];
            if (ya == ty || yb == ty) {
                whole = true;  // a vertex on the row: the test's own vertex rule decides
            } else if ((ya < ty) != (yb < ty)) {
                const double dx = xb - xa;
                // The test decides a side on single-precision cross products: within a few
                // millionths of the side's length of its crossing, leave the point to it.
                row.push_back(
                    {xa + (ty - ya) * (dx / (yb - ya)), 3e-6 * std::fabs(dx) + 1e-7 * double(cellSize)});
            }
        }
        const int64_t base = cellIndex(nrows, ncols, r, 0);
        bool open = false;  // the last run of `runs` is this row's and ends at the cell before
        auto take = [&](int c) {
            if (open) {
                ++runs.back().count;
            } else {
                // A run is stored as its first cell's element index, from cellIndex as in the
                // region fill, and its length.
                runs.push_back({base + c, 1});
                open = true;
            }
        };
        if (whole) {
            for (int c = firstCol; c <= lastCol; ++c) {
                if (exact(testX(c), ty))
                    take(c);
                else
                    open = false;
            }
            continue;
        }
        // Once sorted, the crossings west of each test point come first, so `left` only moves
        // forward as the columns advance.
        std::sort(row.begin(), row.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        double widest = 0.0;
        for (const Crossing& k : row) widest = std::max(widest, k.band);
        std::size_t left = 0;  // crossings west of the test point
        for (int c = firstCol; c <= lastCol; ++c) {
            const double tx = testX(c);
            while (left < row.size() && row[left].x < tx) ++left;
            // Only crossings within the widest band of the row can be near (sorted by x).
            bool near = false;
            for (std::size_t k = left; k < row.size() && row[k].x - tx <= widest && !near; ++k) {
                near = row[k].x - tx <= row[k].band;
            }
            for (std::size_t k = left; k-- > 0 && tx - row[k].x <= widest && !near;) {
                near = tx - row[k].x <= row[k].band;
            }
            // An odd count of crossings west of the point means inside; crossings at x 2 and 6 put
            // test points 3 to 5 inside and 1 and 7 outside.
            const bool inside = near ? exact(tx, ty) : (left % 2 == 1);
            if (inside)
                take(c);
            else
                open = false;
        }
    }
}

}  // namespace gm::geometry
