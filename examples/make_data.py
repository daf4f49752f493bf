#!/usr/bin/env python3
"""Writes the example data of examples/data: a small creek valley in MGA zone 56.

The files are committed; run this (python3, standard library only) only to change them:
    python3 examples/make_data.py

grids/    a 5 m DEM, 20 m water-level grids of the 1% AEP storm for three durations, ten
          temporal patterns of the 60 minute storm, and the peak levels of three AEPs
rain/     three rain gauges, their hyetographs and the control file of a gridded storm
damages/  houses and shops on the floodplain, two depth-damage curves, the peak levels of three
          AEPs on the 5 m cells of the DEM and the control file
network/  the creek centreline, five cut lines across the valley, the command file and the 5 m
          DEM it samples (a copy of grids/dem_5m.asc), so that it runs in this folder
the top   the inputs of the examples in README.md's list of operations, each runnable from here:
          20 m results (levels through a storm, peak levels, hazard, levels before and after a
          fill pad, depths of three AEPs), 5 m depth, level and velocity grids, the DEM as .flt
          and in feet, materials, a survey, class, bin and threshold tables, flood marks, trim
          areas, storage areas, a 1D reach and long-profile lines as shapefiles, 2D breaklines,
          and the control files flood.dmg, model.egc and storm.txt, which name files from here
"""
import math
import os
import struct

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


def write(rel, content):
    """Writes a text (with Unix line ends) or bytes under examples/data."""
    path = os.path.join(DATA, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(content, bytes):
        with open(path, "wb") as f:
            f.write(content)
    else:
        with open(path, "w", newline="\n") as f:
            f.write(content)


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


AEPS = ((10, 0.55), (50, 0.18), (100, 0.0))  # years, drop of the peak level below the 1% AEP


def peak_level(x, drop=0.0):
    """Peak level of an AEP: the highest of the three durations, lowered for the more frequent
    events."""
    return max(flood_level(d, x) for d in (30, 45, 60)) - drop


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
    return coarse_grid(lambda x, i, j, d: level_at(x) if level_at(x) - coarse_ground(i, j) > 0.02 else None)


def coarse_grid(value_at):
    """A 20 m grid of value_at(x, i, j, depth), the depth of the 1% AEP flood over the mean ground
    of cell (i, j)."""
    rows = []
    for i in range(NR_COARSE):
        row = []
        for j in range(NC_COARSE):
            x = X0 + (j + 0.5) * COARSE
            row.append(value_at(x, i, j, peak_level(x) - coarse_ground(i, j)))
        rows.append(row)
    return rows


def dem_5m():
    """The 5 m DEM as an ESRI ASCII grid."""
    dem = [[ground(X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE) for j in range(NC_FINE)]
           for i in range(NR_FINE)]
    return asc(NC_FINE, NR_FINE, FINE, dem, 3)


def grids():
    write("grids/dem_5m.asc", dem_5m())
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
    for years, drop in AEPS:
        g = level_grid(lambda x, dr=drop: peak_level(x, dr))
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
          "Read Result % 10 == levels_10yr_5m.asc\nRead Result % 2 == levels_50yr_5m.asc\n"
          "Read Result % 1 == levels_100yr_5m.asc\n")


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
    # Names in the command file are taken from the folder the program runs in: the DEM lies
    # beside it, so that the file runs in this folder as the damages and rainfall files do in theirs.
    write("network/dem_5m.asc", dem_5m())


def damage_levels():
    """Peak levels of the three AEPs on the 5 m cells of the DEM, no data where the water is less
    than 2 cm above the ground: fine enough for buildings of about 12 x 9 m."""
    for years, drop in AEPS:
        rows = fine_grid(lambda x, y, d, dr=drop: peak_level(x, dr), drop)
        write(f"damages/levels_{years}yr_5m.asc", asc(NC_FINE, NR_FINE, FINE, rows, 3))


# ---- the operation examples of README.md (files at the top of examples/data) ----

