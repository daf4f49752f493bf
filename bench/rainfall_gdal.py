#!/usr/bin/env python3
"""Inverse-distance rainfall beside gdal_grid.

A 1000 x 1000 grid of 10 m cells, 6 time steps, exponent 2 (and 2.5), all gauges, for 10, 100
and 1000 gauges at random places with a hyetograph each: `gridmorph -b -rf` writing the 6 step
grids and the total as .flt, against `gdal_grid -a invdist:power=2:smoothing=0` run once per
step over the same points and grid (EHdr .flt out), on the same cores. Each command runs `runs`
times, in turn with its peer (every other round in reverse order); the table gives the median
and the range of the wall-clock seconds and the peak resident memory (largest of the runs).

    bench/rainfall_gdal.py [build folder] [runs] [gauge counts, comma-separated]
    bench/rainfall_gdal.py make <folder> <gauges> [exponent]   (the inputs only)
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

ROWS = COLS = 1000
CELL = 10.0
X0, Y0 = 500000.0, 6000000.0
STEPS = 6


def make_inputs(folder, gauges, exponent="2"):
    rng = random.Random(gauges)
    os.makedirs(folder, exist_ok=True)
    pts = []
    for g in range(1, gauges + 1):
        # Positions on a 1/8 m lattice, exactly the same for both programs.
        x = X0 + rng.randrange(int(COLS * CELL * 8)) / 8.0
        y = Y0 + rng.randrange(int(ROWS * CELL * 8)) / 8.0
        values = [rng.randrange(0, 97) / 8.0 for _ in range(STEPS)]
        pts.append((f"G{g}", x, y, values))
    with open(os.path.join(folder, "gauges.mif"), "w") as mif, \
            open(os.path.join(folder, "gauges.mid"), "w") as mid:
        mif.write('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
                  'CoordSys NonEarth Units "m" Bounds (0, 0) (10000000, 10000000)\n'
                  "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n")
        for name, x, y, _ in pts:
            mif.write(f"Point {x!r} {y!r}\n")
            mid.write(f'"{name}",1,1\n')
    control = [f"Maximum RF Locations == {max(gauges, 100)}",
               f"RF GRID Cell Size == {CELL}", f"RF GRID Size (N,M) == {ROWS}, {COLS}",
               f"RF GRID Origin == {X0}, {Y0}", "Read GIS RF Points == gauges.mif"]
    for name, _, _, values in pts:
        with open(os.path.join(folder, name + ".csv"), "w") as f:
            f.write("Time,Rain\n")
            for k, v in enumerate(values):
                f.write(f"{k * 0.5},{v}\n")
        control.append(f"Rainfall Hyetograph {name} == {name}.csv")
    control += ["RF Interpolation Method == IDW", "RF Grid Format == FLT",
                f"IDW Exponent == {exponent}"]
    with open(os.path.join(folder, "rain.txt"), "w") as f:
        f.write("\n".join(control) + "\n")
    # The same points and step values for gdal_grid: one CSV per step behind a VRT.
    for k in range(STEPS):
        with open(os.path.join(folder, f"step{k}.csv"), "w") as f:
            f.write("x,y,z\n")
            for _, x, y, values in pts:
                f.write(f"{x!r},{y!r},{values[k]!r}\n")
        with open(os.path.join(folder, f"step{k}.vrt"), "w") as f:
            f.write(f'<OGRVRTDataSource><OGRVRTLayer name="step{k}">'
                    f"<SrcDataSource>step{k}.csv</SrcDataSource>"
                    '<GeometryType>wkbPoint</GeometryType>'
                    '<GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>'
                    "</OGRVRTLayer></OGRVRTDataSource>\n")


def timed(cmd, cwd):
    """Wall seconds and peak resident MB of a shell command."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M", "bash", "-c", cmd + " >/dev/null 2>&1"],
                         cwd=cwd, capture_output=True, text=True)
    last = out.stderr.strip().splitlines()[-1].split()
    if out.returncode != 0:
        sys.exit(f"failed: {cmd}\n{out.stderr}")
    return float(last[0]), int(last[1]) / 1024.0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "make":
        make_inputs(sys.argv[2], int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else "2")
        return
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    counts = [int(c) for c in (sys.argv[3] if len(sys.argv) > 3 else "10,100,1000").split(",")]
    exe = os.path.join(build, "gridmorph")
    xmax, ymax = X0 + COLS * CELL, Y0 + ROWS * CELL
    gdal = " && ".join(
        f"gdal_grid -q -of EHdr -ot Float32 -a invdist:power=2:smoothing=0 -zfield z "
        f"-txe {X0} {xmax} -tye {Y0} {ymax} -outsize {COLS} {ROWS} -l step{k} step{k}.vrt g{k}.flt"
        for k in range(STEPS))
    print(f"| gauges | command | median s | range s | peak MB |")
    print("|---|---|---|---|---|")
    for gauges in counts:
        work = tempfile.mkdtemp(prefix="gm_bench_rain.")
        try:
            make_inputs(work, gauges)
            e25 = os.path.join(work, "e25")
            make_inputs(e25, gauges, "2.5")
            commands = [("gridmorph, exponent 2", f"{exe} -b -rf rain.txt", work),
                        ("gdal_grid x 6, power 2", gdal, work),
                        ("gridmorph, exponent 2.5", f"{exe} -b -rf rain.txt", e25)]
            times = {c[0]: [] for c in commands}
            mem = {c[0]: 0.0 for c in commands}
            for r in range(runs):
                for name, cmd, cwd in (commands if r % 2 == 0 else commands[::-1]):
                    secs, mb = timed(cmd, cwd)
                    times[name].append(secs)
                    mem[name] = max(mem[name], mb)
            for name, _, _ in commands:
                t = times[name]
                print(f"| {gauges} | {name} | {statistics.median(t):.2f} | "
                      f"{min(t):.2f}-{max(t):.2f} | {mem[name]:.0f} |", flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
