#!/usr/bin/env python3
"""Independent reference of the single-cell sampling rule of the section tables.

usage: sample_reference.py table.csv x0 y0 x1 y1 dem.asc [mat.asc nearest|truncated default]

The section runs straight from (x0, y0) to (x1, y1); the point of each table row lies at its
chainage along it. A point takes the value of the cell whose column and row are the nearest whole
numbers (halves away from zero) to (x - xllcorner)/cellsize and (y - yllcorner)/cellsize, when
that cell lies in the grid and does not hold NODATA_value; otherwise it keeps -9999 (or the
default material). Prints OK, or each row that differs.
"""
import math
import sys


def read_asc(path):
    header = {}
    with open(path) as f:
        lines = f.read().split("\n")
    for i in range(6):
        key, value = lines[i].split()
        header[key.lower()] = float(value)
    values = [[float(v) for v in line.split()] for line in lines[6:] if line.strip()]
    return header, values


def nearest(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def sample(grid, x, y, keep):
    h, values = grid
    col = nearest((x - h["xllcorner"]) / h["cellsize"])
    row = nearest((y - h["yllcorner"]) / h["cellsize"])
    nrows, ncols = int(h["nrows"]), int(h["ncols"])
    if 1 <= row <= nrows and 1 <= col <= ncols:
        v = values[nrows - row][col - 1]
        if v != h["nodata_value"]:
            return v
    return keep


def main():
    table, x0, y0, x1, y1, dem = sys.argv[1], *map(float, sys.argv[2:6]), sys.argv[6]
    mat = read_asc(sys.argv[7]) if len(sys.argv) > 7 else None
    whole = sys.argv[8] if len(sys.argv) > 8 else "nearest"
    default = float(sys.argv[9]) if len(sys.argv) > 9 else -9999.0
    grid = read_asc(dem)
    length = math.hypot(x1 - x0, y1 - y0)
    bad = []
    rows = open(table).read().split("\n")[1:]
    for line in rows:
        if not line.strip():
            continue
        fields = [f.strip() for f in line.split(",")]
        c = float(fields[0])
        x, y = x0 + (x1 - x0) * c / length, y0 + (y1 - y0) * c / length
        z = sample(grid, x, y, -9999.0)
        if abs(float(fields[1]) - z) > 0.0006:
            bad.append("z %s: %s, expected %.3f" % (fields[0], fields[1], z))
        if mat is not None:
            m = sample(mat, x, y, default)
            m = nearest(m) if whole == "nearest" else int(m)
            if int(fields[2]) != m:
                bad.append("mat %s: %s, expected %d" % (fields[0], fields[2], m))
    print("\n".join(bad) if bad else "OK")


main()
