#!/usr/bin/env python3
"""Independent reference for the rainfall gridding outputs of gridmorph.

Usage: reference.py <check> <folder> <base> [options]
  idw     <folder> <base> <maxpoints> <maxdist> <exponent>   step and total .flt grids against a
                                                             float32 evaluation of the weights
  gdalidw <folder> <base>                                    step grids against gdal_grid invdist
  tin     <folder> <base>                                    step grids against a float32
                                                             evaluation in the triangle
  gdaltin <folder> <base>                                    step grids against gdal_grid linear
  poly    <folder>                                           rf_index/rf_fac against ray casting

The fixture (written by the test) holds points.csv (name,x,y,f1,f2 of every gauge after the
factor rule), hyets.csv (name,file per hyetograph), grid.csv (nrows,ncols,xll,yll,cellsize) and,
for poly, regions.csv (hyetograph number,factor,x1 y1;x2 y2;... per region in reading order).
Prints what differs and exits 1 when something does.
"""
import csv
import os
import subprocess
import sys

import numpy as np

f32 = np.float32
failures = []


def fail(msg):
    failures.append(msg)


def read_grid_def(folder):
    with open(os.path.join(folder, "grid.csv")) as f:
        r = next(csv.reader(f))
    return int(r[0]), int(r[1]), float(r[2]), float(r[3]), f32(r[4])


def read_points(folder):
    pts = []
    with open(os.path.join(folder, "points.csv")) as f:
        for r in csv.reader(f):
            pts.append((r[0], float(r[1]), float(r[2]), f32(r[3]), f32(r[4])))
    return pts


def read_hyets(folder):
    hy = {}
    order = []
    with open(os.path.join(folder, "hyets.csv")) as f:
        for r in csv.reader(f):
            times, values = [], []
            with open(os.path.join(folder, r[1]), newline="") as h:
                lines = h.read().replace("\r\n", "\n").split("\n")[1:]
            for line in lines:
                if not line:
                    continue
                a, b = line.replace(",", " ").split()[:2]
                times.append(f32(a))
                values.append(f32(b))
            hy[r[0].upper()] = (times, values)
            order.append(r[0].upper())
    return hy, order


def areal(t):
    """The time as the program names its steps: fixed decimals by size, trailing zeros dropped."""
    a = abs(float(t))
    d = 6 if a < 0.01 else 5 if a < 0.1 else 4 if a < 1 else 3 if a < 10 else 2 if a < 100 else 1 if a < 1000 else 0
    s = "%.*f" % (d, float(t))
    if "." not in s:
        s += "."
    return s.rstrip("0")


def read_flt(path, nrows, ncols):
    """A .flt grid as a (row 1 south) array."""
    v = np.fromfile(path, dtype="<f4").reshape(nrows, ncols)
    return v[::-1, :]


def point_values(pts, hy, k):
    """Value of every point at step k (0-based): value x f1 x f2 in float32."""
    return [f32(f32(hy[p[0].upper()][1][k] * p[3]) * p[4]) for p in pts]


def centre(origin, idx, cell):
    return origin + idx * float(cell) - 0.5 * float(cell)


def distance8(x1, y1, x2, y2):
    dx = abs(f32(x2 - x1))
    dy = abs(f32(y2 - y1))
    if dx < f32(1e-6) and dy < f32(1e-6):
        return f32(0.0)
    return f32(np.sqrt(f32(f32(dx * dx) + f32(dy * dy)), dtype=np.float32))


