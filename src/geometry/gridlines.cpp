#include "geometry/gridlines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/exits.h"
#include "geometry/regionwalk.h"

namespace gm::geometry {

double snapToGridLine(double t) {
    if (!std::isfinite(t)) return t;
    const double nearest = std::round(2.0 * t) / 2.0;
    return std::fabs(t - nearest) <= kOnLine ? nearest : t;
}

int compareCellLengths(double a, double b) {
    if (std::fabs(a - b) <= kOnLine) return 0;
    return a < b ? -1 : 1;
}

namespace {

// Adds b to the expansion e[0..len) (components non-overlapping, growing in magnitude, no
// zeros) without rounding; returns the new length (at most len + 1).
int growExpansion(double* e, int len, double b) {
    double q = b;
    int out = 0;
    for (int i = 0; i < len; ++i) {
        const double s = q + e[i];
        const double bv = s - q;
        const double av = s - bv;
        const double err = (q - av) + (e[i] - bv);
        if (err != 0.0) e[out++] = err;
        q = s;
    }
    if (q != 0.0) e[out++] = q;
    return out;
}

// Adds the exact product a * b (as the rounded product and its exact remainder).
int addProduct(double* e, int len, double a, double b) {
    const double hi = a * b;
    const double lo = std::fma(a, b, -hi);
    len = growExpansion(e, len, hi);
    return lo != 0.0 ? growExpansion(e, len, lo) : len;
}

int signOf(double d) { return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0); }

bool finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

int orientationSign(double ax, double ay, double bx, double by, double px, double py) {
    const double left = (bx - ax) * (py - ay);
    const double right = (by - ay) * (px - ax);
    const double det = left - right;
    // Error bound of the rounded form (differences, products and their difference).
    constexpr double eps = 0x1p-53;
    constexpr double bound = (3.0 + 16.0 * eps) * eps;
    const double err = bound * (std::fabs(left) + std::fabs(right));
    if (det > err || -det > err) return signOf(det);
    if (!finite(ax, ay, bx, by) || !std::isfinite(px) || !std::isfinite(py)) {
        return std::isnan(det) ? 0 : signOf(det);
    }
    // det = bx py - bx ay - ax py - by px + by ax + ay px, summed exactly.
    double e[12];
    int len = 0;
    len = addProduct(e, len, bx, py);
    len = addProduct(e, len, -bx, ay);
    len = addProduct(e, len, -ax, py);
    len = addProduct(e, len, -by, px);
    len = addProduct(e, len, by, ax);
    len = addProduct(e, len, ay, px);
    return len == 0 ? 0 : signOf(e[len - 1]);
}

bool regionHoldsPoint(double pu, double pv, std::span<const double> u, std::span<const double> v, int n,
                      std::span<const int> partEnds, int nParts) {
    detail::checkRegionArgs(u.size(), v.size(), n, partEnds.size(), nParts, "regionHoldsPoint");
    const double* pu_ = u.data();
    const double* pv_ = v.data();
    int crossings = 0;
    // A side counts when it crosses the row just south of the point's height (an end at the
    // height counts as north of it) at or east of the point.
    auto side = [&](int a, int b) {
        double au = pu_[a - 1], av = pv_[a - 1], bu = pu_[b - 1], bv = pv_[b - 1];
        if ((av >= pv) == (bv >= pv) || !finite(au, av, bu, bv)) return;
        if (av > bv) {
            std::swap(au, bu);
            std::swap(av, bv);
        }
        if (orientationSign(au, av, bu, bv, pu, pv) >= 0) ++crossings;
    };
    const bool complete = detail::forEachPart(n, partEnds, nParts, 3, [&](int s, int e) {
        const detail::RingSides r = detail::ringSides(pu_, pv_, s, e);
        for (int i = r.first; i <= r.last; ++i) side(i, i + 1);
        if (r.closing) side(r.end, r.start);
    });
    if (!complete) {
        detail::geometryStop(
            "Invalid number of polygons in region sent to inside_polygon routine [6] - contact " +
            std::string(core::supportContact()));
    }
    return crossings % 2 == 1;
}

void cellsOfRegion(const GridLines& lines, int nrows, int ncols, TestPoint point, int firstRow, int lastRow,
                   int firstCol, int lastCol, std::span<const double> x, std::span<const double> y, int n,
                   std::span<const int> partEnds, int nParts, std::vector<CellRun>& runs) {
    detail::checkCellSize(lines.cellSize, "cellsOfRegion");
    detail::checkRegionArgs(x.size(), y.size(), n, partEnds.size(), nParts, "cellsOfRegion");
    n = std::max(n, 0);
    std::vector<double> u(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        u[i] = lines.u(x[i]);
        v[i] = lines.v(y[i]);
    }
    // The sides, lower end first; horizontal sides and sides with an end that is no finite
    // number cross no row.
    struct Side {
        double lu, lv, hu, hv;
    };
    std::vector<Side> sides;
    auto addSide = [&](int a, int b) {
        const double au = u[a - 1], av = v[a - 1], bu = u[b - 1], bv = v[b - 1];
        if (av == bv || !finite(au, av, bu, bv)) return;
        sides.push_back(av < bv ? Side{au, av, bu, bv} : Side{bu, bv, au, av});
    };
    const bool complete = detail::forEachPart(n, partEnds, nParts, 1, [&](int s, int e) {
        const detail::RingSides r = detail::ringSides(u.data(), v.data(), s, e);
        for (int i = r.first; i <= r.last; ++i) addSide(i, i + 1);
        if (r.closing) addSide(r.end, r.start);
    });
    if (!complete) {
        detail::geometryStop(
            "Invalid number of polygons in region sent to grid_inside_polygon routine [1] - contact " +
            std::string(core::supportContact()));
    }
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, nrows);
    firstCol = std::max(firstCol, 1);
    lastCol = std::min(lastCol, ncols);
    if (firstRow > lastRow || firstCol > lastCol || sides.empty()) return;

