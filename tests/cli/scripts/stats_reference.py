"""Per-cell statistics of a stack of ESRI ASCII grids computed with numpy, compared with the
binary float grids that gridmorph wrote.

usage: stats_reference.py BASE RANKS MEDIAN GRID1.asc GRID2.asc ...
  BASE    output base name (outputs BASE_Min_Val.flt ...)
  RANKS   comma-separated rank list as written (e.g. 1,2,3,4), or "-" for none
  MEDIAN  the rank written under the _Median names, or 0
Exits 0 when every output equals the reference cell by cell (bit for bit), 1 otherwise.
"""
import sys

import numpy as np


def read_asc(path):
    with open(path) as f:
        header = {}
        for _ in range(6):
            key, value = f.readline().split()
            header[key.lower()] = value
        values = np.loadtxt(f, dtype=np.float32, ndmin=2)
    return values, np.float32(header["nodata_value"])


def read_flt(base, shape):
    return np.fromfile(base + ".flt", dtype="<f4").reshape(shape)


def main():
    base, ranks, median = sys.argv[1], sys.argv[2], int(sys.argv[3])
    grids = [read_asc(p) for p in sys.argv[4:]]
    stack = np.stack([g for g, _ in grids])
    d = grids[0][1]
    n = stack.shape[0]
    thr = np.float32(d + np.float32(0.01))
    lo, hi = stack.min(axis=0), stack.max(axis=0)
    all_wet, any_wet = lo > thr, hi > thr
    ref = {}
    ref["_Min_Val"] = np.where(all_wet, lo, d)
    ref["_Min_Src"] = np.where(all_wet, stack.argmin(axis=0) + 1, d).astype(np.float32)
    ref["_Max_Val"] = np.where(any_wet, hi, d)
    ref["_Max_Src"] = np.where(any_wet, stack.argmax(axis=0) + 1, d).astype(np.float32)
    total = np.zeros(stack.shape[1:], dtype=np.float32)
    for k in range(n):  # single precision, grid order
        total = total + stack[k]
    mean = total / np.float32(n)
    not_below = stack >= mean
    best = np.where(not_below, stack, np.float32(np.inf)).min(axis=0)
    holds = not_below & (stack == best)
    mean_src = np.where(holds.any(axis=0), holds.argmax(axis=0) + 1, d)
    ref["_Mean_Val"] = np.where(all_wet, mean, d).astype(np.float32)
    ref["_Mean_Src"] = np.where(all_wet, mean_src, d).astype(np.float32)
    wet = (stack > thr).sum(axis=0)
    ref["_Frac_Wet"] = np.where(wet > 0, wet.astype(np.float32) / np.float32(n), d).astype(np.float32)
    order = np.argsort(stack, axis=0, kind="stable")
    ordered = np.take_along_axis(stack, order, axis=0)
    if ranks != "-":
        for r in [int(t) for t in ranks.split(",")]:
            stem = "_Median" if r == median else "_Rank%d" % r
            ref[stem + "_Val"] = np.where(any_wet, ordered[r - 1], d).astype(np.float32)
            ref[stem + "_Src"] = np.where(any_wet, order[r - 1] + 1, d).astype(np.float32)
    failures = 0
    for suffix, want in ref.items():
        try:
            got = read_flt(base + suffix, want.shape)
        except FileNotFoundError:
            continue  # a statistic not asked for
        if not np.array_equal(got.view(np.uint32), want.astype(np.float32).view(np.uint32)):
            bad = np.argwhere(got != want)
            print("MISMATCH %s at %s: got %s want %s" % (suffix, bad[:3].tolist(), got[tuple(bad[0])],
                                                        want[tuple(bad[0])]))
            failures += 1
        else:
            print("OK %s" % suffix)
    sys.exit(1 if failures else 0)


main()
