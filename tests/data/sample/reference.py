#!/usr/bin/env python3
"""Independent reference for the grid sampling operations of gridmorph (-cp, -na, -trim).

Usage: reference.py <check> <folder> <grid> ...
  cp   <folder> <grid.asc> <points.csv> <cpsd> <cpmm> <table.csv>
       The calibration table against a float32 replay of the search: a twelve-sided ring of
       radius cpsd/2 (cpmm/2 for the extremes; cpmm 0 for none) around each point, the cells of
       the index box tested at their north-east corners with the single-precision point-in-ring
       test, the nearest valid cell (first found among equal distances). points.csv holds
       label|observed|x|y|modelled per point (modelled empty when the point is searched).
  na   <folder> <grid.asc> <regions.csv>
       Each region's table against a numpy count over the cells whose north-east corner lies
       inside the region (even-odd ray casting in double precision; the fixture keeps vertices
       off the corners), heights formed in float32 as the operation forms them.
  trim <folder> <grid.asc> <regions.csv> <output base per region...>
       Each trimmed grid against a GDAL rasterization of the region moved half a cell south-west
       (so that GDAL's cell-centre rule tests the north-east corners), read back through GDAL.
regions.csv holds name;usermin;x1 y1;x2 y2;... per region (a closed ring).
Prints what differs and exits 1 when something does.
"""
import math
import os
import sys

import numpy as np

f32 = np.float32
failures = []


def fail(msg):
    failures.append(msg)


def read_asc(path):
    head = {}
    with open(path) as f:
        lines = f.read().split("\n")
    for k in range(6):
        key, value = lines[k].split()
        head[key.lower()] = float(value)
    rows = [list(map(float, l.split())) for l in lines[6:] if l.strip()]
    values = np.array(rows, dtype=np.float32)[::-1]  # row 1 (south) first
    return head, values


def fixed(v, w=9, d=3):
    return "%*.*f" % (w, d, float(v))


# ---- The single-precision geometry of the point-in-ring test ------------------------------------

def same_side_8(x1, y1, x2, y2, px, py, qx, qy):
    dx = f32(x2 - x1)
    dy = f32(y2 - y1)
    py1 = f32(py - y1)
    px1 = f32(px - x1)
    qy2 = f32(qy - y2)
    qx2 = f32(qx - x2)
    return f32(f32(f32(dx * py1) - f32(dy * px1)) * f32(f32(dx * qy2) - f32(dy * qx2)))


def intersect_line_8(x1, y1, x2, y2, x3, y3, x4, y4):
    s1 = same_side_8(x1, y1, x2, y2, x3, y3, x4, y4)
    s2 = same_side_8(x3, y3, x4, y4, x1, y1, x2, y2)
    return s1 <= 0 and s2 <= 0


def inside_ring(x, y, xs, ys, min_x):
    """The test on a ring laid out as corners, first, second (sides 2-3 .. (n-1)-n)."""
    n = len(xs)
    ray_x = min_x - 10.0
    sides = [(i, i + 1) for i in range(1, n - 1)]  # 0-based: entries 1..n-1
    h = y
    for a, b in reversed(sides):
        if ys[a] == ys[b]:
            continue
        if ys[b] == y:
            h = ys[a]
        break
    crossings = 0
    for a, b in sides:
        ya, yb = ys[a], ys[b]
        if ya == yb:
            continue
        if yb == y:
            h = ya
        elif ya == y and xs[a] <= x:
            if (h - y) * (yb - y) < 0:
                crossings += 1
        elif intersect_line_8(ray_x, y, x, y, xs[a], ya, xs[b], yb):
            crossings += 1
    return crossings % 2 == 1


def distance_8(x1, y1, x2, y2):
    dx = abs(f32(x2 - x1))
    dy = abs(f32(y2 - y1))
    if dx < f32(1e-6) and dy < f32(1e-6):
        return f32(0)
    return np.sqrt(f32(f32(dx * dx) + f32(dy * dy)))


def sincos_deg(a):
    d = math.fmod(float(a), 360.0)
    d = d + 360.0 if d < 0 else d
    exact = {0.0: (0.0, 1.0), 90.0: (1.0, 0.0), 180.0: (0.0, -1.0), 270.0: (-1.0, 0.0)}
    if d in exact:
        s, c = exact[d]
        return f32(s), f32(c)
    r = d * math.pi / 180.0
    return f32(math.sin(r)), f32(math.cos(r))


def ring(xp, yp, r):
    xs, ys = [], []
    for k in range(1, 13):
        a = f32(f32(k - 1) / f32(12)) * f32(360)
        s, c = sincos_deg(a)
        xs.append(xp + float(f32(r * s)))
        ys.append(yp + float(f32(r * c)))
    return xs + xs[:2], ys + ys[:2]