def fine_grid(value_at, drop=0.0):
    """A 5 m grid of value_at(x, y, depth) on the cells that the flood of an AEP (the 1% AEP
    unless lowered by drop) covers by more than 2 cm (None: no data)."""
    rows = []
    for i in range(NR_FINE):
        row = []
        for j in range(NC_FINE):
            x, y = X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE
            depth = peak_level(x, drop) - ground(x, y)
            row.append(value_at(x, y, depth) if depth > 0.02 else None)
        rows.append(row)
    return rows


def flt(rel, ncols, nrows, cell, values):
    """A binary float grid (little-endian) with its header; values[i][j] with row 0 south."""
    data = []
    for i in reversed(range(nrows)):
        data += [float(NODATA) if v is None else v for v in values[i]]
    write(rel, struct.pack(f"<{len(data)}f", *data))
    write(rel[:-4] + ".hdr", f"ncols {ncols}\nnrows {nrows}\nxllcorner {X0:.1f}\nyllcorner {Y0:.1f}\n"
                             f"cellsize {cell:g}\nNODATA_value {NODATA}\nbyteorder LSBFIRST\n")


def peak_time(x):
    """Minutes from the start of the 1% AEP 60 minute storm to the peak at easting x: the flood
    wave travels down the valley, peaking after half an hour at the top and 80 minutes at the
    bottom."""
    return 30.0 + 50.0 * (x - X0) / 400.0


def timed_level(x, minutes):
    """Water level of the 1% AEP 60 minute storm at a time: a rise and fall of the peak level,
    highest when the flood wave passes."""
    return peak_level(x) - 0.9 * ((minutes - peak_time(x)) / 40.0) ** 2


def operation_grids():
    # Levels every 10 minutes of the 60 minute storm (the time series of -max, -statAll and -nc).
    for minutes in range(30, 81, 10):
        g = level_grid(lambda x, t=float(minutes): timed_level(x, t))
        write(f"levels_{minutes:03d}min.asc", asc(NC_COARSE, NR_COARSE, COARSE, g, 3))
    # Peak levels, depths and hazard (depth times velocity) of the 1% AEP on 20 m cells.
    wet20 = lambda x, i, j, d: peak_level(x) if d > 0.02 else None
    write("results_h.asc", asc(NC_COARSE, NR_COARSE, COARSE, coarse_grid(wet20), 3))
    flt("results_d.flt", NC_COARSE, NR_COARSE, COARSE, coarse_grid(lambda x, i, j, d: d if d > 0.02 else None))
    write("results_hazard.asc", asc(NC_COARSE, NR_COARSE, COARSE,
                                    coarse_grid(lambda x, i, j, d: d * velocity(d) if d > 0.02 else None), 3))
    # Levels before and after a fill pad on the south bank that narrows the floodway: the pad
    # is dry after, and the water backed up behind it floods more of the valley sides upstream
    # (the wet/dry grid of -dif shows both).
    before = level_grid(lambda x: peak_level(x) - 0.18)

    def after_level(x, i, j, d):
        level = peak_level(x) - 0.18 + pad_rise(x)
        return level if level - coarse_ground(i, j) > 0.02 and not on_pad(i, j) else None

    after = coarse_grid(after_level)
    write("before_h.asc", asc(NC_COARSE, NR_COARSE, COARSE, before, 3))
    write("after_h.asc", asc(NC_COARSE, NR_COARSE, COARSE, after, 3))
    # Depths of the three AEPs on 20 m cells (the fuzzy map: how many events reach a cell).
    for k, (years, drop) in enumerate(AEPS, 1):
        g = coarse_grid(lambda x, i, j, d, dr=drop: d - dr if d - dr > 0.02 else None)
        flt(f"grid{k}.flt", NC_COARSE, NR_COARSE, COARSE, g)
    # Peak depth, level and velocity of the 1% AEP on the 5 m cells of the DEM.
    depth = fine_grid(lambda x, y, d: d)
    write("depth.asc", asc(NC_FINE, NR_FINE, FINE, depth, 3))
    flt("depth.flt", NC_FINE, NR_FINE, FINE, depth)
    write("level.asc", asc(NC_FINE, NR_FINE, FINE, fine_grid(lambda x, y, d: peak_level(x)), 3))
    write("velocity.asc", asc(NC_FINE, NR_FINE, FINE, fine_grid(lambda x, y, d: velocity(d)), 3))
    # The DEM in feet above a datum 1 m below the local one (-trans turns it back).
    write("feet.asc", asc(NC_FINE, NR_FINE, FINE,
                          [[(ground(X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE) + 1.0) / 0.3048
                            for j in range(NC_FINE)] for i in range(NR_FINE)], 3))
    dem = [[ground(X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE) for j in range(NC_FINE)] for i in range(NR_FINE)]
    flt("dem.flt", NC_FINE, NR_FINE, FINE, dem)
    # Materials: 1 channel, 2 grassed floodplain within 60 m of the creek, 3 houses and gardens beyond.
    def material(x, y):
        d = abs(y - centreline(x))
        return 1 if d < 7.0 else (2 if d < 60.0 else 3)
    write("materials.asc", asc(NC_FINE, NR_FINE, FINE,
                               [[material(X0 + (j + 0.5) * FINE, Y0 + (i + 0.5) * FINE) for j in range(NC_FINE)]
                                for i in range(NR_FINE)], 0))
    # A ground survey of the lower valley on a regular 10 m spacing.
    lines = []
    for y in range(int(Y0) + 5, int(Y0) + 300, 10):
        for x in range(int(X0) + 205, int(X0) + 400, 10):
            lines.append(f"{x:.1f} {y:.1f} {ground(x, y):.3f}")
    write("survey.xyz", "\n".join(lines) + "\n")
    write("classes.csv", "Depth (m),Hazard\n0.15,Shallow\n0.5,Wading\n1.0,Deep\n3.0,Channel\n")
    write("bins.csv", "Upper depth (m),Label\n0.1,0-0.1m\n0.3,0.1-0.3m\n0.6,0.3-0.6m\n1.2,0.6-1.2m\n"
                      "2.5,1.2-2.5m\n")
    write("cp_thresholds.csv", "Difference (m),Symbol shape,Colour,Size\n-0.15,34,255,10\n-0.05,34,65280,10\n"
                               "0.05,34,32768,10\n0.15,34,16711680,10\n9.99,34,8388736,12\n")


