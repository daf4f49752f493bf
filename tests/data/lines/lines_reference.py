#!/usr/bin/env python3
"""Independent reference of the line sampling of -lp and -brkline, in numpy float32 where the
program works in single precision.

usage:
  lines_reference.py lp table.csv dem.asc lpmd cpsd x1 y1 x2 y2 ...
      The expected table of the line through the given vertices, compared with table.csv text
      for text. Prints OK, or the first lines that differ.
  lines_reference.py brkline input_layer output_layer[,output_layer] dem.asc
      Reads the breakline layer and the output layer with OGR and compares every elevation point
      (position and Z) and every densified line with the reference. Prints OK, or what differs.

Rules: a segment of length L (differences rounded to float32, float32 root) longer than the
spacing s gets floor(L / s) points at equal intervals (float64 division for -lp, float32 for
-brkline); chainage summed in float32; direction atan2 in degrees (first and last segment at the
ends, chord across inner vertices), normal + 90; sample s of a vertex at x + s*cs*cos(normal),
cos/sin in float32 (exact at multiples of 90); a sample takes the cell whose column and row are
the nearest whole numbers (halves away from zero) to (x - xll)/cs and (y - yll)/cs.
"""
import math
import sys

import numpy as np

f32 = np.float32


def read_asc(path):
    lines = open(path).read().split("\n")
    h = {}
    for i in range(6):
        key, value = lines[i].split()
        h[key.lower()] = value
    grid = {
        "ncols": int(h["ncols"]), "nrows": int(h["nrows"]),
        "xll": float(h["xllcorner"]), "yll": float(h["yllcorner"]),
        "cs32": f32(h["cellsize"]), "nodata": f32(h["nodata_value"]),
    }
    grid["cs"] = float(grid["cs32"])
    grid["values"] = [[f32(v) for v in line.split()] for line in lines[6:] if line.strip()]
    return grid


def value(g, row, col):
    """The value of a cell when it lies in the grid and holds data, else None."""
    if 1 <= row <= g["nrows"] and 1 <= col <= g["ncols"]:
        v = g["values"][g["nrows"] - row][col - 1]
        if v != g["nodata"]:
            return v
    return None


