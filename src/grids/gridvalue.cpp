#include "grids/gridvalue.h"

#include <cmath>
#include <cstdint>

#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "geometry/regionwalk.h"

namespace gm::grids {

namespace {

bool isNoData(float v, float nodata) { return std::fabs(v - nodata) <= 0.001f; }

// trunc(t) as a cell number, plus 1 when the fraction of t is at least 0.5: the row (column)
// whose centre lies at or just below (left of) the point.
int centreBelow(double t) {
    const int whole = geometry::truncCell(t);
    return t - std::trunc(t) >= 0.5 ? whole + 1 : whole;
}

}  // namespace

float ORIENT2D(float x0, float y0, float x1, float y1, float x2, float y2) {
    return (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
}

float ORIENT2D_8(double x0, double y0, double x1, double y1, double x2, double y2) {
    return static_cast<float>((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0));
}

float GRIDVALUEATPOINT(double x, double y, double xll, double yll, int ncols, int nrows, double cellwidth,
                       double cellheight, std::span<const float> values, float nodata) {
    geometry::detail::checkCellSize(cellwidth, "GRIDVALUEATPOINT");
    geometry::detail::checkCellSize(cellheight, "GRIDVALUEATPOINT");
    if (nrows < 1 || ncols < 1) return nodata;
    if (values.size() < static_cast<std::uint64_t>(nrows) * static_cast<std::uint64_t>(ncols)) {
        geometry::detail::geometryMisuse("GRIDVALUEATPOINT");
    }
    auto value = [&](int i, int j) { return values[geometry::cellIndex(nrows, ncols, i, j)]; };

    const double hx = cellwidth / 2.0;
    const double hy = cellheight / 2.0;
    const double ex = cellwidth / 10000.0;
    const double ehx = hx / 10000.0;
    const double ey = cellheight / 10000.0;
    const double ehy = hy / 10000.0;

    const double dx = x - xll;
    const double dy = y - yll;
    const double tx = dx / cellwidth;
    const double ty = dy / cellheight;

    // Row and column of the south-west centre of the square around the point (0: before the
    // first).
    const int r = centreBelow(ty);
    const int c = centreBelow(tx);
    if (r < 0 || c < 0 || r > nrows || c > ncols) return nodata;

    // The cell that holds the point.
    int rc = geometry::truncCell(ty) + 1;
    int cc = geometry::truncCell(tx) + 1;
    if (rc < 1 || cc < 1) return nodata;
    if (rc > nrows) rc = nrows;
    if (cc > ncols) cc = ncols;
    if (isNoData(value(rc, cc), nodata)) return nodata;

    const double xc = (c - 1) * cellwidth + hx;
    const double yc = (r - 1) * cellheight + hy;
    const double ax = dx - xc;
    const double ay = dy - yc;
    const double by = cellheight - ay;

    // Corners of the square; a row or column beyond the grid repeats the outermost one.
    const int rLow = r < 1 ? 1 : r;
    const int rHigh = r + 1 > nrows ? nrows : r + 1;
    const int cLow = c < 1 ? 1 : c;
    const int cHigh = c + 1 > ncols ? ncols : c + 1;
    const float ll = value(rLow, cLow);
    const float lr = value(rLow, cHigh);
    const float ur = value(rHigh, cHigh);
    const float ul = value(rHigh, cLow);

    // The point's triangle: vertices 1 and 2 at two corners of the square (pushed outward),
    // vertex 3 at its centre; a, b the values at vertices 1 and 2, c, d at the other corners.
    double tx3[3];
    double ty3[3];
    float a, b, cv, dv;
    if (ay > ax) {
        if (by < ax) {  // top
            tx3[0] = xc + cellwidth + ex;
            ty3[0] = yc + cellheight + ehy;
            tx3[1] = xc - ex;
            ty3[1] = yc + cellheight + ehy;
            tx3[2] = xc + hx;
            ty3[2] = yc + hy - ehy;
            a = ur, b = ul, cv = ll, dv = lr;
        } else {  // left
            tx3[0] = xc - ehx;
            ty3[0] = yc + cellheight + ey;
            tx3[1] = xc - ehx;
            ty3[1] = yc - ey;
            tx3[2] = xc + hx + ehx;
            ty3[2] = yc + hy;
            a = ul, b = ll, cv = lr, dv = ur;
        }
    } else if (by < ax) {  // right
        tx3[0] = xc + cellwidth + ehx;
        ty3[0] = yc - ey;
        tx3[1] = xc + cellwidth + ehx;
        ty3[1] = yc + cellheight + ey;
        tx3[2] = xc + hx - ehx;
        ty3[2] = yc + hy;
        a = lr, b = ur, cv = ul, dv = ll;
    } else {  // bottom
        tx3[0] = xc - ex;
        ty3[0] = yc - ehy;
        tx3[1] = xc + cellwidth + ex;
        ty3[1] = yc - ehy;
        tx3[2] = xc + hx;
        ty3[2] = yc + hy + ehy;
        a = ll, b = lr, cv = ur, dv = ul;
    }

    const bool aMissing = isNoData(a, nodata);
    const bool bMissing = isNoData(b, nodata);
    if (aMissing && bMissing) return nodata;
    if (bMissing) {
        b = a;
    } else if (aMissing) {
        a = b;
    }

    // The centre's value comes from the corners that hold data: (a, c) and (b, d) are the two
    // diagonals of the square.
    const bool cData = !isNoData(cv, nodata);
    const bool dData = !isNoData(dv, nodata);
    float m;
    if (cData && dData) {
        m = (a + b + cv + dv) * 0.25f;
    } else if (cData) {
        m = (a + cv) * 0.5f;
    } else if (dData) {
        m = (b + dv) * 0.5f;
    } else {
        m = (a + b) * 0.5f;
    }

    const float tz[3] = {a, b, m};
    float result = nodata;
    geometry::INTERPOLATE_TRIANGLE_NO_CHECKS_8(dx, dy, tx3, ty3, tz, result);
    return result;
}

}  // namespace gm::grids
