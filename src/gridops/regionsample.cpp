#include "gridops/regionsample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "gridops/runextremes.h"
#include "grids/gridchecks.h"

namespace gm::gridops {

CellBox CellBox::within(int nrows, int ncols) const {
    CellBox b = *this;
    b.r1 = std::max(b.r1, 1);
    b.c1 = std::max(b.c1, 1);
    b.r2 = std::min(b.r2, nrows);
    b.c2 = std::min(b.c2, ncols);
    return b;
}

CellBox regionIndexBox(const geometry::GridLines& lines, double xmin, double xmax, double ymin, double ymax) {
    CellBox b;
    b.c1 = geometry::truncCell(lines.u(xmin));
    b.c2 = geometry::truncCell(lines.u(xmax)) + 1;
    b.r1 = geometry::truncCell(lines.v(ymin));
    b.r2 = geometry::truncCell(lines.v(ymax)) + 1;
    return b;
}

VertexExtent vertexExtent(std::span<const double> x, std::span<const double> y, int n) {
    const VertexExtent empty;
    const auto [xmin, xmax, ymin, ymax] =
        geometry::boundingBox(x, y, n, {empty.xmin, empty.xmax, empty.ymin, empty.ymax});
    return {xmin, xmax, ymin, ymax};
}

int64_t RegionCells::fill(const geometry::GridLines& lines, int nrows, int ncols, const CellBox& window,
                          std::span<const double> x, std::span<const double> y, int n,
                          std::span<const int> partEnds, int nParts) {
    window_ = window.within(nrows, ncols);
    const std::size_t cells = std::size_t(window_.rows()) * std::size_t(window_.cols());
    if (cells == 0) return 0;
    if (mask_.size() < cells) {
        held_.release();
        grids::CHECKALLOCATION(grids::assignClaimed(mask_, cells, uint8_t(0), held_));
    }
    std::memset(mask_.data(), 0, cells);
    runs_.clear();
    geometry::cellsOfRegion(lines, nrows, ncols, geometry::TestPoint::NorthEastCorner, window_.r1, window_.r2,
                            window_.c1, window_.c2, x, y, n, partEnds, nParts, runs_);
    int64_t count = 0;
    for (const geometry::CellRun& run : runs_) {
        // Grid position (nrows - r) * ncols + (c - 1) of cell (r, c).
        const int r = nrows - static_cast<int>(run.first / ncols);
        const int c = static_cast<int>(run.first % ncols) + 1;
        std::memset(mask_.data() + std::size_t(window_.r2 - r) * std::size_t(window_.cols()) +
                        std::size_t(c - window_.c1),
                    1, std::size_t(run.count));
        count += run.count;
    }
    return count;
}

void gatherRegionValues(const RegionCells& cells, const grids::Grid& grid, float nodata, std::size_t limit,
                        RegionValues& out) {
    out.values.clear();
    out.minimum = 99999.0f;
    out.maximum = -99999.0f;
    out.overLimit = false;
    const CellBox& w = cells.window();
    if (w.empty()) return;
    for (int r = w.r1; r <= w.r2; ++r) {
        const uint8_t* in = cells.row(r);
        const float* v = grid.row(r) + (w.c1 - 1);
        for (int k = 0; k < w.cols(); ++k) {
            const float value = v[k];
            if (!in[k] || value == nodata || std::isnan(value)) continue;
            if (out.values.size() >= limit) {
                out.overLimit = true;
                return;
            }
            // Every value is a value, whatever its size: the first sets both extremes.
            const bool first = out.values.empty();
            out.values.push_back(value);
            out.minimum = first ? value : std::min(out.minimum, value);
            out.maximum = first ? value : std::max(out.maximum, value);
        }
    }
}

std::vector<float> elevationHeights(float minimum, float maximum) {
    std::vector<float> h;
    h.push_back(minimum + 0.001f);
    h.push_back((std::floor(10.0f * (minimum + 0.002f)) + 1.0f) / 10.0f);
    struct Phase {
        float step;
        int count;
    };
    static constexpr Phase kPhases[] = {{0.1f, 20}, {0.25f, 20}, {0.5f, 20},
                                        {1.0f, 20}, {10.0f, 10}, {100.0f, 8}};
    for (std::size_t p = 0; p < std::size(kPhases); ++p) {
        for (int s = 1; s <= kPhases[p].count; ++s) {
            const float next = h.back() + kPhases[p].step;
            h.push_back(next);
            if (p == 0 && s >= 11) {
                // Within 0.001 of a whole number ends the tenths (not the table).
                const float part = std::fabs(next - std::trunc(next));
                if (part < 0.001f || part > 0.999f) break;
            }
            if (next > maximum) return h;
        }
    }
    return h;
}

std::vector<int64_t> elevationTotals(std::span<const float> values, std::span<const float> heights,
                                     int64_t& above) {
    std::vector<int64_t> totals(heights.size(), 0);
    above = 0;
    if (heights.empty()) {
        above = int64_t(values.size());
        return totals;
    }
    for (const float v : values) {
        const auto at = std::lower_bound(heights.begin(), heights.end(), v);
        if (at == heights.end())
            ++above;
        else
            ++totals[std::size_t(at - heights.begin())];
    }
    totals[0] = std::max<int64_t>(totals[0], 1);
    for (std::size_t k = 1; k < totals.size(); ++k) totals[k] += totals[k - 1];
    return totals;
}

void trimToRegion(const RegionCells& cells, const grids::Grid& input, float nodata, grids::Grid& out) {
    const CellBox& w = cells.window();
    if (w.empty()) return;
    for (int r = w.r1; r <= w.r2; ++r) {
        const uint8_t* in = cells.row(r);
        const float* v = input.row(r) + (w.c1 - 1);
        float* o = out.row(r - w.r1 + 1);
        for (int k = 0; k < w.cols(); ++k) o[k] = in[k] ? v[k] : nodata;
    }
}

// ---- Calibration points --------------------------------------------------------------------

namespace {

// Every cell of the search box, rows from the south and columns from the west, tested against
// the ring by INSIDE_POLYGON_8 alone: the searches take this path when the quick decisions of
// RingRows do not apply.
template <class Visit>
void forEachRingCell(const SampleFrame& f, const grids::Grid& grid, float nodata, double xp, double yp,
                     float r, const CellBox& box, Visit&& visit) {
    const SearchRing ring = searchRing(xp, yp, r);
    static constexpr int kPartEnds[1] = {1};
    for (int i = box.r1; i <= box.r2; ++i) {
        const double cy = f.yll + double(i) * f.cs;
        const float* row = grid.row(i);
        for (int j = box.c1; j <= box.c2; ++j) {
            const double cx = f.xll + double(j) * f.cs;
            const float v = row[j - 1];
            if (v == nodata) continue;
            if (!geometry::INSIDE_POLYGON_8(cx, cy, ring.x, ring.y, 14, f.xll, kPartEnds, 1)) continue;
            visit(v, cx, cy);
        }
    }
}

// Which cell points of one grid row lie inside the search ring, with the polygon test only
// where it could differ from the geometry.
//
// The ring is convex, so a row meets it in one stretch [xa, xb] (found from the sides that reach
// the row, in double precision). The polygon test works in single precision near the point:
// its answer can differ from the exact one only for points within about 1e-6 r of a side's
// line, and every side lies at least 15 degrees from the horizontal, so a point further than
// eps = 1e-4 r from both ends of the stretch lies more than 2.5e-5 r from every side line (for
// a point outside, from the line of the side it lies beyond): the test says inside for the
// points between, outside for those beyond. Only the cells within eps of an end take the
// polygon test. Further off, the far start of the test's ray (10 west of the grid) and tiny or
// huge coordinates could tip its rounding; the decisions are used only where none of that can
// happen (see the constructor), and every cell takes the test otherwise.
class RingRows {
public:
    RingRows(const SampleFrame& f, double xp, double yp, float r) : ring_(searchRing(xp, yp, r)), f_(f) {
        const double radius = static_cast<double>(r);
        const double scale = 1.0 + std::fabs(xp) + std::fabs(yp) + std::fabs(f.xll) + std::fabs(f.yll) +
                             std::fabs(radius) + std::fabs(f.cs);
        quick_ = std::isfinite(radius) && std::isfinite(scale) && radius > 0.0 && f.cs > 0.0 &&
                 radius >= 1e-9 * scale && f.cs >= 1e-12 * scale && radius <= 1e4 * (10.0 + f.cs);
        eps_ = 1e-4 * radius;
        inverse_ = 1.0 / f.cs;
        // The estimates of columns below carry a few units in the last place of scale / cs.
        columnTolerance_ = std::min(0.5, 1e-14 * scale / f.cs + 1e-12);
        for (int k = 0; k < 12; ++k) {
            Side& side = sides_[k];
            side.xa = ring_.x[k], side.ya = ring_.y[k], side.xb = ring_.x[k + 1], side.yb = ring_.y[k + 1];
            side.low = std::min(side.ya, side.yb), side.high = std::max(side.ya, side.yb);
            side.left = std::min(side.xa, side.xb), side.right = std::max(side.xa, side.xb);
            side.slope = side.ya != side.yb ? (side.xb - side.xa) / (side.yb - side.ya) : 0.0;
        }
    }
    bool quick() const { return quick_; }

