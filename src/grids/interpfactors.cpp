#include "grids/interpfactors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/regionwalk.h"
#include "platform/console.h"

namespace gm::grids {

namespace {

// Single-precision constants used in double arithmetic.
constexpr double kGrow = static_cast<double>(0.000001f);      // enlargement of a triangle
constexpr double kVertical = static_cast<double>(0.001f);     // x difference of a vertical line
constexpr double kShortest = static_cast<double>(0.000001f);  // least divisor of a fraction

double length(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// A fraction stored in single precision; one that is no finite number there becomes 0.5.
float storedFraction(double f) {
    const float s = static_cast<float>(f);
    return std::isfinite(s) ? s : 0.5f;
}

// One triangle in the shifted grid frame (cell (i, j) centred at (j * dx, i * dy)): its
// enlarged vertices A, B, C and what the fractions of every cell share.
struct Triangle {
    double xa, ya, xb, yb, xc, yc;
    bool abVertical;
    double slopeAB;
    double lengthAB;

    Triangle(const double (&vx)[3], const double (&vy)[3])
        : xa(vx[0]), ya(vy[0]), xb(vx[1]), yb(vy[1]), xc(vx[2]), yc(vy[2]) {
        abVertical = std::fabs(xb - xa) < kVertical;
        slopeAB = abVertical ? 0.0 : (yb - ya) / (xb - xa);
        lengthAB = length(xa, ya, xb, yb);
    }

    // The side fraction s and ray fraction t of the point P.
    void fractions(double xp, double yp, float& side, float& ray) const {
        const bool cpVertical = std::fabs(xp - xc) < kVertical;
        double xq = xa;
        double yq = ya;
        if (!abVertical && !cpVertical) {
            const double slopeCP = (yp - yc) / (xp - xc);
            xq = ((slopeCP * xc - yc) + ya - slopeAB * xa) / (slopeCP - slopeAB);
            yq = slopeCP * (xq - xc) + yc;
        } else if (!abVertical) {
            xq = xc;
            yq = slopeAB * (xc - xa) + ya;
        } else if (!cpVertical) {
            const double slopeCP = (yp - yc) / (xp - xc);
            xq = xa;
            yq = slopeCP * (xa - xc) + yc;
        }
        // Parallel lines (possible only for points outside the triangle) meet nowhere: Q = A.
        if (!std::isfinite(xq) || !std::isfinite(yq)) {
            xq = xa;
            yq = ya;
        }
        const double aq = length(xa, ya, xq, yq);
        const double cp = length(xc, yc, xp, yp);
        const double cq = length(xc, yc, xq, yq);
        side = lengthAB < kShortest ? 0.5f : storedFraction(aq / lengthAB);
        ray = cq < kShortest ? 0.5f : storedFraction(cp / cq);
    }
};

// Whether a triangle has no area to speak of (or no finite corners): its height over its
// longest side is below 1e-10 of that side. Such a triangle holds no cell centre except by
// rounding, and the fractions of such a centre would be meaningless (the line from vertex 3
// through it runs along side 1-2).
bool isFlat(const double (&vx)[3], const double (&vy)[3]) {
    const double area2 = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vx[2] - vx[0]) * (vy[1] - vy[0]);
    double longest2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double ux = vx[(k + 1) % 3] - vx[k];
        const double uy = vy[(k + 1) % 3] - vy[k];
        longest2 = std::max(longest2, ux * ux + uy * uy);
    }
    return !(std::fabs(area2) > 1e-10 * longest2);
}

// The first row (column) whose centre lies above (right of) v: trunc(v / size) + 1, or 1 when
// that integer part is negative.
int firstCellAbove(double v, double size) {
    const int t = geometry::truncCell(v / size);
    return t < 0 ? 1 : t + 1;
}

void checkNodes(std::span<const std::int32_t> triangles, int ntri, int nnodes) {
    for (int e = 1; e <= ntri; ++e) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t node = triangles[std::size_t(e - 1) * 3 + std::size_t(k)];
            if (node >= 1 && node <= nnodes) continue;
            geometry::detail::geometryStop("ERROR - Triangle " + core::AINTEGER(e) + " refers to node " +
                                           core::AINTEGER(node) + ", which is not one of the " +
                                           core::AINTEGER(nnodes < 0 ? 0 : nnodes) + " nodes.");
        }
    }
}

}  // namespace