def velocity(d):
    """Peak speed (m/s) at a depth: faster in the channel."""
    return round(0.3 + 0.8 * min(d, 2.0), 3)


def on_pad(i, j):
    """Whether coarse cell (i, j) (row 0 south) lies on the fill pad: 40 m along the south bank
    from 200 m, from 20 to 60 m south of the creek."""
    x, y = X0 + (j + 0.5) * COARSE, Y0 + (i + 0.5) * COARSE
    return 200.0 <= x - X0 <= 240.0 and -60.0 <= y - centreline(x) <= -20.0


def pad_rise(x):
    """Afflux of a fill pad on the south bank at 200 m: up to 8 cm upstream, 2 cm lower downstream."""
    xr = x - X0
    return 0.08 * math.exp(-((xr - 150.0) / 70.0) ** 2) if xr < 220.0 else -0.02


def operation_layers():
    # Surveyed flood marks of the 1% AEP event: observed level, label.
    marks = [("FM1 Bluegum Rd", 60.0, 8.0), ("FM2 footbridge", 150.0, -14.0), ("FM3 Mill St", 240.0, 20.0),
             ("FM4 oval", 330.0, -22.0)]
    objects, records = [], []
    for k, (label, xr, d) in enumerate(marks):
        x = X0 + xr
        y = centreline(x) + d
        objects.append(point(x, y))
        records.append(f"{peak_level(x) + (0.08, -0.11, 0.03, 0.2)[k]:.3f},\"{label}\"")
    write("flood_marks.mif", mif(["Level Float", "Label Char(30)"], objects))
    write("flood_marks.mid", "".join(r + "\n" for r in records))
    # Areas to cut the results to: the upper and the lower reach.
    areas = [("upper", [(X0 + 10, Y0 + 60), (X0 + 200, Y0 + 60), (X0 + 200, Y0 + 250), (X0 + 10, Y0 + 250)]),
             ("lower", [(X0 + 200, Y0 + 60), (X0 + 390, Y0 + 60), (X0 + 390, Y0 + 250), (X0 + 200, Y0 + 250)])]
    write("areas.mif", mif(["Name Char(20)"], [region(ring) for _, ring in areas]))
    write("areas.mid", "".join(f'"{n}"\n' for n, _ in areas))
    # Storage areas of a 1D model (1d_nd layer): table name, eight texts, three numbers (the last a
    # minimum level).
    stores = [("na_wetland.csv", [(X0 + 30, Y0 + 170), (X0 + 120, Y0 + 170), (X0 + 120, Y0 + 230), (X0 + 30, Y0 + 230)], 0.0),
              ("na_basin.csv", [(X0 + 250, Y0 + 60), (X0 + 360, Y0 + 60), (X0 + 360, Y0 + 130), (X0 + 250, Y0 + 130)], 19.9)]
    fields = [("ID", "C", 50, 0), ("Type", "C", 2, 0), ("Ignore", "C", 8, 0)]
    fields += [(f"Text{k}", "C", 20, 0) for k in range(1, 7)]
    fields += [("Number1", "N", 12, 3), ("Number2", "N", 12, 3), ("Min_Level", "N", 12, 3)]
    shapefile("storage_areas", 5, [ring for _, ring, _ in stores],
              fields, [[n, "NA", "F", "", "", "", "", "", "", 0.0, 0.0, m] for n, _, m in stores])
    # The creek as a 1D reach: its branch and cut lines, as shapefiles.
    line = [(X0 + xr, centreline(X0 + xr)) for xr in range(0, 401, 20)]
    shapefile("1d_br_reach", 3, [line],
              [("Name", "C", 20, 0), ("n", "N", 10, 3), ("UCS", "C", 1, 0), ("FLC", "N", 10, 3), ("Type", "C", 4, 0)],
              [["Reach", 0.045, "T", 0.2, "S"]])
    cuts = []
    for xr in (90.0, 200.0, 310.0):
        x = X0 + xr
        cuts.append([(x, centreline(x) - 60.0), (x, centreline(x) + 60.0)])
    shapefile("1d_cut_reach", 3, cuts,
              [("Name", "C", 20, 0), ("Distance", "N", 10, 3), ("Split_TF", "C", 1, 0), ("Extract_TF", "C", 1, 0),
               ("Extract_M", "C", 10, 0), ("Buffer_M", "C", 15, 0), ("Buffer_D", "N", 10, 3)],
              [["", 0.0, "T", "T", "", "", 0.0] for _ in cuts])
    # The creek and a drain along the north side, for long profiles: a label each.
    drain = [(X0 + xr, Y0 + 265.0 - 0.05 * xr) for xr in range(10, 391, 20)]
    shapefile("rivers", 3, [line[1:-1], drain], [("Label", "C", 20, 0)], [["Bluegum_Ck"], ["North_Drain"]])
    # Breaklines of a 2D model: a road crest across the valley (highest ground within 10 m) and a
    # levee crest along the north bank (the nearest DEM point).
    road = [(X0 + 280.0, Y0 + 20.0), (X0 + 285.0, Y0 + 280.0)]
    levee = [(X0 + xr, centreline(X0 + xr) + 30.0) for xr in range(40, 201, 40)]
    shapefile("2d_zsh_M01_L", 3, [road, levee],
              [("Z", "N", 12, 3), ("dZ", "N", 12, 3), ("Width", "N", 12, 3), ("Shape_Opti", "C", 20, 0)],
              [[0.0, 10.0, 10.0, "Max"], [0.0, 0.0, 0.0, ""]])


