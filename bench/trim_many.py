#!/usr/bin/python3
"""Benchmark of -trim with many regions, with and without a projection file beside the grid:
300 and 3000 small regions over a 1000 x 1000 .flt grid, each trimmed grid written beside the
grid (ASCII outputs, so the output folder fills with 600 or 6000 files in each run).

Usage: /usr/bin/python3 trim_many.py <gridmorph> [repeats]
Needs numpy. Writes about 30 MB into a temporary folder and removes it at the end. Prints the
median wall time of the repeats for each run and the cost a region: (run - run over a layer
without regions) / regions.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

N = 1000
PRJ = ('PROJCS["GDA94_MGA_zone_56",GEOGCS["GCS_GDA_1994",DATUM["D_GDA_1994",'
       'SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],'
       'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
       'PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",10000000.0],'
       'PARAMETER["Central_Meridian",153.0],PARAMETER["Scale_Factor",0.9996],'
       'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]\n')
HEAD = ('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
        'CoordSys NonEarth Units "m" Bounds (0, 0) (10000, 10000)\nColumns 1\n  Name Char(20)\nData\n\n')


def write_layer(path, regions):
    """regions small diamonds of about 8 cells across, laid out row by row over the grid."""
    mif, mid = [HEAD], []
    per_row = 60
    for k in range(regions):
        cx = 10.5 + (k % per_row) * 16.3
        cy = 10.5 + (k // per_row) * 16.7
        pts = [(cx - 4, cy), (cx, cy - 4.2), (cx + 4.1, cy), (cx, cy + 3.9), (cx - 4, cy)]
        mif.append("Region 1\n  %d\n" % len(pts))
        mif.extend("%.3f %.3f\n" % p for p in pts)
        mid.append('"r%05d"\n' % k)
    if regions == 0:
        mif.append("Point 10 10\n")
        mid.append('"p"\n')
    open(path + ".mif", "w").write("".join(mif))
    open(path + ".mid", "w").write("".join(mid))


def main():
    exe = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    root = tempfile.mkdtemp(prefix="gm_trim_bench_")
    try:
        y, x = np.mgrid[0:N, 0:N].astype(np.float32)
        z = (50 + 0.01 * x + 0.02 * y + 3 * np.sin(x / 37) * np.cos(y / 53)).astype("<f4")
        for counts in (0, 300, 3000):
            write_layer(os.path.join(root, "regions%d" % counts), counts)
        results = {}
        for prj in (False, True):
            folder = os.path.join(root, "prj" if prj else "plain")
            for counts in (0, 300, 3000):
                times = []
                for _ in range(repeats):
                    shutil.rmtree(folder, ignore_errors=True)
                    os.makedirs(folder)
                    z.tofile(os.path.join(folder, "dem.flt"))
                    open(os.path.join(folder, "dem.hdr"), "w").write(
                        "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                        "NODATA_value -9999\nbyteorder LSBFIRST\n" % (N, N))
                    if prj:
                        open(os.path.join(folder, "dem.prj"), "w").write(PRJ)
                    t = time.perf_counter()
                    subprocess.run([exe, "-b", "-trim", os.path.join(root, "regions%d.mif" % counts),
                                    "dem.flt"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
                    times.append(time.perf_counter() - t)
                    written = len(set(os.listdir(folder)) - {"dem.flt", "dem.hdr", "dem.prj"})
                    expected = counts * (2 if prj else 1)
                    if written != expected:
                        sys.exit("expected %d outputs, found %d" % (expected, written))
                results[(prj, counts)] = (statistics.median(times), min(times), max(times))
                print("%-32s %7.3f s (%.3f-%.3f)" % (
                    "trim, %d regions, %s" % (counts, ".prj" if prj else "no .prj"),
                    *results[(prj, counts)]))
        for prj in (False, True):
            base = results[(prj, 0)][0]
            per = [(results[(prj, c)][0] - base) / c * 1e3 for c in (300, 3000)]
            print("%s: %.3f ms a region at 300, %.3f ms at 3000, ratio %.2f" % (
                ".prj" if prj else "no .prj", per[0], per[1], per[1] / per[0]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
