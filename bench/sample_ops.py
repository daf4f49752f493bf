#!/usr/bin/env python3
"""Benchmark of the region operations -na and -trim: 1000 regions over a 4000 x 4000 grid,
against the same runs over a layer without regions (the grid read and nothing else).

Usage: sample_ops.py <gridmorph> [repeats]
Needs numpy. Writes about 250 MB into a temporary folder and removes it at the end. Prints one
line per run (median wall time of the repeats) and the ratios.
"""
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

N = 4000
REGIONS = 1000


def mif_head(columns):
    return ('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
            'CoordSys NonEarth Units "m" Bounds (0, 0) (10000, 10000)\n'
            "Columns %d\n%sData\n\n" % (len(columns), "".join("  %s\n" % c for c in columns)))


COLUMNS = ["Name Char(50)"] + ["T%d Char(20)" % k for k in range(8)] + ["A Float", "B Float", "C Float"]


def write_layers(folder, rng):
    mif, mid = [mif_head(COLUMNS)], []
    for k in range(REGIONS):
        radius = rng.uniform(20, 45)
        cx = rng.uniform(radius + 2, N - radius - 2)
        cy = rng.uniform(radius + 2, N - radius - 2)
        m = rng.randint(12, 90)
        pts = []
        for i in range(m):
            a = 2 * math.pi * (i + rng.random() * 0.8) / m
            r = radius * rng.uniform(0.55, 1.0)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        pts.append(pts[0])
        mif.append("Region 1\n  %d\n" % len(pts))
        mif.extend("%.3f %.3f\n" % p for p in pts)
        mid.append('"n%04d","a","b","c","d","e","f","g","h",0,0,0\n' % k)
    open(os.path.join(folder, "regions.mif"), "w").write("".join(mif))
    open(os.path.join(folder, "regions.mid"), "w").write("".join(mid))
    # The same layer without regions: one point.
    open(os.path.join(folder, "empty.mif"), "w").write(mif_head(COLUMNS) + "Point 10 10\n")
    open(os.path.join(folder, "empty.mid"), "w").write('"p","a","b","c","d","e","f","g","h",0,0,0\n')


def write_grid(folder, exe):
    y, x = np.mgrid[0:N, 0:N].astype(np.float32)
    z = (50 + 0.01 * x + 0.02 * y + 3 * np.sin(x / 37) * np.cos(y / 53)).astype(np.float32)
    z.tofile(os.path.join(folder, "dem.flt"))
    open(os.path.join(folder, "dem.hdr"), "w").write(
        "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
        "byteorder LSBFIRST\n" % (N, N))
    subprocess.run([exe, "-b", "-conv", "dem.flt"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    os.remove(os.path.join(folder, "dem.flt"))
    os.remove(os.path.join(folder, "dem.hdr"))


KEEP = {"dem.asc", "regions.mif", "regions.mid", "empty.mif", "empty.mid"}


def timed(exe, args, folder, repeats, out_folder=None):
    times = []
    for _ in range(repeats):
        # Every run writes new files: trimmed grids (beside the grid) and tables of an earlier run
        # are removed first (rewriting a file in place costs the file system a flush on close).
        for name in os.listdir(folder):
            if name not in KEEP and os.path.isfile(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        if out_folder:
            shutil.rmtree(out_folder, ignore_errors=True)
            os.makedirs(out_folder)
        t = time.perf_counter()
        subprocess.run([exe, "-b"] + args, cwd=out_folder or folder, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def main():
    exe = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    folder = tempfile.mkdtemp(prefix="gm_sample_bench_")
    try:
        rng = random.Random(11)
        write_grid(folder, exe)
        write_layers(folder, rng)
        dem = os.path.join(folder, "dem.asc")
        out = os.path.join(folder, "out")
        runs = [
            ("na, layer without regions (the grid read)", ["-na", os.path.join(folder, "empty.mif"), dem]),
            ("na, 1000 regions", ["-na", os.path.join(folder, "regions.mif"), dem]),
            ("trim, layer without regions (the grid read)", ["-trim", os.path.join(folder, "empty.mif"), dem]),
            ("trim, 1000 regions, ASCII outputs", ["-trim", os.path.join(folder, "regions.mif"), dem]),
            ("trim, 1000 regions, -flt outputs", ["-trim", os.path.join(folder, "regions.mif"), dem, "-flt"]),
        ]
        results = {}
        for name, args in runs:
            # Tables of -na go to a fresh working folder per run; trimmed grids beside the grid.
            results[name] = timed(exe, args, folder, repeats, out)
            print("%-48s %7.3f s" % (name, results[name]))
        print("ratio na:   %.2f" % (results[runs[1][0]] / results[runs[0][0]]))
        print("ratio trim: %.2f (ASCII), %.2f (-flt)" % (results[runs[3][0]] / results[runs[2][0]],
                                                        results[runs[4][0]] / results[runs[2][0]]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
