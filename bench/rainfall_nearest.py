#!/usr/bin/env python3
"""Inverse distance over the nearest n of 1500 gauges, this build beside another.

A grid of 20 rows by 2000 columns of 10 m cells (a strip 20 km long) across a field of 1500
gauges at random places (a 1/8 m lattice) over 20 x 20 km around it, 12 time steps, step grids
written as .flt; "IDW Max Point" 12, 100 and 1000. The weights of 1000 points a cell do not fit
the table's budget, so they are computed while the steps are formed; the search for the nearest
points is most of the run there. The two programs run in turn, on the same processors
(`taskset -c`), and their step and total grids must be the same bytes; the table gives the
median and the range of the wall-clock seconds of `runs` runs of each, and the ratio of the
medians.

    bench/rainfall_nearest.py <gridmorph> <other gridmorph> [runs] [cores] [nearest, comma-separated]
    bench/rainfall_nearest.py make <folder> <nearest>      (the inputs only; run -rf rain.txt there)

e.g. bench/rainfall_nearest.py build/gridmorph /tmp/old/build/gridmorph 5 6,7 12,100,1000
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROWS, COLS = 20, 2000
CELL = 10.0
X0, Y0 = 500000.0, 6000000.0
GAUGES = 1500
STEPS = 12


def make_inputs(folder, nearest):
    rng = random.Random(1500)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gauges.mif"), "w") as mif, \
            open(os.path.join(folder, "gauges.mid"), "w") as mid:
        mif.write('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
                  'CoordSys NonEarth Units "m" Bounds (0, 0) (10000000, 10000000)\n'
                  "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n")
        control = [f"Maximum RF Locations == {GAUGES}",
                   f"RF GRID Cell Size == {CELL}", f"RF GRID Size (N,M) == {ROWS}, {COLS}",
                   f"RF GRID Origin == {X0}, {Y0}", "Read GIS RF Points == gauges.mif"]
        side = int(COLS * CELL)
        for g in range(1, GAUGES + 1):
            x = X0 + rng.randrange(side * 8) / 8.0
            y = Y0 + ROWS * CELL / 2 - side / 2 + rng.randrange(side * 8) / 8.0
            mif.write(f"Point {x!r} {y!r}\n")
            mid.write(f'"G{g}",1,1\n')
            with open(os.path.join(folder, f"G{g}.csv"), "w") as f:
                f.write("Time,Rain\n")
                for k in range(STEPS + 1):
                    f.write(f"{k * 0.25},{rng.randrange(0, 97) / 8.0}\n")
            control.append(f"Rainfall Hyetograph G{g} == G{g}.csv")
    control += ["RF Interpolation Method == IDW", "RF Grid Format == FLT",
                f"IDW Max Point == {nearest}"]
    with open(os.path.join(folder, "rain.txt"), "w") as f:
        f.write("\n".join(control) + "\n")


def outputs(folder):
    """The bytes of the step and total grids, by name."""
    return {n: open(os.path.join(folder, n), "rb").read()
            for n in sorted(os.listdir(folder)) if n.startswith("rain_") and n.endswith(".flt")}


def timed(program, folder, cores):
    for n in os.listdir(folder):
        if n.startswith("rain_"):
            os.remove(os.path.join(folder, n))
    start = time.monotonic()
    subprocess.run(["taskset", "-c", cores, program, "-b", "-rf", "rain.txt"], cwd=folder,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "make":
        make_inputs(sys.argv[2], int(sys.argv[3]))
        return
    this, other = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    cores = sys.argv[4] if len(sys.argv) > 4 else "0,1"
    counts = [int(c) for c in (sys.argv[5] if len(sys.argv) > 5 else "12,100,1000").split(",")]
    root = tempfile.mkdtemp(prefix="rain_nearest_")
    try:
        print(f"| nearest | this build | other build | ratio |\n|---|---|---|---|")
        for n in counts:
            folder = os.path.join(root, str(n))
            make_inputs(folder, n)
            times = {this: [], other: []}
            for r in range(runs):
                order = (this, other) if r % 2 == 0 else (other, this)
                for p in order:
                    times[p].append(timed(p, folder, cores))
                    if p == this:
                        mine = outputs(folder)
                    else:
                        theirs = outputs(folder)
            if mine != theirs:
                sys.exit(f"the grids of the two builds differ at {n} nearest")
            a, b = statistics.median(times[this]), statistics.median(times[other])
            print(f"| {n} | {a:.2f} s ({min(times[this]):.2f}-{max(times[this]):.2f}) "
                  f"| {b:.2f} s ({min(times[other]):.2f}-{max(times[other]):.2f}) | {a / b:.2f} |")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