def check_idw(folder, base, maxpoints, maxdist, exponent):
    nrows, ncols, xll, yll, cell = read_grid_def(folder)
    pts = read_points(folder)
    hy, order = read_hyets(folder)
    times = hy[order[0]][0]
    exponent = f32(exponent)
    maxdist = f32(maxdist)
    cut = maxdist > f32(0.001)
    n = len(pts)
    use_all = maxpoints <= 0 or maxpoints >= n
    total = np.zeros((nrows, ncols), dtype=np.float32)
    # weights per cell: list of (point, weight) and the sum; None for a cell that takes a point's value
    cells = {}
    for i in range(1, nrows + 1):
        y = centre(yll, i, cell)
        for j in range(1, ncols + 1):
            x = centre(xll, j, cell)
            d = [distance8(x, y, p[1], p[2]) for p in pts]
            chosen = []
            if use_all:
                for k in range(n):
                    chosen.append((k, f32(0.0) if (cut and d[k] > maxdist) else None))
            else:
                taken = [False] * n
                for _ in range(maxpoints):
                    best, p = np.float32(np.inf), -1
                    for k in range(n):
                        if not taken[k] and d[k] < best:
                            best, p = d[k], k
                    if p < 0 or (cut and d[p] > maxdist):
                        break
                    taken[p] = True
                    chosen.append((p, None))
            entries, exact = [], None
            with np.errstate(divide="ignore", over="ignore"):
                for k, w in chosen:
                    if w is None:
                        w = f32(f32(1.0) / np.power(d[k], exponent, dtype=np.float32))
                    if np.isinf(w) and exact is None:
                        exact = k
                    entries.append((k, w))
            cells[(i, j)] = (entries, exact)
    for step, t in enumerate(times):
        pv = point_values(pts, hy, step)
        name = os.path.join(folder, base + "_t" + areal(t) + ".flt")
        got = read_flt(name, nrows, ncols)
        for (i, j), (entries, exact) in cells.items():
            if exact is not None:
                want = pv[exact]
            else:
                s = 0.0
                ws = 0.0
                for k, w in entries:
                    s += float(pv[k]) * float(w)
                    ws += float(w)
                want = f32(-999.0) if ws == 0.0 else f32(s / ws)
            g = got[i - 1, j - 1]
            if not np.isclose(g, want, rtol=2e-6, atol=1e-6):
                fail("step %s cell (%d,%d): %r, expected %r" % (areal(t), i, j, g, want))
            if want != f32(-999.0):
                total[i - 1, j - 1] = f32(total[i - 1, j - 1] + want)
    got = read_flt(os.path.join(folder, base + "_total.flt"), nrows, ncols)
    if not np.allclose(got, total, rtol=1e-5, atol=1e-5):
        fail("total differs: %r expected %r" % (got, total))
    if np.isnan(got).any():
        fail("NaN in the total")


def run_gdal_grid(folder, algorithm, values, name, npoints):
    nrows, ncols, xll, yll, cell = read_grid_def(folder)
    pts = read_points(folder)[:npoints]
    src = os.path.join(folder, name + ".csv")
    with open(src, "w") as f:
        f.write("x,y,z\n")
        for p, v in zip(pts, values):
            f.write("%.10f,%.10f,%.9g\n" % (p[1], p[2], v))
    vrt = os.path.join(folder, name + ".vrt")
    with open(vrt, "w") as f:
        f.write('<OGRVRTDataSource><OGRVRTLayer name="%s"><SrcDataSource>%s</SrcDataSource>'
                '<GeometryType>wkbPoint25D</GeometryType><GeometryField encoding="PointFromColumns" '
                'x="x" y="y" z="z"/></OGRVRTLayer></OGRVRTDataSource>' % (name, src))
    out = os.path.join(folder, name + ".tif")
    subprocess.run(["gdal_grid", "-q", "-a", algorithm,
                    "-txe", repr(xll), repr(xll + ncols * float(cell)),
                    "-tye", repr(yll), repr(yll + nrows * float(cell)),
                    "-outsize", str(ncols), str(nrows), "-ot", "Float64", "-of", "GTiff",
                    "-l", name, vrt, out], check=True)
    from osgeo import gdal
    ds = gdal.Open(out)
    gt = ds.GetGeoTransform()
    arr = ds.GetRasterBand(1).ReadAsArray()
    return gt, arr


def compare_by_centre(folder, base, algorithm, npoints, nodata_ok):
    """Each cell of our grid against the gdal_grid cell whose centre has the same coordinates."""
    nrows, ncols, xll, yll, cell = read_grid_def(folder)
    pts = read_points(folder)
    hy, order = read_hyets(folder)
    for step, t in enumerate(hy[order[0]][0]):
        pv = point_values(pts, hy, step)
        gt, arr = run_gdal_grid(folder, algorithm, pv[:npoints], "gdal_%d" % step, npoints)
        got = read_flt(os.path.join(folder, base + "_t" + areal(t) + ".flt"), nrows, ncols)
        for i in range(1, nrows + 1):
            y = centre(yll, i, cell)
            for j in range(1, ncols + 1):
                x = centre(xll, j, cell)
                col = int(round((x - gt[0]) / gt[1] - 0.5))
                row = int(round((y - gt[3]) / gt[5] - 0.5))
                if abs(gt[0] + (col + 0.5) * gt[1] - x) > 1e-6 or abs(gt[3] + (row + 0.5) * gt[5] - y) > 1e-6:
                    fail("no gdal cell centred at (%r, %r)" % (x, y))
                    continue
                want = arr[row, col]
                g = got[i - 1, j - 1]
                if nodata_ok and want == -999.0:
                    if g != f32(-999.0):
                        fail("step %s cell (%d,%d): %r where gdal_grid has no value" % (areal(t), i, j, g))
                    continue
                if not np.isclose(float(g), want, rtol=1e-5, atol=1e-6):
                    fail("step %s cell (%d,%d): %r, gdal_grid %r" % (areal(t), i, j, g, want))