    // Test point of cell (r, c): (c - off, r - off) in grid units, exact in double.
    const double off = point == TestPoint::Centre ? 0.5 : 0.0;
    // The first row of lo..hi + 1 whose test points lie north of t.
    auto firstRowNorthOf = [&](double t) {
        if (!(t >= firstRow - off)) return firstRow;
        if (!(t < lastRow - off)) return lastRow + 1;
        int r = std::clamp(static_cast<int>(std::floor(t + off)) + 1, firstRow, lastRow + 1);
        while (r > firstRow && (r - 1) - off > t) --r;
        while (r <= lastRow && !(r - off > t)) ++r;
        return r;
    };
    // Rows whose test points a side reaches (its lower end south of them, its upper end at or
    // north of them): rows[k] and rows[k] + 1 .. end.
    const std::size_t nRows = std::size_t(lastRow - firstRow + 1);
    std::vector<int> start(nRows + 1, 0);
    std::vector<std::pair<int, int>> reach(sides.size());
    for (std::size_t k = 0; k < sides.size(); ++k) {
        reach[k] = {firstRowNorthOf(sides[k].lv), firstRowNorthOf(sides[k].hv)};
        for (int r = reach[k].first; r < reach[k].second; ++r) ++start[std::size_t(r - firstRow) + 1];
    }
    for (std::size_t i = 1; i <= nRows; ++i) start[i] += start[i - 1];
    // Each crossing as the last column whose test point lies at or west of it (firstCol - 1
    // when none of the window does): the side counts for those test points and no others.
    std::vector<int> crossing(static_cast<std::size_t>(start[nRows]));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < sides.size(); ++k) {
        const Side& s = sides[k];
        const double slope = (s.hu - s.lu) / (s.hv - s.lv);
        auto atOrWest = [&](int c, double pv) {
            return orientationSign(s.lu, s.lv, s.hu, s.hv, c - off, pv) >= 0;
        };
        for (int r = reach[k].first; r < reach[k].second; ++r) {
            const double pv = r - off;
            const double t = std::floor(s.lu + (pv - s.lv) * slope + off);
            int c = !(t >= firstCol - 1) ? firstCol - 1 : (t > lastCol ? lastCol : static_cast<int>(t));
            while (c < lastCol && atOrWest(c + 1, pv)) ++c;
            while (c >= firstCol && !atOrWest(c, pv)) --c;
            crossing[std::size_t(fill[std::size_t(r - firstRow)]++)] = c;
        }
    }
    // A cell is inside when an odd number of crossings lie at or east of its test point.
    for (int r = firstRow; r <= lastRow; ++r) {
        int* b = crossing.data() + start[std::size_t(r - firstRow)];
        int* e = crossing.data() + start[std::size_t(r - firstRow) + 1];
        std::sort(b, e);
        const int m = int(e - b);
        const int64_t base = cellIndex(nrows, ncols, r, 0);
        int64_t rowEnd = -1;  // one past the last cell of this row's last run
        for (int j = 0; j < m; ++j) {
            if ((m - j) % 2 == 0) continue;
            const int c0 = (j == 0 ? firstCol - 1 : b[j - 1]) + 1, c1 = b[j];
            if (c1 < c0) continue;
            if (base + c0 == rowEnd) {
                runs.back().count += c1 - c0 + 1;
            } else {
                runs.push_back({base + c0, c1 - c0 + 1});
            }
            rowEnd = base + c1 + 1;
        }
    }
}

}  // namespace gm::geometry