    // One row of cell points at height cy: where the ring meets it, widened and narrowed by eps.
    struct Row {
        double cy = 0.0, outLow = 0.0, inLow = 0.0, inHigh = 0.0, outHigh = 0.0;
        bool meets = false;
    };
    Row row(double cy) const {
        Row r;
        r.cy = cy;
        double lo = 0.0, hi = 0.0;
        for (const Side& side : sides_) {
            if (cy < side.low || cy > side.high) continue;
            double x = side.xa;
            if (side.ya == cy)
                x = side.xa;
            else if (side.yb == cy)
                x = side.xb;
            else
                x = std::clamp(side.xa + (cy - side.ya) * side.slope, side.left, side.right);
            if (!r.meets) lo = hi = x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            r.meets = true;
        }
        r.outLow = lo - eps_, r.inLow = lo + eps_, r.inHigh = hi - eps_, r.outHigh = hi + eps_;
        return r;
    }
    // Whether the cell point (cx, r.cy) lies inside the ring by INSIDE_POLYGON_8.
    bool inside(const Row& r, double cx) const {
        if (!r.meets || cx < r.outLow || cx > r.outHigh) return false;
        if (cx > r.inLow && cx < r.inHigh) return true;
        static constexpr int kPartEnds[1] = {1};
        return geometry::INSIDE_POLYGON_8(cx, r.cy, ring_.x, ring_.y, 14, f_.xll, kPartEnds, 1);
    }
    // The columns (within c1..c2) whose cell points may lie inside, and within them those
    // surely inside (in > c2 or in2 < in when none); only for a row that the ring reaches.
    struct Columns {
        int first, in, in2, last;
    };
    Columns columns(const Row& r, int c1, int c2) const {
        Columns c;
        c.first = std::max(c1, firstColumnAbove(r.outLow, false, c1, c2));
        c.in = std::max(c1, firstColumnAbove(r.inLow, true, c1, c2));
        c.in2 = std::min(c2, firstColumnAbove(r.inHigh, false, c1, c2) - 1);
        c.last = std::min(c2, firstColumnAbove(r.outHigh, true, c1, c2) - 1);
        return c;
    }

private:
    struct Side {
        double xa, ya, xb, yb, low, high, left, right, slope;
    };
    double cellX(int j) const { return f_.xll + double(j) * f_.cs; }
    // The first column whose cell point lies above t (at or above t when !strict), or a column
    // just outside c1..c2 when none within does.
    int firstColumnAbove(double t, bool strict, int c1, int c2) const {
        const double q = std::clamp((t - f_.xll) * inverse_, double(c1) - 2.0, double(c2) + 2.0);
        int j = static_cast<int>(q);
        j += j < q;  // the ceiling
        // Away from whole numbers the estimate is the answer; near one, or should the estimate
        // be far off, the cell points themselves settle it.
        const double below = j - q;
        if (below > columnTolerance_ && below < 1.0 - columnTolerance_) return j;
        auto above = [&](int c) { return strict ? cellX(c) > t : cellX(c) >= t; };
        for (int step = 0; step < 2 && above(j - 1); ++step) --j;
        for (int step = 0; step < 2 && !above(j); ++step) ++j;
        return j;
    }

