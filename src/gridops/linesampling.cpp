/*
 * Implements the line-sampling helpers declared in linesampling.h. densifyLine appends through a
 * limit-checked lambda, so it stops at the first point that would pass the limit. Cells of
 * positions come from rounding grid units to the nearest whole number, either directly or after
 * snapping onto a grid line. Transect::forEachCell first clips the sample range with clipToGrid
 * and then builds a TransectCells over that range. TransectCells keeps references to the Transect
 * and header, which must outlive it, and gatherValues steps through samples in 32-bit fixed point,
 * falling back to cell() for a block with any sample near a half. Buffers pair map-unit corners
 * with grid-unit corners and pre-squared radii, so most cells are settled before the polygon test.
 */
#include "gridops/linesampling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/text.h"
#include "geometry/geometry.h"

namespace gm::gridops {

float directionDegrees(double dx, double dy) {
    // A zero vector gets 0 here rather than whatever atan2Degrees returns for (0, 0).
    if (dx == 0.0 && dy == 0.0) return 0.0f;
    return static_cast<float>(geometry::atan2Degrees(dy, dx));
}

float chordDirection(const std::vector<double>& x, const std::vector<double>& y, int m, int k) {
    // The end vertices use their one adjacent segment. With m = 4: k = 1 takes vertices 1→2, k = 4
    // takes 3→4, and k = 2 takes the chord 1→3.
    const int a = k == 1 ? 1 : (k == m ? m - 1 : k - 1);
    const int b = k == 1 ? 2 : (k == m ? m : k + 1);
    const std::size_t ia = static_cast<std::size_t>(a - 1), ib = static_cast<std::size_t>(b - 1);
    return directionDegrees(x[ib] - x[ia], y[ib] - y[ia]);
}

bool densifyLine(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                 const DensifyRule& rule, std::size_t limit, std::vector<double>& ox,
                 std::vector<double>& oy) {
    ox.clear();
    oy.clear();
    auto append = [&](double px, double py) {
        // Refusing here is the only growth check, so a point past the limit is never pushed, and
        // every caller returns false as soon as this does.
        if (ox.size() >= limit) return false;
        ox.push_back(px);
        oy.push_back(py);
        return true;
    };
    // With n = 1 the loop below does not run, so the vertex comes only from the final append, and
    // only without repeatJoints.
    if (n < 1) return true;
    for (int k = 2; k <= n; ++k) {
        const std::size_t a = static_cast<std::size_t>(k - 2), b = static_cast<std::size_t>(k - 1);
        if (!append(x[a], y[a])) return false;
        // When the tie rule below does not apply, this single-precision length decides both
        // whether the segment is cut and the count.
        const float length = geometry::DISTANCE_8(x[a], y[a], x[b], y[b]);
        bool cut = spacing > 0.0f && length > spacing;
        double pieces = -1.0;
        // The exact double length is compared with a whole number of written spacings, measured in
        // cells. For spacing 0.1f and an exact length of 0.3, whole = 3 and the count is fixed at
        // 3 even if the floor would give 2. When whole = 1 the segment stays uncut, even if it is
        // slightly longer than the spacing.
        if (rule.tieCellSize > 0.0 && spacing > 0.0f) {
            const double ex = x[b] - x[a], ey = y[b] - y[a];
            const double exact = std::sqrt(ex * ex + ey * ey), step = asWritten(spacing);
            const double whole = std::round(exact / step);
            if (whole >= 1.0 && geometry::compareCellLengths(exact / rule.tieCellSize,
                                                             whole * step / rule.tieCellSize) == 0) {
                cut = whole > 1.0;
                pieces = whole;
            }
        }
        if (cut) {
            if (pieces < 0.0) {
                // Without countInDouble, the quotient is rounded to float before the floor, so the
                // count can differ from the double result near a whole number.
                pieces = rule.countInDouble
                             ? std::floor(static_cast<double>(length) / static_cast<double>(spacing))
                             : static_cast<double>(std::floor(length / spacing));
            }
            // Every inserted point must fit below the limit (an infinite count included).
            if (!(pieces < static_cast<double>(limit) - static_cast<double>(ox.size()))) return false;
            const int c = static_cast<int>(pieces);
            // c inserted points split the segment into c + 1 equal parts. For example, c = 2
            // places points at fractions 1/3 and 2/3.
            const double parts = static_cast<double>(c) + 1.0;
            const double dx = x[b] - x[a], dy = y[b] - y[a];
            for (int j = 1; j <= c; ++j) {
                double px = 0.0, py = 0.0;
                // The three rules give the same points in exact arithmetic and differ only in
                // where rounding happens.
                switch (rule.points) {
                    case SegmentPoints::fractionTimesDelta: {
                        const double f = static_cast<double>(j) / parts;
                        px = x[a] + f * dx;
                        py = y[a] + f * dy;
                        break;
                    }
                    case SegmentPoints::deltaTimesIndexOverParts:
                        px = x[a] + dx * static_cast<double>(j) / parts;
                        py = y[a] + dy * static_cast<double>(j) / parts;
                        break;
                    case SegmentPoints::fractionTimesSingleDelta: {
                        const double f = static_cast<double>(j) / parts;
                        // The delta is rounded to float before it is scaled, unlike the other two
                        // rules.
                        px = x[a] + static_cast<double>(static_cast<float>(dx)) * f;
                        py = y[a] + static_cast<double>(static_cast<float>(dy)) * f;
                        break;
                    }
                }
                if (!append(px, py)) return false;
            }
        }
        // With repeatJoints, each segment ends with its own end vertex, so an interior joint
        // appears twice: once as an end and again as the next start.
        if (rule.repeatJoints && !append(x[b], y[b])) return false;
    }
    // Otherwise the last vertex is added once, after the loop.
    if (!rule.repeatJoints) {
        const std::size_t last = static_cast<std::size_t>(n - 1);
        if (!append(x[last], y[last])) return false;
    }
    return true;
}

// Halves round away from zero: 2.5 gives 3, and −0.5 gives −1, which lies outside any grid.
int nearestCell(double v) { return geometry::truncCell(std::round(v)); }

double asWritten(float v) {
    // to_chars with no format writes the shortest text that reads back to v, so 0.1f yields 0.1
    // rather than the float's longer exact value. If that fails, d keeps the float value
    // unchanged.
    if (!std::isfinite(v)) return v;
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, d);
    return d;
}

