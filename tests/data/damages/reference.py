"""Independent reference of the damages operation for the end-to-end tests.

Usage: reference.py spec.txt table.csv method
spec.txt lines:  grid <aep percent> <file.asc>
                 curve <name> <file>
                 building <kind 1|2> <curve> <floor level> <multiplier> x1 y1 x2 y2 ...
(buildings in layer order; a region lists its ring once, without the closing vertex).
Checks every damage and the average annual damage of table.csv (the written CSV) against
float32 arithmetic: a point takes the cell of the nearest north-east corner; a region the
cells whose north-east corners lie inside it (even-odd ray casting), clipped to the grid, by
maximum or mean (method Max/Avg) of the values that are not NODATA; a building without a level
has damage 0; depth = level - floor level; damage = curve(depth) x multiplier; the average
annual damage is the trapezoidal integral over AEP/100 between consecutive results.
"""
import csv
import math
import sys

import numpy as np

f32 = np.float32


def read_asc(path):
    header = {}
    with open(path) as fh:
        lines = fh.read().split("\n")
    for line in lines[:6]:
        key, value = line.split()
        header[key.lower()] = value
    nrows, ncols = int(header["nrows"]), int(header["ncols"])
    rows = [list(map(f32, l.split())) for l in lines[6:6 + nrows]]
    return dict(nrows=nrows, ncols=ncols, xll=float(header["xllcorner"]),
                yll=float(header["yllcorner"]), cs=f32(header["cellsize"]),
                nodata=f32(header["nodata_value"]), rows=rows)


def value(g, i, j):  # row i from the south, column j from the west, both from 1
    return g["rows"][g["nrows"] - i][j - 1]


def read_curve(path):
    with open(path) as fh:
        lines = fh.read().replace("\r", "").strip("\n").split("\n")[1:]
    pts = [l.replace(",", " ").split() for l in lines]
    return [f32(p[0]) for p in pts], [f32(p[1]) for p in pts]


def curve_damage(curve, d):
    depth, damage = curve
    if d <= depth[0]:
        return damage[0]
    if d >= depth[-1]:
        return damage[-1]
    for i in range(1, len(depth)):
        if depth[i] > d:
            frac = f32(f32(d - depth[i - 1]) / f32(depth[i] - depth[i - 1]))
            return f32(damage[i - 1] + f32(frac * f32(damage[i] - damage[i - 1])))
    return f32(0)


def inside(x, y, ring):
    n = len(ring)
    hit = False
    for k in range(n):
        (xa, ya), (xb, yb) = ring[k], ring[(k + 1) % n]
        if (ya > y) != (yb > y):
            xc = xa + (y - ya) * (xb - xa) / (yb - ya)
            if xc < x:
                hit = not hit
    return hit


def half_away(v):
    return math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)


def level(g, b, method):
    if b["kind"] == 1:
        x, y = b["ring"][0]
        col = half_away((x - g["xll"]) / float(g["cs"]))
        row = half_away((y - g["yll"]) / float(g["cs"]))
        if row < 1 or row > g["nrows"] or col < 1 or col > g["ncols"]:
            return None
        v = value(g, row, col)
        return None if v == g["nodata"] else v
    xs = [p[0] for p in b["ring"]]
    ys = [p[1] for p in b["ring"]]
    vals = []
    for r in range(1, g["nrows"] + 1):
        for c in range(1, g["ncols"] + 1):
            tx = g["xll"] + float(f32(c) * g["cs"])
            ty = g["yll"] + float(f32(r) * g["cs"])
            if min(xs) <= tx <= max(xs) and min(ys) <= ty <= max(ys) and inside(tx, ty, b["ring"]):
                v = value(g, r, c)
                if v != g["nodata"]:
                    vals.append(v)
    if method == "Max":
        m = f32(-999)
        for v in vals:
            m = max(m, v)
        return m if m > f32(-998) else None
    if not vals:
        return None
    s = f32(0)
    for v in vals:
        s = f32(s + v)
    return f32(s / f32(len(vals)))


def areal_tolerance(v):
    a = abs(v)
    for limit, dec in ((0.01, 6), (0.1, 5), (1, 4), (10, 3), (100, 2), (1000, 1)):
        if a < limit:
            return 0.5 * 10 ** -dec + 1e-9
    return 0.5 + 1e-9


def main():
    spec, table, method = sys.argv[1], sys.argv[2], sys.argv[3]
    grids, curves, buildings = [], {}, []
    for line in open(spec):
        p = line.split()
        if not p:
            continue
        if p[0] == "grid":
            grids.append((float(f32(p[1])), read_asc(p[2])))
        elif p[0] == "curve":
            curves[p[1].lower()] = read_curve(p[2])
        elif p[0] == "building":
            nums = list(map(float, p[5:]))
            buildings.append(dict(kind=int(p[1]), curve=curves[p[2].lower()], ffl=f32(p[3]),
                                  mult=f32(p[4]), ring=list(zip(nums[0::2], nums[1::2]))))
    grids.sort(key=lambda t: -t[0])  # stable: equal AEPs keep their order
    rows = list(csv.reader(open(table)))[1:]
    if len(rows) != len(buildings):
        print("rows", len(rows), "buildings", len(buildings))
        return 1
    bad = 0
    for n, (b, row) in enumerate(zip(buildings, rows), 1):
        damages = []
        for aep, g in grids:
            lv = level(g, b, method)
            d = f32(0) if lv is None else f32(curve_damage(b["curve"], f32(lv - b["ffl"])) * b["mult"])
            damages.append(d)
        aad = 0.0
        for k in range(len(grids) - 1):
            aad += (grids[k][0] / 100.0 - grids[k + 1][0] / 100.0) * 0.5 * (float(damages[k]) + float(damages[k + 1]))
        expected = [float(d) for d in damages] + [float(f32(aad))]
        got = [float(v) for v in row[4:]]
        for e, v in zip(expected, got):
            if abs(e - v) > areal_tolerance(e):
                print("building", n, "expected", expected, "got", got)
                bad += 1
                break
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