def ring_cells(head, values, xp, yp, r):
    xll, yll, cs = head["xllcorner"], head["yllcorner"], float(f32(head["cellsize"]))
    nrows, ncols = values.shape
    nodata = f32(head["nodata_value"])
    rr = float(r)
    jmin = math.trunc((xp - rr - xll) / cs)
    jmax = math.trunc(math.ceil((xp + rr - xll) / cs))
    imin = math.trunc((yp - rr - yll) / cs)
    imax = math.trunc(math.ceil((yp + rr - yll) / cs))
    if imin < 1 or jmin < 1 or imax > nrows or jmax > ncols:
        return
    xs, ys = ring(xp, yp, r)
    for i in range(imin, imax + 1):
        cy = yll + i * cs
        for j in range(jmin, jmax + 1):
            cx = xll + j * cs
            v = values[i - 1, j - 1]
            if v == nodata:
                continue
            if inside_ring(cx, cy, xs, ys, xll):
                yield v, cx, cy


def check_cp(folder, grid, points, cpsd, cpmm, table):
    head, values = read_asc(os.path.join(folder, grid))
    r1 = f32(f32(cpsd) * f32(0.5))
    r2 = f32(f32(cpmm) * f32(0.5))
    expected = ['"Label","Observed","Modelled","Difference","Distance"' +
                (',"Minimum","Maximum"' if cpmm > 0 else "")]
    for line in open(os.path.join(folder, points)).read().splitlines():
        label, obs, x, y, modelled = line.split("|")
        obs, x, y = f32(obs), float(x), float(y)
        mod = f32(modelled) if modelled else f32(99999)
        diff, dist = f32(99999), 99999.0
        if mod > f32(99998):
            best = None
            for v, cx, cy in ring_cells(head, values, x, y, r1):
                d = float(distance_8(x, y, cx, cy))
                if d < (best[0] if best else 99999.0):
                    best = (d, v)
            if best:
                dist, mod = best
                diff = f32(mod - obs)
        else:
            diff, dist = f32(mod - obs), -1.0
        row = '"%s",%s,%s,%s,%s' % (label, fixed(obs), fixed(mod), fixed(diff), fixed(f32(dist)))
        if cpmm > 0:
            lo, hi = f32(99999), f32(-99999)
            for v, _, _ in ring_cells(head, values, x, y, r2):
                lo = min(lo, v)
                hi = max(hi, v)
            row += ",%s,%s" % (fixed(lo), fixed(hi))
        expected.append(row)
    got = open(os.path.join(folder, table)).read().splitlines()
    if got != expected:
        fail("calibration table differs:\n got      %s\n expected %s" % (got, expected))


# ---- Regions ------------------------------------------------------------------------------------

def read_regions(folder, name):
    regions = []
    for line in open(os.path.join(folder, name)).read().splitlines():
        parts = line.split(";")
        pts = [tuple(map(float, p.split())) for p in parts[2:]]
        regions.append((parts[0], float(parts[1]), pts))
    return regions


def corner_mask(head, shape, pts):
    """Cells whose north-east corner lies inside the ring (even-odd, double precision)."""
    nrows, ncols = shape
    cs = float(f32(head["cellsize"]))
    cx = head["xllcorner"] + np.arange(1, ncols + 1) * cs
    cy = head["yllcorner"] + np.arange(1, nrows + 1) * cs
    X, Y = np.meshgrid(cx, cy)  # [row-1, col-1]
    inside = np.zeros(shape, dtype=bool)
    for (xa, ya), (xb, yb) in zip(pts[:-1], pts[1:]):
        if ya == yb:
            continue
        crosses = (ya > Y) != (yb > Y)
        xi = xa + (Y - ya) * (xb - xa) / (yb - ya)
        inside ^= crosses & (X > xi)
    return inside


def heights(minimum, maximum):
    h = [f32(minimum + f32(0.001)), f32(f32(np.floor(f32(10) * f32(minimum + f32(0.002))) + f32(1)) / f32(10))]
    for p, (step, count) in enumerate([(0.1, 20), (0.25, 20), (0.5, 20), (1.0, 20), (10.0, 10), (100.0, 8)]):
        for s in range(1, count + 1):
            nxt = f32(h[-1] + f32(step))
            h.append(nxt)
            if p == 0 and s >= 11:
                part = abs(float(nxt) - math.trunc(float(nxt)))
                if part < 0.001 or part > 0.999:
                    break
            if nxt > maximum:
                return h
    return h