geometry::GridLines gridLinesOf(const grids::GridHeader& h) { return grids::gridLines(h); }

bool cellOf(const geometry::GridLines& g, const grids::GridHeader& h, double x, double y, int& row,
            int& col) {
    // Columns come from u and rows from v, both by the same rounding. The row is checked against
    // the header, not against the grid object.
    col = nearestCell(g.u(x));
    row = nearestCell(g.v(y));
    return row >= 1 && row <= h.nrows && col >= 1 && col <= h.ncols;
}

bool sampleCell(const geometry::GridLines& g, const grids::GridHeader& h, const grids::Grid& values, double x,
                double y, float& value) {
    int row = 0, col = 0;
    if (!cellOf(g, h, x, y, row, col)) return false;
    const float v = values(row, col);
    // A value equal to NODATA_value does not count, and `value` is left as it was.
    if (v == h.NODATA_value) return false;
    value = v;
    return true;
}

Transect::Transect(const geometry::GridLines& g, double x, double y, double cellsize, float angle)
    : x0(x), y0(y), cs(cellsize), u0(g.u(x)), v0(g.v(y)) {
    // Sine and cosine are worked out once in single precision. point(), clipToGrid and
    // TransectCells all reuse these same floats.
    geometry::sinCosDegrees(angle, sine, cosine);
}

namespace {

// Narrows lo..hi to the samples s whose offset u + s c (in cells from the grid's corner) can
// round to a cell 1..n.
void clipAxis(double u, float c, int n, double& lo, double& hi) {
    // A non-finite offset empties the range (lo = 1, hi = 0).
    if (!std::isfinite(u)) {
        lo = 1.0, hi = 0.0;
        return;
    }
    // With a zero step, every sample shares one cell on this axis, so the range is either kept
    // whole or emptied.
    if (c == 0.0f) {
        const int cell = nearestCell(u);
        if (cell < 1 || cell > n) lo = 1.0, hi = 0.0;
        return;
    }
    // An offset in [0.5, n + 0.5) rounds to a cell 1..n. For example, u = 0, c = 1, n = 10 gives a
    // = 0.5 and b = 10.5, so the range narrows to at most −1..12 after one sample of margin on
    // each side. A negative step reverses the bounds, hence the swap.
    double a = (0.5 - u) / c, b = (n + 0.5 - u) / c;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::floor(a) - 1.0);
    hi = std::min(hi, std::ceil(b) + 1.0);
}

}  // namespace

void Transect::clipToGrid(const grids::GridHeader& h, int& lo, int& hi) const {
    double l = lo, u = hi;
    clipAxis(u0, cosine, h.ncols, l, u);
    clipAxis(v0, sine, h.nrows, l, u);
    // The negated test also empties the range when a bound is NaN.
    if (!(l <= u)) {
        lo = 1, hi = 0;
        return;
    }
    // l and u lie within the original lo..hi here.
    lo = static_cast<int>(l);
    hi = static_cast<int>(u);
}