void CALCREMAPFACTORS(double xll, double yll, double dx, double dy, std::span<std::int32_t> crossings,
                      std::span<std::int32_t> element, std::span<float> sidefraction,
                      std::span<float> rayfraction, int nrows, int ncols,
                      std::span<const std::int32_t> triangles, int ntri, std::span<const double> x,
                      std::span<const double> y, int nnodes) {
    geometry::detail::checkCellSize(dx, "CALCREMAPFACTORS");
    geometry::detail::checkCellSize(dy, "CALCREMAPFACTORS");
    if (nrows < 0) nrows = 0;
    if (ncols < 0) ncols = 0;
    if (ntri < 0) ntri = 0;
    const std::size_t cells = std::size_t(nrows) * std::size_t(ncols);
    if (crossings.size() < cells || element.size() < cells || sidefraction.size() < cells ||
        rayfraction.size() < cells || triangles.size() / 3 < std::size_t(ntri) ||
        (nnodes > 0 && (x.size() < std::size_t(nnodes) || y.size() < std::size_t(nnodes)))) {
        geometry::detail::geometryMisuse("CALCREMAPFACTORS");
    }
    checkNodes(triangles, ntri, nnodes);

    platform::Console& con = platform::console();
    con.newline();
    con.line("Calculating grid interpolation factors...");
    con.write("Element: ");

    std::fill_n(element.begin(), cells, 0);
    std::fill_n(sidefraction.begin(), cells, 0.0f);
    std::fill_n(rayfraction.begin(), cells, 0.0f);
    auto at = [&](int i, int j) { return std::size_t(geometry::cellIndex(nrows, ncols, i, j)); };

    for (int e = 1; e <= ntri; ++e) {
        if (e % 10000 == 0) con.write(core::formatInteger(e, 9));

        // Vertices relative to the corner, moved away from the midpoint of the other two, then
        // shifted by half a cell.
        double rx[3], ry[3];
        for (int k = 0; k < 3; ++k) {
            const std::size_t node = std::size_t(triangles[std::size_t(e - 1) * 3 + k] - 1);
            rx[k] = x[node] - xll;
            ry[k] = y[node] - yll;
        }
        double vx[3], vy[3];
        for (int k = 0; k < 3; ++k) {
            const int o1 = (k + 1) % 3;
            const int o2 = (k + 2) % 3;
            const double mx = (rx[o1] + rx[o2]) / 2.0;
            const double my = (ry[o1] + ry[o2]) / 2.0;
            vx[k] = rx[k] - (mx - rx[k]) * kGrow + dx / 2.0;
            vy[k] = ry[k] - (my - ry[k]) * kGrow + dy / 2.0;
        }
        if (isFlat(vx, vy)) continue;

        const auto [xmin, xmax] = std::minmax({vx[0], vx[1], vx[2]});
        const auto [ymin, ymax] = std::minmax({vy[0], vy[1], vy[2]});
        const int r0 = firstCellAbove(ymin, dy);
        const int r1 = std::min(geometry::truncCell(ymax / dy) + 1, nrows);
        const int c0 = firstCellAbove(xmin, dx);
        const int c1 = std::min(geometry::truncCell(xmax / dx) + 1, ncols);
        if (c1 < c0 || r1 < r0) continue;

        for (int i = r0; i <= r1; ++i) std::fill_n(crossings.begin() + at(i, c0), c1 - c0 + 1, 0);

        // Each edge counts its crossings of the row centre lines y = i * dy: a line through its
        // upper end counts, one through its lower end does not. A crossing is recorded at the
        // first column whose centre lies to its right (the window's first column when that
        // lies before the window; none after it).
        for (int k = 0; k < 3; ++k) {
            const int k2 = (k + 1) % 3;
            const double x1 = vx[k], y1 = vy[k], x2 = vx[k2], y2 = vy[k2];
            const int ra = std::clamp(geometry::truncCell(y1 / dy) + 1, r0, r1 + 1);
            const int rb = std::clamp(geometry::truncCell(y2 / dy) + 1, r0, r1 + 1);
            if (ra == rb) continue;
            const bool vertical = std::fabs(x2 - x1) < kVertical;
            const double m = vertical ? 0.0 : (y2 - y1) / (x2 - x1);
            for (int i = std::min(ra, rb); i < std::max(ra, rb); ++i) {
                const double yc = i * dy;
                const double xc = vertical ? x1 : (m * x1 - y1 + yc) / m;
                const int col = geometry::truncCell(xc / dx) + 1;
                if (col > c1) continue;
                ++crossings[at(i, std::max(col, c0))];
            }
        }

        // Even-odd scan of each row of the window: a cell with an odd count changes sides.
        const Triangle tri(vx, vy);
        for (int i = r0; i <= r1; ++i) {
            const std::size_t rowStart = at(i, c0);
            bool inside = false;
            for (int j = c0; j <= c1; ++j) {
                const std::size_t p = rowStart + std::size_t(j - c0);
                if (crossings[p] % 2 != 0) inside = !inside;
                if (!inside) continue;
                if (i > nrows || j > ncols) geometry::detail::geometryMisuse("nn>gin or mm>gim");
                tri.fractions(j * dx, i * dy, sidefraction[p], rayfraction[p]);
                element[p] = e;
            }
        }
    }

    con.newline();
    con.line("Finished calculating grid interpolation factors.");
}

}  // namespace gm::grids