    SearchRing ring_;
    SampleFrame f_;
    Side sides_[12];
    bool quick_ = false;
    double eps_ = 0.0, inverse_ = 1.0, columnTolerance_ = 0.5;
};

}  // namespace

SearchRing searchRing(double xp, double yp, float r) {
    SearchRing ring{};
    for (int k = 1; k <= 12; ++k) {
        const float a = static_cast<float>(k - 1) / 12.0f * 360.0f;
        float s = 0.0f, c = 0.0f;
        geometry::sinCosDegrees(a, s, c);
        ring.x[k - 1] = xp + static_cast<double>(r * s);
        ring.y[k - 1] = yp + static_cast<double>(r * c);
    }
    ring.x[12] = ring.x[0];
    ring.y[12] = ring.y[0];
    ring.x[13] = ring.x[1];
    ring.y[13] = ring.y[1];
    return ring;
}

CellBox searchBox(const SampleFrame& f, double xp, double yp, float r) {
    const double rr = static_cast<double>(r);
    CellBox b;
    b.c1 = geometry::truncCell((xp - rr - f.xll) / f.cs);
    b.c2 = geometry::truncCell(std::ceil((xp + rr - f.xll) / f.cs));
    b.r1 = geometry::truncCell((yp - rr - f.yll) / f.cs);
    b.r2 = geometry::truncCell(std::ceil((yp + rr - f.yll) / f.cs));
    return b;
}

namespace {

FoundCell nearestInBox(const SampleFrame& f, const CellBox& box, const grids::Grid& grid, float nodata,
                       double xp, double yp, float r) {
    FoundCell best;
    // Where no cell is found, value and distance are 99999, the mark of no value in what is written.
    auto settled = [&best] {
        if (!best.found) best = FoundCell{false, 99999.0f, 99999.0, 0.0, 0.0};
        return best;
    };
    if (box.empty() || !box.inside(f.nrows, f.ncols)) return settled();
    // Any cell in the ring is nearer than none, however far.
    best.distance = std::numeric_limits<double>::infinity();
    RingRows rows(f, xp, yp, r);
    if (!rows.quick()) {
        forEachRingCell(f, grid, nodata, xp, yp, r, box, [&](float v, double cx, double cy) {
            const double d = geometry::DISTANCE_8(xp, yp, cx, cy);
            if (d < best.distance) best = {true, v, d, cx, cy};
        });
        return settled();
    }
    // Rows outward from the point's row and, within a row, columns outward from its column:
    // the distance grows along each walk, so a walk ends at the first cell further than the
    // best so far. The scan of every cell in order (rows from the south, columns from the west)
    // keeps the first of equal distances, so a cell found later in the walk wins a tie only when
    // it comes first in that order.
    int bestRow = 0, bestCol = 0;
    auto scanRow = [&](int i, double cy) {
        const RingRows::Row row = rows.row(cy);
        if (!row.meets) return;
        const RingRows::Columns c = rows.columns(row, box.c1, box.c2);
        const float* values = grid.row(i);
        const int mid = std::clamp(geometry::truncCell(std::round((xp - f.xll) / f.cs)), c.first,
                                   std::max(c.first, c.last));
        // dir +1: columns mid..last (eastward), dir -1: mid - 1 down to first (westward).
        for (int dir = 1; dir >= -1; dir -= 2) {
            const int start = dir > 0 ? mid : mid - 1;
            const int stop = dir > 0 ? c.last : c.first;
            for (int j = start; dir > 0 ? j <= stop : j >= stop; j += dir) {
                const float v = values[j - 1];
                if (v == nodata) continue;
                const double cx = f.xll + double(j) * f.cs;
                const double d = geometry::DISTANCE_8(xp, yp, cx, cy);
                const bool outward = dir > 0 ? cx >= xp : cx <= xp;
                if (d > best.distance) {
                    if (outward) break;
                    continue;
                }
                const bool wins =
                    d < best.distance || (best.found && (i < bestRow || (i == bestRow && j < bestCol)));
                if (!wins || !rows.inside(row, cx)) continue;
                best = {true, v, d, cx, cy};
                bestRow = i, bestCol = j;
            }
        }
    };
    const int mid = std::clamp(geometry::truncCell(std::round((yp - f.yll) / f.cs)), box.r1, box.r2);
    for (int dir = 1; dir >= -1; dir -= 2) {
        const int start = dir > 0 ? mid : mid - 1;
        const int stop = dir > 0 ? box.r2 : box.r1;
        for (int i = start; dir > 0 ? i <= stop : i >= stop; i += dir) {
            const double cy = f.yll + double(i) * f.cs;
            // The nearest a cell of this row can be (no difference across).
            if (geometry::DISTANCE_8(xp, yp, xp, cy) > best.distance && (dir > 0 ? cy >= yp : cy <= yp))
                break;
            scanRow(i, cy);
        }
    }
    return settled();
}

}  // namespace

FoundCell nearestRingCell(const SampleFrame& f, const grids::Grid& grid, float nodata, double xp, double yp,
                          float r) {
    return nearestInBox(f, searchBox(f, xp, yp, r), grid, nodata, xp, yp, r);
}

// A row of the search box of ringExtremes: where the ring meets it, its columns, and the extremes
// of the stretch surely inside.
struct RingExtremesScratch::Row {
    RingRows::Row ring;
    RingRows::Columns c;
    RunExtremes s;
};

RingExtremesScratch::RingExtremesScratch() = default;
RingExtremesScratch::~RingExtremesScratch() = default;

void extremesInBox(const SampleFrame& f, const CellBox& box, const grids::Grid& grid, float nodata, double xp,
                   double yp, float r, FoundCell& minimum, FoundCell& maximum, RingExtremesScratch& scratch) {
    minimum = FoundCell{};
    maximum = FoundCell{};
    minimum.value = 99999.0f;
    maximum.value = -99999.0f;
    if (box.empty() || !box.inside(f.nrows, f.ncols)) return;
    // Every value below +inf can be the minimum and every value above -inf the maximum,
    // whatever its size (a NaN never is); 99999 and -99999 stay only where no cell gave one.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    auto take = [&](float v, double cx, double cy) {
        if (v < kInf && (!minimum.found || v < minimum.value))
            minimum = {true, v, geometry::DISTANCE_8(xp, yp, cx, cy), cx, cy};
        if (v > -kInf && (!maximum.found || v > maximum.value))
            maximum = {true, v, geometry::DISTANCE_8(xp, yp, cx, cy), cx, cy};
    };
    RingRows rows(f, xp, yp, r);
    if (!rows.quick()) {
        forEachRingCell(f, grid, nodata, xp, yp, r, box, take);
        return;
    }
    // The scan order of the polygon test for every cell; the stretch of a row surely inside
    // is reduced to its lowest and highest values, each at its first cell, which is what the
    // cell-by-cell scan keeps of it. The columns of every row are worked out first and the
    // stretches reduced in one loop over the rows after, so that the reads of rows far apart in
    // memory follow one another closely; then the rows are taken in order.
    using Row = RingExtremesScratch::Row;
    std::vector<Row>& rowList = scratch.rows_;
    rowList.resize(std::size_t(box.rows()));
    for (int i = box.r1; i <= box.r2; ++i) {
        Row& row = rowList[std::size_t(i - box.r1)];
        row.ring = rows.row(f.yll + double(i) * f.cs);
        if (row.ring.meets) {
            row.c = rows.columns(row.ring, box.c1, box.c2);
            // Ask for the stretch's cache lines now, so that the reads of all rows are under way
            // together before the loop below reduces them.
            if (row.c.in <= row.c.in2) {
                const char* from = reinterpret_cast<const char*>(grid.row(i) + (row.c.in - 1));
                const char* to = reinterpret_cast<const char*>(grid.row(i) + (row.c.in2 - 1));
                for (const char* p = from; p <= to; p += 64) __builtin_prefetch(p);
                __builtin_prefetch(to);
            }
        }
    }
    for (int i = box.r1; i <= box.r2; ++i) {
        Row& row = rowList[std::size_t(i - box.r1)];
        if (row.ring.meets && row.c.in <= row.c.in2) {
            row.s = runExtremes(grid.row(i) + (row.c.in - 1), row.c.in2 - row.c.in + 1, nodata);
        }
    }
    for (int i = box.r1; i <= box.r2; ++i) {
        const Row& row = rowList[std::size_t(i - box.r1)];
        if (!row.ring.meets) continue;
        const double cy = row.ring.cy;
        const RingRows::Columns& c = row.c;
        const float* values = grid.row(i);
        auto edge = [&](int from, int to) {
            for (int j = from; j <= to; ++j) {
                const float v = values[j - 1];
                if (v == nodata) continue;
                const double cx = f.xll + double(j) * f.cs;
                if (rows.inside(row.ring, cx)) take(v, cx, cy);
            }
        };
        if (c.in > c.in2) {
            edge(c.first, c.last);
            continue;
        }
        edge(c.first, c.in - 1);
        const int n = c.in2 - c.in + 1;
        // A stretch without a value has infinite extremes, which take no place.
        if (row.s.minimum < kInf && (!minimum.found || row.s.minimum < minimum.value)) {
            const int j = c.in + firstEqual(values + (c.in - 1), n, row.s.minimum);
            const double cx = f.xll + double(j) * f.cs;
            minimum = {true, values[j - 1], geometry::DISTANCE_8(xp, yp, cx, cy), cx, cy};
        }
        if (row.s.maximum > -kInf && (!maximum.found || row.s.maximum > maximum.value)) {
            const int j = c.in + firstEqual(values + (c.in - 1), n, row.s.maximum);
            const double cx = f.xll + double(j) * f.cs;
            maximum = {true, values[j - 1], geometry::DISTANCE_8(xp, yp, cx, cy), cx, cy};
        }
        edge(c.in2 + 1, c.last);
    }
}