TransectCells::TransectCells(const Transect& t, const grids::GridHeader& h, int lo, int hi)
    : t_(t), h_(h), nrows_(h.nrows), ncols_(h.ncols) {
    // Adding a half turns rounding into a floor. Offsets close to a half, where floor and
    // away-from-zero rounding differ, fall inside the tolerance and go to exactCell.
    colBase_ = t.u0 + 0.5;
    rowBase_ = t.v0 + 0.5;
    colStep_ = static_cast<double>(t.cosine);
    rowStep_ = static_cast<double>(t.sine);
    // The quick sums stay within a few units in the last place of the largest term, |u0| + 1,
    // |v0| + 1 or |s|, from the sample's own; within kOnLine of a half the snap decides. The
    // tolerance is ten times the first and twice the second.
    const double reach = std::max(std::fabs(double(lo)), std::fabs(double(hi)));
    const double size = std::fabs(t.u0) + std::fabs(t.v0) + 2.0;
    tolerance_ = 1e-14 * (size + reach + 1.0) + 2.0 * geometry::kOnLine;
    const double limit = 1073741824.0;  // 2^30
    auto within = [&](double base, double step) {
        return std::fabs(base + lo * step) < limit && std::fabs(base + hi * step) < limit;
    };
    // The quick path needs every offset from lo to hi below 2^30, because cell() converts them to
    // int.
    quick_ =
        std::isfinite(size) && tolerance_ < 0.01 && within(colBase_, colStep_) && within(rowBase_, rowStep_);
}

bool TransectCells::exactCell(int s, int& row, int& col) const {
    // Snapping onto a grid line within kOnLine comes before rounding, as with the other cell
    // decisions of the grid lines.
    col = nearestCell(geometry::snapToGridLine(t_.u0 + s * static_cast<double>(t_.cosine)));
    row = nearestCell(geometry::snapToGridLine(t_.v0 + s * static_cast<double>(t_.sine)));
    return row >= 1 && row <= nrows_ && col >= 1 && col <= ncols_;
}

void TransectCells::gatherValues(const grids::Grid& values, int lo, int hi, float* out) const {
    constexpr int kBlock = 64;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float nodata = h_.NODATA_value;
    const float* data = values.data();
    const int64_t gridRows = values.nrows(), gridCols = values.ncols();
    // The offsets in fixed point, 32 bits after the point: the cell is the whole part, and a
    // fraction within `band` of a whole number leaves the rounding to the sample point itself.
    // Forming the start and the step adds at most 2^-33 (1 + |s|) to the offsets' error.
    const double reach = std::max(std::fabs(double(lo)), std::fabs(double(hi)));
    // The band is measured in units of 2^-32. It is the tolerance plus the fixed-point error,
    // rounded up, with one unit added.
    const double band = std::ceil((tolerance_ + (2.0 + reach) * 0x1p-33) * 0x1p32) + 1.0;
    const bool fixed =
        quick_ && band < 0x1p29 && std::fabs(colBase_) < 0x1p29 && std::fabs(rowBase_) < 0x1p29;
    auto toFixed = [](double v) {
        const double whole = std::floor(v);
        // Splitting at the floor keeps the fraction in [0, 2^32] even for negative values.
        return (static_cast<int64_t>(whole) << 32) + std::llround((v - whole) * 0x1p32);
    };
    const int64_t col0 = fixed ? toFixed(colBase_) : 0, row0 = fixed ? toFixed(rowBase_) : 0;
    const int64_t colStep = fixed ? std::llround(colStep_ * 0x1p32) : 0;
    const int64_t rowStep = fixed ? std::llround(rowStep_ * 0x1p32) : 0;
    const uint32_t near = fixed ? static_cast<uint32_t>(band) : 0;
    const uint32_t twice = 2u * near;
    int64_t at[kBlock];
    for (int first = lo; first <= hi; first += kBlock) {
        const int n = std::min(kBlock, hi - first + 1);
        bool unsure = !fixed;
        if (fixed) {
            for (int k = 0; k < n; ++k) {
                const int64_t s = first + k;
                const int64_t u = col0 + s * colStep, w = row0 + s * rowStep;
                const int c = static_cast<int>(u >> 32), r = static_cast<int>(w >> 32);
                // The low 32 bits are the fraction. Adding `near` and comparing with twice `near`
                // flags fractions within `near` of a whole number from either side. With near = 5,
                // a fraction of 2^32 − 3 wraps to 2, which is below 10.
                unsure |= static_cast<uint32_t>(static_cast<uint32_t>(u) + near) < twice;
                unsure |= static_cast<uint32_t>(static_cast<uint32_t>(w) + near) < twice;
                // The unsigned comparison checks 1..n in a single test, since r − 1 below 0 wraps
                // to a huge value.
                const bool in = static_cast<unsigned>(r - 1) < static_cast<unsigned>(nrows_) &&
                                static_cast<unsigned>(c - 1) < static_cast<unsigned>(ncols_);
                // Storage holds row nrows first, so row r sits at index gridRows − r; −1 marks a
                // sample outside the grid.
                at[k] = in ? (gridRows - r) * gridCols + (c - 1) : -1;
                __builtin_prefetch(data + (in ? at[k] : 0));
            }
        }
        // One uncertain sample makes cell() redo the whole block.
        if (unsure) {
            for (int k = 0; k < n; ++k) {
                int r = 0, c = 0;
                at[k] = cell(first + k, r, c) ? (gridRows - r) * gridCols + (c - 1) : -1;
            }
        }
        float* o = out + (first - lo);
        for (int k = 0; k < n; ++k) {
            // Outside samples read index 0, so the load always happens; the NaN then replaces what
            // it read.
            const float v = data[at[k] >= 0 ? at[k] : 0];
            o[k] = at[k] < 0 || v == nodata ? nan : v;
        }
    }
}