def nearest(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def cell_of(g, x, y):
    return nearest((y - g["yll"]) / g["cs"]), nearest((x - g["xll"]) / g["cs"])


def distance(x1, y1, x2, y2):
    dx, dy = abs(f32(x2 - x1)), abs(f32(y2 - y1))
    if dx < f32(1e-6) and dy < f32(1e-6):
        return f32(0)
    return np.sqrt(f32(dx * dx + dy * dy))


def direction(dx, dy):
    if dx == 0.0 and dy == 0.0:
        return f32(0)
    return f32(math.atan2(dy, dx) * (180.0 / math.pi))


def sincos(deg):
    r = math.fmod(float(deg), 360.0)
    if r < 0:
        r += 360.0
    exact = {0.0: (0.0, 1.0), 90.0: (1.0, 0.0), 180.0: (0.0, -1.0), 270.0: (-1.0, 0.0)}
    if r in exact:
        return tuple(f32(v) for v in exact[r])
    rad = r * math.pi / 180.0
    return f32(math.sin(rad)), f32(math.cos(rad))


def densify(xs, ys, s, count_in_double, fraction_first):
    out = []
    for k in range(1, len(xs)):
        ax, ay, bx, by = xs[k - 1], ys[k - 1], xs[k], ys[k]
        out.append((ax, ay))
        length = distance(ax, ay, bx, by)
        if s > 0 and length > s:
            c = int(math.floor(float(length) / float(s))) if count_in_double else int(np.floor(f32(length) / f32(s)))
            for j in range(1, c + 1):
                if fraction_first:
                    f = j / (c + 1.0)
                    out.append((ax + f * (bx - ax), ay + f * (by - ay)))
                else:
                    out.append((ax + (bx - ax) * j / (c + 1.0), ay + (by - ay) * j / (c + 1.0)))
    out.append((xs[-1], ys[-1]))
    return out


def chord(pts, k):
    m = len(pts)
    a, b = (0, 1) if k == 0 else ((m - 2, m - 1) if k == m - 1 else (k - 1, k + 1))
    return direction(pts[b][0] - pts[a][0], pts[b][1] - pts[a][1])


def fixed(v, w, d):
    """v with d decimals right-aligned in w characters, or in full when wider."""
    return "%*.*f" % (w, d, float(v))


def lp(args):
    table, dem, lpmd, cpsd = args[0], args[1], f32(args[2]), f32(args[3])
    coords = [float(a) for a in args[4:]]
    g = read_asc(dem)
    pts = densify(coords[0::2], coords[1::2], lpmd, True, True)
    wi = int(f32(f32(cpsd / g["cs32"]) * f32(0.5)) + f32(1.0))
    wb = int(f32(cpsd / g["cs32"]) + f32(1.0))
    rows = ['"Chainage","Invert","Left Bank","Right Bank"']
    chainage = f32(0)
    for k, (x0, y0) in enumerate(pts):
        if k > 0:
            chainage = f32(chainage + distance(pts[k - 1][0], pts[k - 1][1], x0, y0))
        normal = f32(chord(pts, k) + f32(90))
        sn, cs_ = sincos(normal)

        def samples(lo, hi):
            for s in range(lo, hi + 1):
                x = x0 + s * g["cs"] * float(cs_)
                y = y0 + s * g["cs"] * float(sn)
                v = value(g, *cell_of(g, x, y))
                if v is not None:
                    yield v

        inv = min(samples(-wi, wi), default=None)
        left = max(samples(0, wb), default=None)
        right = max(samples(-wb, 0), default=None)
        rows.append(",".join([
            fixed(chainage, 12, 2),
            fixed(inv if inv is not None else 99999.0, 8, 3),
            fixed(left if left is not None else -99999.0, 8, 3),
            fixed(right if right is not None else -99999.0, 8, 3),
        ]))
    got = open(table).read().split("\n")
    want = rows + [""]
    bad = ["line %d: %r, expected %r" % (i + 1, a, b) for i, (a, b) in enumerate(zip(got, want)) if a != b]
    if len(got) != len(want):
        bad.append("%d lines, expected %d" % (len(got), len(want)))
    print("\n".join(bad[:5]) if bad else "OK")


def inside(px, py, poly):
    """Even-odd test of a closed ring (the test points never lie on a side)."""
    odd = False
    for (ax, ay), (bx, by) in zip(poly, poly[1:]):
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            odd = not odd
    return odd


def brkline_vertex(g, pts, k, width, options):
    """The elevation of vertex k (0-based), or None when no point is written."""
    x, y = pts[k]
    cs = g["cs"]
    up = options.upper()
    pick = max if "MAX" in up else (min if "MIN" in up else None)

    def result(vals):
        if not vals:
            return None
        return pick(vals) if pick else f32(sum(vals, f32(0)) / f32(len(vals)))

    if width < f32(0.0001):
        def above(v):
            w = math.trunc(v)
            return w + 1 if v - w > 0.5 else w
        v = value(g, above((y - g["yll"]) / cs), above((x - g["xll"]) / cs))
        return v
    if width < f32(f32(1.5) * g["cs32"]):
        c, r = math.trunc((x - g["xll"]) / cs), math.trunc((y - g["yll"]) / cs)
        if r <= 0 or r + 1 > g["nrows"] or c <= 0 or c + 1 > g["ncols"]:
            return None
        vals = [value(g, rr, cc) for rr in (r, r + 1) for cc in (c, c + 1)]
        return result([v for v in vals if v is not None])
    if "PERP" in up:
        angle = f32(chord(pts, k) + f32(90))
        sn, co = sincos(angle)
        m = int(f32(f32(width / g["cs32"]) * f32(0.5)) + f32(1.0))
        vals = []
        for j in range(-m, m + 1):
            v = value(g, *cell_of(g, x + j * cs * float(co), y + j * cs * float(sn)))
            if v is not None:
                vals.append(v)
        return result(vals)
    r = f32(width * f32(0.5))
    poly = []
    for j in range(12):
        sn, co = sincos(f32(f32(f32(j) / f32(12)) * f32(360)))
        poly.append((x + float(r) * float(sn), y + float(r) * float(co)))
    poly.append(poly[0])
    c0, c1 = math.trunc((x - float(r) - g["xll"]) / cs), math.trunc(math.ceil((x + float(r) - g["xll"]) / cs))
    r0, r1 = math.trunc((y - float(r) - g["yll"]) / cs), math.trunc(math.ceil((y + float(r) - g["yll"]) / cs))
    if r0 <= 0 or r1 > g["nrows"] or c0 <= 0 or c1 > g["ncols"]:
        return None
    vals = []
    for row in range(r0, r1 + 1):
        for col in range(c0, c1 + 1):
            if inside(g["xll"] + (col - 0.5) * cs, g["yll"] + (row - 0.5) * cs, poly):
                v = value(g, row, col)
                if v is not None:
                    vals.append(v)
    return result(vals)


def brkline(args):
    from osgeo import ogr
    source, g = ogr.Open(args[0]), read_asc(args[2])
    outputs = [ogr.Open(name) for name in args[1].split(",")]
    want = []
    for feature in source.GetLayer(0):
        geom = feature.GetGeometryRef()
        if geom is None or geom.GetGeometryType() not in (ogr.wkbLineString, ogr.wkbLineString25D):
            continue
        xs = [geom.GetX(i) for i in range(geom.GetPointCount())]
        ys = [geom.GetY(i) for i in range(geom.GetPointCount())]
        spacing, width = f32(feature.GetField(1)), f32(feature.GetField(2))
        options = feature.GetField(3) or ""
        pts = densify(xs, ys, spacing, False, False)
        for k in range(len(pts)):
            z = brkline_vertex(g, pts, k, width, options)
            if z is not None and z != g["nodata"]:
                want.append(("point", pts[k], float(z)))
        want.append(("line", pts, float(width)))
    got = []
    for feature in (f for output in outputs for f in output.GetLayer(0)):
        geom = feature.GetGeometryRef()
        if geom.GetGeometryType() in (ogr.wkbPoint, ogr.wkbPoint25D):
            got.append(("point", (geom.GetX(), geom.GetY()), feature.GetField(0)))
        else:
            pts = [(geom.GetX(i), geom.GetY(i)) for i in range(geom.GetPointCount())]
            got.append(("line", pts, feature.GetField(2)))
    # A shapefile output keeps points and lines in two layers: compare each kind in order.
    bad = []
    for kind in ("point", "line"):
        a = [w for w in want if w[0] == kind]
        b = [w for w in got if w[0] == kind]
        if len(a) != len(b):
            bad.append("%d %ss, expected %d" % (len(b), kind, len(a)))
        for (_, wp, wv), (_, gp, gv) in zip(a, b):
            wpts, gpts = (wp, gp) if kind == "line" else ([wp], [gp])
            close = len(wpts) == len(gpts) and all(
                abs(p[0] - q[0]) < 1e-6 and abs(p[1] - q[1]) < 1e-6 for p, q in zip(wpts, gpts))
            if not close or abs(wv - gv) > 0.0006:
                bad.append("%s at %s: %s, expected %s at %s" % (kind, gpts[0], gv, wv, wpts[0]))
    print("\n".join(bad[:5]) if bad else "OK")


if __name__ == "__main__":
    {"lp": lp, "brkline": brkline}[sys.argv[1]](sys.argv[2:])