# ---- shapefiles (points, lines, polygons) with a .dbf table and a .prj ----

def shapefile(base, kind, shapes, fields, records):
    """Writes base.shp, .shx, .dbf and .prj: kind 1 points [(x, y)], 3 lines and 5 polygons
    [[(x, y), ...]] (a polygon's ring closed here, turned clockwise as the format wants)."""
    parts = []
    for s in shapes:
        if kind == 1:
            parts.append([s])
        elif kind == 5:
            ring = list(s)
            area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))
            if area > 0:
                ring.reverse()
            parts.append(ring + ring[:1])
        else:
            parts.append(list(s))
    xs = [x for p in parts for x, _ in p]
    ys = [y for p in parts for _, y in p]
    box = struct.pack("<4d", min(xs), min(ys), max(xs), max(ys))
    bodies = []
    for p in parts:
        if kind == 1:
            bodies.append(struct.pack("<i2d", 1, p[0][0], p[0][1]))
        else:
            px, py = [x for x, _ in p], [y for _, y in p]
            body = struct.pack("<i4d2i", kind, min(px), min(py), max(px), max(py), 1, len(p))
            body += struct.pack("<i", 0) + b"".join(struct.pack("<2d", x, y) for x, y in p)
            bodies.append(body)

    def header(words):
        return struct.pack(">7i", 9994, 0, 0, 0, 0, 0, words) + struct.pack("<2i", 1000, kind) + box + bytes(32)

    shp, shx, offset = [], [], 50
    for k, body in enumerate(bodies, 1):
        shp.append(struct.pack(">2i", k, len(body) // 2) + body)
        shx.append(struct.pack(">2i", offset, len(body) // 2))
        offset += 4 + len(body) // 2
    write(base + ".shp", header(offset) + b"".join(shp))
    write(base + ".shx", header(50 + 4 * len(bodies)) + b"".join(shx))
    length = 1 + sum(f[2] for f in fields)
    dbf = struct.pack("<4BIHH20x", 3, 126, 1, 1, len(records), 32 + 32 * len(fields) + 1, length)
    for name, kind_letter, width, decimals in fields:
        dbf += name.encode().ljust(11, b"\0") + kind_letter.encode() + bytes(4) + bytes([width, decimals]) + bytes(14)
    dbf += b"\r"
    for rec in records:
        dbf += b" "
        for (name, kind_letter, width, decimals), value in zip(fields, rec):
            text = f"{value:.{decimals}f}".rjust(width) if kind_letter == "N" else str(value).ljust(width)
            dbf += text.encode()[:width]
    write(base + ".dbf", dbf + b"\x1a")
    write(base + ".prj", PRJ)


def operation_controls():
    """The control files of the README's examples, at the top of examples/data: the names inside
    them are taken relative to the folder the program runs in, so they name files from here."""
    write("flood.dmg",
          "! Flood damages of the valley floor: run gridmorph in this folder (examples/data)\n"
          "Read Curve Residential == damages/residential.csv\nRead Curve Commercial == damages/commercial.csv\n"
          "Read GIS Building == damages/buildings.mif\nRegion Inspection Method == Max\n"
          "Read Result % 10 == damages/levels_10yr_5m.asc\nRead Result % 2 == damages/levels_50yr_5m.asc\n"
          "Read Result % 1 == damages/levels_100yr_5m.asc\n")
    write("model.egc",
          "! Bluegum Creek network and cross-sections: run gridmorph in this folder (examples/data)\n"
          "Read GIS Branch == network/1d_br_creek.mif\nRead GIS XS == network/1d_cut_creek.mif\n"
          "Set XS dx == 2\nRead Grid Z == grids/dem_5m.asc\nWrite Check == On\n")
    control = open(os.path.join(DATA, "rain", "storm.txt")).read().splitlines()
    control[0] = "! Storm of 14 February: run gridmorph in this folder (examples/data)"
    control = [line.replace("== gauges.mif", "== rain/gauges.mif").replace("== bluegum", "== rain/bluegum")
               .replace("== ridge", "== rain/ridge").replace("== mill", "== rain/mill") for line in control]
    write("storm.txt", "\n".join(control) + "\n")


if __name__ == "__main__":
    grids()
    rain()
    damages()
    damage_levels()
    network()
    operation_grids()
    operation_layers()
    operation_controls()
