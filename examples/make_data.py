#!/usr/bin/env python3
"""Writes the example data of examples/data: a small creek valley in MGA zone 56.

The files are committed; run this (python3, standard library only) only to change them:
    python3 examples/make_data.py

grids/    a 5 m DEM, 20 m water-level grids of the 1% AEP storm for three durations, ten
          temporal patterns of the 60 minute storm, and the peak levels of three AEPs
rain/     three rain gauges, their hyetographs and the control file of a gridded storm
damages/  houses and shops on the floodplain, two depth-damage curves and the control file
network/  the creek centreline, five cut lines across the valley and the command file
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

X0, Y0 = 335000.0, 6252000.0  # south-west corner of the DEM
FINE, NC_FINE, NR_FINE = 5.0, 80, 60  # 400 m x 300 m
COARSE, NC_COARSE, NR_COARSE = 20.0, 20, 15
NODATA = -999

COORDSYS = 'CoordSys Earth Projection 8, 116, "m", 153, 0, 0.9996, 500000, 10000000'
PRJ = ('PROJCS["GDA94_MGA_zone_56",GEOGCS["GCS_GDA_1994",DATUM["D_GDA_1994",SPHEROID["GRS_1980",'
       '6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
       'PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],'
       'PARAMETER["False_Northing",10000000.0],PARAMETER["Central_Meridian",153.0],'
       'PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')


def write(rel, text):
    path = os.path.join(DATA, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


# ---- the valley ----

def centreline(x):
    """Northing of the creek at easting x: a gentle meander through the middle of the DEM."""
    xr = x - X0
    return Y0 + 150.0 + 25.0 * math.sin(2.0 * math.pi * xr / 400.0)


def ground(x, y):
    """Ground level: a valley floor falling east at 0.6 %, sides rising away from the creek,
    a channel 1.8 m deep and 14 m wide, and some undulation."""
    xr = x - X0
    d = y - centreline(x)
    z = 22.0 - 0.006 * xr + 0.006 * abs(d) + 0.00015 * d * d
    z += 0.12 * math.sin(x / 37.0) * math.cos(y / 23.0)
    if abs(d) < 7.0:
        z -= 1.8 * (1.0 - (d / 7.0) ** 2)
    return z


def flood_level(duration, x, tp=0):
    """Peak water level of the 1% AEP storm: short storms peak higher upstream, long ones
    downstream; the 45 minute storm peaks where a tributary joins in the middle."""
    xr = x - X0
    if duration == 30:
        level = 23.3 - 0.0085 * xr
    elif duration == 45:
        level = 23.0 - 0.0068 * xr + 0.25 * math.exp(-((xr - 200.0) / 60.0) ** 2)
    else:
        level = 22.8 - 0.006 * xr
    if tp:
        level += 0.12 * math.sin(tp * 1.7) + 0.05 * math.cos(tp * 0.9 + xr / 80.0)
    return level


def coarse_ground(i, j):
    """Mean ground of the 4 x 4 DEM cells inside coarse cell (i, j) (row 0 south)."""
    k = int(COARSE / FINE)
    total = 0.0
    for a in range(k):
        for b in range(k):
            x = X0 + j * COARSE + (b + 0.5) * FINE
            y = Y0 + i * COARSE + (a + 0.5) * FINE
            total += ground(x, y)
    return total / (k * k)


def asc(ncols, nrows, cell, values, decimals):
    """An ESRI ASCII grid; values[i][j] with row 0 south, None for no data."""
    lines = [f"ncols {ncols}", f"nrows {nrows}", f"xllcorner {X0:.1f}", f"yllcorner {Y0:.1f}",
             f"cellsize {cell:g}", f"NODATA_value {NODATA}"]
    for i in reversed(range(nrows)):
        lines.append(" ".join(str(NODATA) if v is None else f"{v:.{decimals}f}" for v in values[i]))
    return "\n".join(lines) + "\n"


def level_grid(level_at):
    """Coarse water levels, no data where the water is less than 2 cm above the ground."""
    rows = []
    for i in range(NR_COARSE):
        row = []
        for j in range(NC_COARSE):
            x = X0 + (j + 0.5) * COARSE
            h = level_at(x)
            row.append(h if h - coarse_ground(i, j) > 0.02 else None)
        rows.append(row)
    return rows


def grids():
    dem = [[ground(X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE) for j in range(NC_FINE)]
           for i in range(NR_FINE)]
    write("grids/dem_5m.asc", asc(NC_FINE, NR_FINE, FINE, dem, 3))
    write("grids/dem_5m.prj", PRJ)
    peaks = {}
    for duration in (30, 45, 60):
        g = level_grid(lambda x, d=duration: flood_level(d, x))
        peaks[duration] = g
        write(f"grids/levels_100yr{duration}min.asc", asc(NC_COARSE, NR_COARSE, COARSE, g, 3))
    for tp in range(1, 11):
        g = level_grid(lambda x, t=tp: flood_level(60, x, t))
        write(f"grids/levels_100yr60min_tp{tp:02d}.asc", asc(NC_COARSE, NR_COARSE, COARSE, g, 3))
    # The peak of every AEP: the highest duration, lowered for the more frequent events.
    for years, drop in ((10, 0.55), (50, 0.18), (100, 0.0)):
        g = level_grid(lambda x, dr=drop: max(flood_level(d, x) for d in (30, 45, 60)) - dr)
        write(f"grids/levels_{years}yr_max.asc", asc(NC_COARSE, NR_COARSE, COARSE, g, 3))


# ---- GIS layers ----

def mif(columns, objects):
    head = ["Version 300", 'Charset "WindowsLatin1"', 'Delimiter ","', COORDSYS,
            f"Columns {len(columns)}"]
    head += [f"  {c}" for c in columns]
    head += ["Data", ""]
    return "\n".join(head + objects) + "\n"


def point(x, y):
    return f"Point {x:.2f} {y:.2f}\n    Symbol (35,0,12)"


def region(ring):
    lines = ["Region 1", f"  {len(ring) + 1}"]
    lines += [f"{x:.2f} {y:.2f}" for x, y in ring + ring[:1]]
    lines += ["    Pen (1,2,0)", "    Brush (2,16777215,16777215)"]
    return "\n".join(lines)


def pline(points, pen="    Pen (2,59,255)"):
    lines = [f"Pline {len(points)}"] + [f"{x:.2f} {y:.2f}" for x, y in points] + [pen]
    return "\n".join(lines)


def rain():
    gauges = [("Bluegum_Ck_AL", 334480.0, 6252410.0), ("Ridge_Rd", 334960.0, 6252520.0),
              ("Mill_St", 335290.0, 6251930.0)]
    # Each point takes the hyetograph of its name, scaled by its two factors.
    points = [(g, x, y, 1.0, 1.0) for g, x, y in gauges] + [("Ridge_Rd", 334650.0, 6251880.0, 0.9, 1.0)]
    write("rain/gauges.mif", mif(["Name Char(20)", "F1 Float", "F2 Float"],
                                 [point(x, y) for _, x, y, _, _ in points]))
    write("rain/gauges.mid", "".join(f'"{n}",{f1:g},{f2:g}\n' for n, _, _, f1, f2 in points))
    # Rain in each 5 minutes (mm) of a two-hour burst, peaking at different times.
    for k, (name, _, _) in enumerate(gauges):
        peak, total = 40.0 + 15.0 * k, 62.0 - 9.0 * k
        rows = ["Time (h),Rain (mm)"]
        weights = [math.exp(-((t * 5.0 - peak) / 22.0) ** 2) for t in range(25)]
        scale = total / sum(weights)
        for t in range(25):
            rows.append(f"{t * 5.0 / 60.0:.4f},{weights[t] * scale:.2f}")
        write(f"rain/{name.lower()}.csv", "\n".join(rows) + "\n")
    control = ["! Storm of 14 February gridded from three pluviographs",
               "RF GRID Cell Size == 50", "RF GRID Size (N,M) == 16, 24",
               "RF GRID Origin == 334200, 6251800", "Read GIS RF Points == gauges.mif"]
    control += [f"Rainfall Hyetograph {n} == {n.lower()}.csv" for n, _, _ in gauges]
    control += ["RF Interpolation Method == IDW", "IDW Exponent == 2", "RF Grid Format == NC"]
    write("rain/storm.txt", "\n".join(control) + "\n")


def rectangle(cx, cy, w, h, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + c * dx - s * dy, cy + s * dx + c * dy)
            for dx, dy in ((-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2))]


def damages():
    buildings = []
    n = 0
    for k, xr in enumerate(range(40, 380, 40)):
        x = X0 + xr
        for side in (1, -1):
            n += 1
            d = side * (16.0 + 8.0 * ((k * 7 + (side > 0) * 3) % 5))
            y = centreline(x) + d
            commercial = n % 6 == 0
            kind = "Commercial" if commercial else "Residential"
            floor = ground(x, y) + (0.15 if commercial else 0.35 + 0.05 * (k % 3))
            pid = f"{'C' if commercial else 'R'}{n:02d}"
            ring = rectangle(x, y, 16.0 if commercial else 12.0, 10.0 if commercial else 9.0, 0.3 * side)
            buildings.append((region(ring), f'"{kind}","{pid}",{floor:.2f},1'))
    # Two sheds shown as points: half the residential damage.
    for pid, xr, d in (("S01", 130.0, 24.0), ("S02", 270.0, -30.0)):
        x = X0 + xr
        y = centreline(x) + d
        buildings.append((point(x, y), f'"Residential","{pid}",{ground(x, y) + 0.1:.2f},0.5'))
    write("damages/buildings.mif", mif(["Type Char(20)", "ID Char(10)", "FFL Float", "Mult Float"],
                                       [b[0] for b in buildings]))
    write("damages/buildings.mid", "".join(b[1] + "\n" for b in buildings))
    write("damages/residential.csv",
          "Depth (m),Damage ($)\n-0.5,0\n-0.3,4000\n0,15000\n0.3,38000\n0.6,55000\n1.0,70000\n2.0,95000\n")
    write("damages/commercial.csv",
          "Depth (m),Damage ($)\n-0.3,0\n0,8000\n0.5,45000\n1.0,80000\n2.0,130000\n")
    write("damages/flood.dmg",
          "! Flood damages of the valley floor for three AEPs\n"
          "Read Curve Residential == residential.csv\nRead Curve Commercial == commercial.csv\n"
          "Read GIS Building == buildings.mif\nRegion Inspection Method == Max\n"
          "Read Result % 10 == levels_10yr_max.asc\nRead Result % 2 == levels_50yr_max.asc\n"
          "Read Result % 1 == levels_100yr_max.asc\n")


def network():
    line = [(X0 + xr, centreline(X0 + xr)) for xr in range(0, 401, 20)]
    write("network/1d_br_creek.mif",
          mif(["Name Char(20)", "n Float", "UCS Char(1)", "FLC Float", "Type Char(4)"], [pline(line)]))
    write("network/1d_br_creek.mid", '"BG_Ck",0.045,"T",0.2,"S"\n')
    cuts, records = [], []
    for xr in (50.0, 130.0, 210.0, 290.0, 370.0):
        x = X0 + xr
        y = centreline(x)
        # Across the valley, square to the creek.
        slope = 25.0 * 2.0 * math.pi / 400.0 * math.cos(2.0 * math.pi * xr / 400.0)
        nx, ny = -slope, 1.0
        norm = math.hypot(nx, ny)
        nx, ny = nx / norm * 70.0, ny / norm * 70.0
        cuts.append(pline([(x - nx, y - ny), (x + nx, y + ny)]))
        records.append('"",0,"T","T","","",0')
    write("network/1d_cut_creek.mif",
          mif(["Name Char(20)", "Distance Float", "Split_TF Char(1)", "Extract_TF Char(1)",
               "Extraction_Method Char(10)", "Buffer_Method Char(15)", "Buffer_Dist Float"], cuts))
    write("network/1d_cut_creek.mid", "".join(r + "\n" for r in records))
    write("network/creek.egc",
          "! Bluegum Creek: channel network and cross-sections from the 5 m DEM\n"
          "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\n"
          "Set XS dx == 2\nRead Grid Z == dem_5m.asc\nWrite Check == On\n")


if __name__ == "__main__":
    grids()
    rain()
    damages()
    network()
