#!/usr/bin/env python3
"""Whole runs of the point searches -cp (calibration points) and -lp (long profiles) at the default
distances on a 4000 x 4000 grid, beside gdallocationinfo looking up the same points.

Usage: point_searches.py <gridmorph> [repeats] [cellsize] [other gridmorph]
Needs numpy and gdallocationinfo (GDAL). The grid: a .flt DEM of 1 m cells (or the cell size
given), about 8 % NODATA cells in patches. The layers: 100000 points at random over the grid, and
1000 straight lines between random points (some leaving the grid) densified at the default 100 m.
Each run is timed as the whole program (-b, console to /dev/null) and set against the same run
over a layer of one point (or one short line), which reads the grid and writes the outputs'
heads: the difference divided by the number of points (vertices) is the cost of one point, its
search and its outputs. Both the wall time and the processor time (user + system) are given:
on a busy machine the wall time also holds the waits for a processor.
gdallocationinfo gets the same points (the vertices' positions for -lp) on standard input, one
"x y" a line, against one line. Prints the median of the repeats. A second gridmorph (an older
build, say) is run beside the first on the same inputs, its outputs compared with the first's.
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
POINTS = 100000
LINES = 1000
XLL, YLL = 300000.0, 6000000.0


def mif_head(columns):
    return ('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
            'CoordSys NonEarth Units "m" Bounds (0, 0) (10000000, 10000000)\n'
            "Columns %d\n%sData\n\n" % (len(columns), "".join("  %s\n" % c for c in columns)))


def write_grid(folder, cs):
    y, x = np.mgrid[0:N, 0:N].astype(np.float32)
    hole = np.sin(x / 211) * np.cos(y / 173) + 0.5 * np.sin((x + y) / 97)
    z = (20 + 0.004 * x + 3 * np.sin(y / 59)).astype(np.float32)
    z[hole > 1.05] = -9999.0
    z.tofile(os.path.join(folder, "dem.flt"))
    open(os.path.join(folder, "dem.hdr"), "w").write(
        "ncols %d\nnrows %d\nxllcorner %.1f\nyllcorner %.1f\ncellsize %g\nNODATA_value -9999\n"
        "byteorder LSBFIRST\n" % (N, N, XLL, YLL, cs))


def write_points(folder, rng, cs, count, name):
    extent = N * cs
    mif, mid, coords = [mif_head(["Observed Float", "Label Char(20)"])], [], []
    for k in range(count):
        p = (XLL + rng.uniform(0, extent), YLL + rng.uniform(0, extent))
        mif.append("Point %.3f %.3f\n" % p)
        mid.append('%.2f,"p%d"\n' % (rng.uniform(20, 40), k))
        coords.append("%.3f %.3f\n" % p)
    open(os.path.join(folder, name + ".mif"), "w").write("".join(mif))
    open(os.path.join(folder, name + ".mid"), "w").write("".join(mid))
    open(os.path.join(folder, name + ".txt"), "w").write("".join(coords))


def write_lines(folder, rng, cs, count, name):
    extent = N * cs
    mif, mid, coords, vertices = [mif_head(["Label Char(20)"])], [], [], 0
    for k in range(count):
        if count == 1:  # a short line inside the grid: one vertex at each end
            a, b = (XLL + 0.5 * extent, YLL + 0.5 * extent), (XLL + 0.5 * extent + 50 * cs, YLL + 0.5 * extent)
        else:
            a = (XLL + rng.uniform(-0.05, 1.05) * extent, YLL + rng.uniform(-0.05, 1.05) * extent)
            b = (XLL + rng.uniform(-0.05, 1.05) * extent, YLL + rng.uniform(-0.05, 1.05) * extent)
        mif.append("Pline 2\n%.3f %.3f\n%.3f %.3f\n" % (a + b))
        mid.append('"l%d"\n' % k)
        # The densified vertices (spacing 100, floor(L / 100) points inserted).
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        inserted = int(length // 100.0) if length > 100.0 else 0
        for j in range(inserted + 2):
            f = j / (inserted + 1)
            coords.append("%.3f %.3f\n" % (a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])))
        vertices += inserted + 2
    open(os.path.join(folder, name + ".mif"), "w").write("".join(mif))
    open(os.path.join(folder, name + ".mid"), "w").write("".join(mid))
    open(os.path.join(folder, name + ".txt"), "w").write("".join(coords))
    return vertices


def timed(command, folder, repeats, stdin_name=None):
    """Median wall time and median processor time (user + system) of the repeats."""
    walls, cpus = [], []
    for _ in range(repeats):
        stdin = open(os.path.join(folder, stdin_name)) if stdin_name else subprocess.DEVNULL
        t = time.perf_counter()
        child = subprocess.Popen(command, cwd=folder, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        walls.append(time.perf_counter() - t)
        cpus.append(usage.ru_utime + usage.ru_stime)
        if stdin_name:
            stdin.close()
        if status != 0:
            raise RuntimeError("failed: %s" % " ".join(command))
    return statistics.median(walls), statistics.median(cpus)


def main():
    exe = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cs = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    other = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    folder = tempfile.mkdtemp(prefix="gm_point_bench_")
    try:
        rng = random.Random(31)
        write_grid(folder, cs)
        write_points(folder, rng, cs, POINTS, "pts")
        write_points(folder, rng, cs, 1, "one")
        vertices = write_lines(folder, rng, cs, LINES, "lines")
        write_lines(folder, rng, cs, 1, "short")
        print("grid %d x %d, cell size %g; %d points; %d lines, %d vertices" % (N, N, cs, POINTS, LINES, vertices))
        programs = [("gridmorph", exe)] + ([("other", other)] if other else [])
        rows = []
        for label, program in programs:
            runs = [
                ("-cp", ["-cp", "pts.mif"], ["-cp", "one.mif"], POINTS),
                ("-cp -cpmm100", ["-cp", "pts.mif", "-cpmm100"], ["-cp", "one.mif", "-cpmm100"], POINTS),
                ("-lp", ["-lp", "lines.mif"], ["-lp", "short.mif"], vertices),
            ]
            for name, args, reference, count in runs:
                full = timed([program, "-b"] + args + ["dem.flt"], folder, repeats)
                base = timed([program, "-b"] + reference + ["dem.flt"], folder, repeats)
                rows.append(("%s %s" % (label, name), full, base, count))
            if other:
                # Keep this program's outputs to compare with the next one's.
                snapshot = {n: open(os.path.join(folder, n), "rb").read() for n in os.listdir(folder)
                            if n.endswith(".csv") or "_Res" in n or "_Cn" in n}
                if label == "gridmorph":
                    first = snapshot
                else:
                    same = first == snapshot
                    print("outputs of the two programs %s (%d files)" % ("identical" if same else "DIFFER", len(first)))
        for stdin_name, reference, count, what in (("pts.txt", "one.txt", POINTS, "points"),
                                                   ("lines.txt", "short.txt", vertices, "vertices")):
            command = ["gdallocationinfo", "-valonly", "-geoloc", "dem.flt"]
            full = timed(command, folder, repeats, stdin_name)
            base = timed(command, folder, repeats, reference)
            rows.append(("gdallocationinfo, the %s" % what, full, base, count))
        print("%-34s %8s %8s %8s %8s %10s %10s" % ("run", "wall s", "ref. s", "cpu s", "ref. s", "us (wall)", "us (cpu)"))
        for name, full, base, count in rows:
            print("%-34s %8.3f %8.3f %8.3f %8.3f %10.2f %10.2f" % (
                name, full[0], base[0], full[1], base[1], (full[0] - base[0]) / count * 1e6,
                (full[1] - base[1]) / count * 1e6))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