void ringExtremes(const SampleFrame& f, const grids::Grid& grid, float nodata, double xp, double yp, float r,
                  FoundCell& minimum, FoundCell& maximum, RingExtremesScratch& scratch) {
    extremesInBox(f, searchBox(f, xp, yp, r), grid, nodata, xp, yp, r, minimum, maximum, scratch);
}

// ---- Calibration points on the grid's lines ------------------------------------------------

namespace {

// A search put into grid units: a frame of cell size 1 at origin 0, the snapped point, the radius
// in cells and the box from the snapped bounds.
struct UnitSearch {
    SampleFrame frame;
    double u = 0.0, v = 0.0;
    float radius = 0.0f;
    CellBox box;
};

UnitSearch unitSearch(const geometry::GridLines& lines, int nrows, int ncols, double xp, double yp, float r) {
    UnitSearch s;
    s.frame = SampleFrame{nrows, ncols, 0.0, 0.0, 1.0};
    s.u = lines.u(xp);
    s.v = lines.v(yp);
    s.radius = static_cast<float>(geometry::snapToGridLine(lines.cells(static_cast<double>(r))));
    const double rr = static_cast<double>(s.radius);
    s.box.c1 = geometry::truncCell(geometry::snapToGridLine(s.u - rr));
    s.box.c2 = geometry::truncCell(std::ceil(geometry::snapToGridLine(s.u + rr)));
    s.box.r1 = geometry::truncCell(geometry::snapToGridLine(s.v - rr));
    s.box.r2 = geometry::truncCell(std::ceil(geometry::snapToGridLine(s.v + rr)));
    return s;
}

// A cell found in grid units, back on the map: its corner and its distance from the point.
void onMap(const geometry::GridLines& lines, double xp, double yp, FoundCell& c) {
    if (!c.found) return;
    c.x = lines.x(c.x);
    c.y = lines.y(c.y);
    c.distance = geometry::DISTANCE_8(xp, yp, c.x, c.y);
}

}  // namespace

FoundCell nearestRingCell(const geometry::GridLines& lines, int nrows, int ncols, const grids::Grid& grid,
                          float nodata, double xp, double yp, float r) {
    const UnitSearch s = unitSearch(lines, nrows, ncols, xp, yp, r);
    FoundCell c = nearestInBox(s.frame, s.box, grid, nodata, s.u, s.v, s.radius);
    onMap(lines, xp, yp, c);
    return c;
}

void ringExtremes(const geometry::GridLines& lines, int nrows, int ncols, const grids::Grid& grid,
                  float nodata, double xp, double yp, float r, FoundCell& minimum, FoundCell& maximum,
                  RingExtremesScratch& scratch) {
    const UnitSearch s = unitSearch(lines, nrows, ncols, xp, yp, r);
    extremesInBox(s.frame, s.box, grid, nodata, s.u, s.v, s.radius, minimum, maximum, scratch);
    onMap(lines, xp, yp, minimum);
    onMap(lines, xp, yp, maximum);
}

}  // namespace gm::gridops