def check_na(folder, grid, regions_csv):
    head, values = read_asc(os.path.join(folder, grid))
    nodata = f32(head["nodata_value"])
    cs = float(f32(head["cellsize"]))
    for name, usermin, pts in read_regions(folder, regions_csv):
        mask = corner_mask(head, values.shape, pts) & (values != nodata)
        vals = values[mask]
        lo = f32(usermin) if abs(usermin) > 0.001 else vals.min()
        hs = heights(lo, vals.max())
        idx = np.searchsorted(np.array(hs, dtype=np.float32), vals, side="left")
        counts = np.bincount(idx, minlength=len(hs) + 1)
        if counts[len(hs)]:
            fail("%s: values above the last height" % name)
        totals = np.cumsum(np.maximum(counts[:len(hs)], [1] + [0] * (len(hs) - 1)))
        expected = ['"Height","Area"'] + ["%s,%s" % (fixed(h, 8), fixed(t * cs * cs, 20))
                                          for h, t in zip(hs, totals)]
        got = open(os.path.join(folder, name)).read().splitlines()
        if got != expected:
            fail("table %s differs:\n got      %s\n expected %s" % (name, got, expected))


def check_trim(folder, grid, regions_csv, outputs):
    from osgeo import gdal, ogr
    gdal.UseExceptions()
    head, values = read_asc(os.path.join(folder, grid))
    nrows, ncols = values.shape
    xll, yll, cs = head["xllcorner"], head["yllcorner"], float(f32(head["cellsize"]))
    nodata = f32(head["nodata_value"])
    for (name, _, pts), out in zip(read_regions(folder, regions_csv), outputs):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        c1 = max(math.trunc((min(xs) - xll) / cs), 1)
        c2 = min(math.trunc((max(xs) - xll) / cs) + 1, ncols)
        r1 = max(math.trunc((min(ys) - yll) / cs), 1)
        r2 = min(math.trunc((max(ys) - yll) / cs) + 1, nrows)
        # GDAL tests cell centres: the region moved half a cell south-west puts each north-east
        # corner where GDAL looks.
        drv = gdal.GetDriverByName("MEM")
        ds = drv.Create("", ncols, nrows, 1, gdal.GDT_Byte)
        ds.SetGeoTransform((xll, cs, 0, yll + nrows * cs, 0, -cs))
        mem = ogr.GetDriverByName("Memory").CreateDataSource("")
        layer = mem.CreateLayer("r")
        ring_geom = ogr.Geometry(ogr.wkbLinearRing)
        for x, y in pts:
            ring_geom.AddPoint_2D(x - cs / 2, y - cs / 2)
        poly = ogr.Geometry(ogr.wkbPolygon)
        poly.AddGeometry(ring_geom)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(poly)
        layer.CreateFeature(feature)
        gdal.RasterizeLayer(ds, [1], layer, burn_values=[1])
        mask = ds.GetRasterBand(1).ReadAsArray()[::-1].astype(bool)  # row 1 first
        expected = np.where(mask, values, nodata)[r1 - 1:r2, c1 - 1:c2]
        got_ds = gdal.Open(os.path.join(folder, out))
        gt = got_ds.GetGeoTransform()
        if (got_ds.RasterXSize, got_ds.RasterYSize) != (c2 - c1 + 1, r2 - r1 + 1):
            fail("%s: size %s, expected %s" % (out, (got_ds.RasterXSize, got_ds.RasterYSize),
                                               (c2 - c1 + 1, r2 - r1 + 1)))
            continue
        if abs(gt[0] - (xll + (c1 - 1) * cs)) > 1e-6 or abs(gt[3] - (yll + r2 * cs)) > 1e-6:
            fail("%s: corner %s" % (out, gt))
        got = got_ds.GetRasterBand(1).ReadAsArray()[::-1].astype(np.float32)
        if not np.array_equal(got, expected):
            bad = np.argwhere(got != expected)
            fail("%s: %d cells differ, first at window (row, col) %s: %s expected %s" %
                 (out, len(bad), bad[0] + 1, got[tuple(bad[0])], expected[tuple(bad[0])]))
        if mask[r1 - 1:r2, c1 - 1:c2].sum() == 0:
            fail("%s: the region takes no cell (a fixture fault)" % out)


def main():
    check, folder = sys.argv[1], sys.argv[2]
    if check == "cp":
        check_cp(folder, sys.argv[3], sys.argv[4], float(sys.argv[5]), float(sys.argv[6]), sys.argv[7])
    elif check == "na":
        check_na(folder, sys.argv[3], sys.argv[4])
    elif check == "trim":
        check_trim(folder, sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        fail("unknown check " + check)
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