BufferPolygon bufferPolygon(const geometry::GridLines& g, double x, double y, float width) {
    BufferPolygon p;
    const float r = width * 0.5f;
    p.cu = g.u(x), p.cv = g.v(y);
    // The radius in cells is snapped onto a line, so a buffer that is a whole number of cells wide
    // has an exact radius.
    p.radius = geometry::snapToGridLine(g.cells(static_cast<double>(r)));
    for (int k = 1; k <= 12; ++k) {
        // The angle is formed in single precision. Sine goes to x, so corner 1 lies due north and
        // k = 4 falls at 90 degrees, due east.
        const float theta = static_cast<float>(k - 1) / 12.0f * 360.0f;
        float s = 0.0f, c = 0.0f;
        geometry::sinCosDegrees(theta, s, c);
        const std::size_t at = static_cast<std::size_t>(k - 1);
        p.x[at] = x + static_cast<double>(r) * s;
        p.y[at] = y + static_cast<double>(r) * c;
        p.u[at] = p.cu + p.radius * s;
        p.v[at] = p.cv + p.radius * c;
    }
    // Corners 1 and 2 are repeated at entries 12 and 13 to fill the 14-entry layout.
    for (auto* a : {&p.x, &p.y, &p.u, &p.v}) (*a)[12] = (*a)[0], (*a)[13] = (*a)[1];
    // The sides of the regular twelve-gon lie cos(15 degrees) of the radius from the centre; the
    // margins cover the rounding of the corners by far.
    const double radius = std::fabs(p.radius);
    // 0.9659… is cos 15°.
    const double inner = radius * 0.96592582628906831 * (1.0 - 1e-6);
    const double outer = radius * (1.0 + 1e-6);
    p.innerSq = inner * inner;
    p.outerSq = outer * outer;
    return p;
}

CellWindow bufferWindow(const BufferPolygon& p) {
    CellWindow w;
    // The low edges are truncated and the high edges rounded up, so every cell the circle touches
    // falls inside the window.
    w.colLow = geometry::truncCell(geometry::snapToGridLine(p.cu - p.radius));
    w.colHigh = geometry::truncCell(std::ceil(geometry::snapToGridLine(p.cu + p.radius)));
    w.rowLow = geometry::truncCell(geometry::snapToGridLine(p.cv - p.radius));
    w.rowHigh = geometry::truncCell(std::ceil(geometry::snapToGridLine(p.cv + p.radius)));
    return w;
}

bool insideBuffer(const BufferPolygon& p, double pu, double pv) {
    static const int partEnds[1] = {1};
    const double du = pu - p.cu, dv = pv - p.cv;
    const double d2 = du * du + dv * dv;
    // Only squared distances between innerSq and outerSq reach the polygon test.
    if (d2 < p.innerSq) return true;
    if (d2 > p.outerSq) return false;
    return geometry::INSIDE_POLYGON_8(pu, pv, p.u, p.v, 14, 0.0, partEnds, 1);
}

Statistic statisticOf(std::string_view options) {
    // "Max" is checked first, so options naming both flags give the maximum.
    if (core::FLAGEXISTS(options, "Max")) return Statistic::maximum;
    if (core::FLAGEXISTS(options, "Min")) return Statistic::minimum;
    return Statistic::mean;
}

}  // namespace gm::gridops
