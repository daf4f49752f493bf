#include "gridops/regionsample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/geometry.h"
#include "geometry/gridcells.h"

namespace gm::grids {

CellBox CellBox::within(int nrows, int ncols) const {
    CellBox b = *this;
    b.r1 = std::max(b.r1, 1);
    b.c1 = std::max(b.c1, 1);
    b.r2 = std::min(b.r2, nrows);
    b.c2 = std::min(b.c2, ncols);
    return b;
}

CellBox regionIndexBox(const SampleFrame& f, double xmin, double xmax, double ymin, double ymax) {
    CellBox b;
    b.c1 = truncCell((xmin - f.xll) / f.cs);
    b.c2 = truncCell((xmax - f.xll) / f.cs) + 1;
    b.r1 = truncCell((ymin - f.yll) / f.cs);
    b.r2 = truncCell((ymax - f.yll) / f.cs) + 1;
    return b;
}

VertexExtent vertexExtent(std::span<const double> x, std::span<const double> y, int n) {
    VertexExtent e;
    const std::size_t m = std::min({std::size_t(std::max(n, 0)), x.size(), y.size()});
    for (std::size_t i = 0; i < m; ++i) {
        e.xmin = std::min(e.xmin, x[i]);
        e.xmax = std::max(e.xmax, x[i]);
        e.ymin = std::min(e.ymin, y[i]);
        e.ymax = std::max(e.ymax, y[i]);
    }
    return e;
}

int64_t RegionCells::fill(const SampleFrame& frame, const CellBox& window, std::span<const double> x,
                          std::span<const double> y, int n, std::span<const int> partEnds,
                          int nParts) {
    window_ = window.within(frame.nrows, frame.ncols);
    const std::size_t cells = std::size_t(window_.rows()) * std::size_t(window_.cols());
    if (cells == 0) return 0;
    if (mask_.size() < cells) {
        mask_.resize(cells);
        crossings_.resize(cells);
    }
    // The fill clears only the rows and columns its region can reach.
    std::memset(mask_.data(), 0, cells);
    // The window's own frame: its cell (1, 1) is grid cell (r1, c1).
    const double ox = frame.xll + double(window_.c1 - 1) * frame.cs;
    const double oy = frame.yll + double(window_.r1 - 1) * frame.cs;
    const std::size_t m = std::size_t(std::max(n, 0));
    x_.resize(m);
    y_.resize(m);
    for (std::size_t i = 0; i < m && i < x.size() && i < y.size(); ++i) {
        x_[i] = x[i] - ox;
        y_[i] = y[i] - oy;
    }
    int fr = 0, fc = 0, lr = 0, lc = 0;
    int64_t count = 0;
    GRID_INSIDE_POLYGON_8(std::span<uint8_t>(mask_.data(), cells),
                          std::span<int8_t>(crossings_.data(), cells), {}, {}, window_.rows(),
                          window_.cols(), frame.cs, frame.cs, 0, 0, false, false, false, false,
                          0.0f, false, fr, fc, lr, lc, count, x_, y_, {}, n, partEnds, nParts);
    return count;
}

void gatherRegionValues(const RegionCells& cells, const Grid& grid, float nodata,
                        std::size_t limit, RegionValues& out) {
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
            out.values.push_back(value);
            out.minimum = std::min(out.minimum, value);
            out.maximum = std::max(out.maximum, value);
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
        if (at == heights.end()) ++above;
        else ++totals[std::size_t(at - heights.begin())];
    }
    totals[0] = std::max<int64_t>(totals[0], 1);
    for (std::size_t k = 1; k < totals.size(); ++k) totals[k] += totals[k - 1];
    return totals;
}

void trimToRegion(const RegionCells& cells, const Grid& input, float nodata, Grid& out) {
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

template <class Visit>
void forEachRingCell(const SampleFrame& f, const Grid& grid, float nodata, double xp, double yp,
                     float r, Visit&& visit) {
    const CellBox box = searchBox(f, xp, yp, r);
    if (box.empty() || !box.inside(f.nrows, f.ncols)) return;
    const SearchRing ring = searchRing(xp, yp, r);
    static constexpr int kPartEnds[1] = {1};
    for (int i = box.r1; i <= box.r2; ++i) {
        const double cy = f.yll + double(i) * f.cs;
        const float* row = grid.row(i);
        for (int j = box.c1; j <= box.c2; ++j) {
            const double cx = f.xll + double(j) * f.cs;
            const float v = row[j - 1];
            if (v == nodata) continue;
            if (!INSIDE_POLYGON_8(cx, cy, ring.x, ring.y, 14, f.xll, kPartEnds, 1)) continue;
            visit(v, cx, cy);
        }
    }
}

}  // namespace

SearchRing searchRing(double xp, double yp, float r) {
    SearchRing ring{};
    for (int k = 1; k <= 12; ++k) {
        const float a = static_cast<float>(k - 1) / 12.0f * 360.0f;
        float s = 0.0f, c = 0.0f;
        sinCosDegrees(a, s, c);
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
    b.c1 = truncCell((xp - rr - f.xll) / f.cs);
    b.c2 = truncCell(std::ceil((xp + rr - f.xll) / f.cs));
    b.r1 = truncCell((yp - rr - f.yll) / f.cs);
    b.r2 = truncCell(std::ceil((yp + rr - f.yll) / f.cs));
    return b;
}

FoundCell nearestRingCell(const SampleFrame& f, const Grid& grid, float nodata, double xp,
                          double yp, float r) {
    FoundCell best;
    forEachRingCell(f, grid, nodata, xp, yp, r, [&](float v, double cx, double cy) {
        const double d = DISTANCE_8(xp, yp, cx, cy);
        if (d < best.distance) {
            best.found = true;
            best.distance = d;
            best.value = v;
            best.x = cx;
            best.y = cy;
        }
    });
    if (!best.found) best.value = 99999.0f;
    return best;
}

void ringExtremes(const SampleFrame& f, const Grid& grid, float nodata, double xp, double yp,
                  float r, FoundCell& minimum, FoundCell& maximum) {
    minimum = FoundCell{};
    maximum = FoundCell{};
    minimum.value = 99999.0f;
    maximum.value = -99999.0f;
    forEachRingCell(f, grid, nodata, xp, yp, r, [&](float v, double cx, double cy) {
        if (v < minimum.value) minimum = {true, v, DISTANCE_8(xp, yp, cx, cy), cx, cy};
        if (v > maximum.value) maximum = {true, v, DISTANCE_8(xp, yp, cx, cy), cx, cy};
    });
}

}  // namespace gm::grids