def tin_fractions(a, b, c, p):
    """The fractions along A->B (of Q) and C->Q (of P), Q where the line from C through P meets AB."""
    (xa, ya), (xb, yb), (xc, yc), (xp, yp) = a, b, c, p
    d = (xp - xc) * (yb - ya) - (yp - yc) * (xb - xa)
    s = ((xa - xc) * (yb - ya) - (ya - yc) * (xb - xa)) / d
    xq, yq = xc + s * (xp - xc), yc + s * (yp - yc)
    side = np.hypot(xq - xa, yq - ya) / np.hypot(xb - xa, yb - ya)
    ray = np.hypot(xp - xc, yp - yc) / np.hypot(xq - xc, yq - yc)
    return f32(side), f32(ray)


def inside(x, y, ring):
    """Even-odd ray casting towards -x."""
    c = False
    n = len(ring)
    for k in range(n):
        (x1, y1), (x2, y2) = ring[k], ring[(k + 1) % n]
        if (y1 > y) != (y2 > y):
            xi = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if xi < x:
                c = not c
    return c


def check_tin(folder, base):
    nrows, ncols, xll, yll, cell = read_grid_def(folder)
    pts = read_points(folder)
    hy, order = read_hyets(folder)
    corners = [(p[1], p[2]) for p in pts[:3]]  # the fixture's one triangle: points 1, 2, 3
    for step, t in enumerate(hy[order[0]][0]):
        pv = point_values(pts, hy, step)
        got = read_flt(os.path.join(folder, base + "_t" + areal(t) + ".flt"), nrows, ncols)
        for i in range(1, nrows + 1):
            y = centre(yll, i, cell)
            for j in range(1, ncols + 1):
                x = centre(xll, j, cell)
                g = got[i - 1, j - 1]
                if not inside(x, y, corners):
                    if g != f32(-999.0):
                        fail("step %s cell (%d,%d) outside the triangle: %r" % (areal(t), i, j, g))
                    continue
                side, ray = tin_fractions(corners[0], corners[1], corners[2], (x, y))
                a, b, c = pv[0], pv[1], pv[2]
                want = f32(c + f32(f32(f32(a + f32(f32(b - a) * side)) - c) * ray))
                if not np.isclose(g, want, rtol=1e-5, atol=1e-5):
                    fail("step %s cell (%d,%d): %r, expected %r" % (areal(t), i, j, g, want))


def check_poly(folder):
    nrows, ncols, xll, yll, cell = read_grid_def(folder)
    index = np.full((nrows, ncols), -999.0)
    factor = np.full((nrows, ncols), -999.0)
    with open(os.path.join(folder, "regions.csv")) as f:
        for r in csv.reader(f):
            h, fac = int(r[0]), float(r[1])
            ring = [tuple(float(v) for v in xy.split()) for xy in r[2].split(";")]
            for i in range(1, nrows + 1):
                # the centre from single-precision products, as the method forms it
                y = yll + float(f32(f32(i) * cell)) - float(f32(f32(0.5) * cell))
                for j in range(1, ncols + 1):
                    x = xll + float(f32(f32(j) * cell)) - float(f32(f32(0.5) * cell))
                    if inside(x, y, ring):
                        index[i - 1, j - 1] = h
                        factor[i - 1, j - 1] = fac
    for name, want in (("rf_index.asc", index), ("rf_fac.asc", factor)):
        got = np.loadtxt(os.path.join(folder, name), skiprows=6)[::-1, :]
        if not np.allclose(got, want, atol=0.0006):
            fail("%s:\n%r\nexpected\n%r" % (name, got, want))


def main():
    check, folder = sys.argv[1], sys.argv[2]
    if check == "idw":
        check_idw(folder, sys.argv[3], int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif check == "gdalidw":
        compare_by_centre(folder, sys.argv[3], "invdist:power=2:smoothing=0:nodata=-999", 1000000, False)
    elif check == "tin":
        check_tin(folder, sys.argv[3])
    elif check == "gdaltin":
        compare_by_centre(folder, sys.argv[3], "linear:radius=0:nodata=-999", 3, True)
    elif check == "poly":
        check_poly(folder)
    else:
        fail("unknown check " + check)
    for m in failures[:20]:
        print(m)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
