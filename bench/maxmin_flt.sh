#!/usr/bin/env bash
# -max over three binary float grids of 10000 x 10000 cells (400 MB each), against
# gdal_calc.py computing the same maximum on the same grids, side by side. The grids (1.2 GB)
# and the outputs are made in a scratch folder and removed at the end.
#   bench/maxmin_flt.sh [build folder] [runs]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-3}"
py=/usr/bin/python3
command -v gdal_calc.py >/dev/null || { echo "gdal_calc.py not found"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$py" - <<'PY'
import numpy as np
n = 10000
rng = np.random.default_rng(1)
for name in "abc":
    a = (rng.random((n, n), dtype=np.float32) * 2000).astype("<f4")
    a[rng.random((n, n)) < 0.05] = -9999
    a.tofile(name + ".flt")
    with open(name + ".hdr", "w") as h:
        h.write(f"ncols {n}\nnrows {n}\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\nbyteorder LSBFIRST\n")
PY
cat a.flt b.flt c.flt >/dev/null  # page cache warm for both
seconds() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }
for ((i = 1; i <= runs; i++)); do
  rm -f out* g.*
  ours=$(seconds "$build/gridmorph" -b -max a.flt b.flt c.flt -out out)
  rm -f out*
  single=$(seconds "$build/gridmorph" -b -max -src a.flt b.flt c.flt -out out)
  rm -f out*
  gdal=$(seconds gdal_calc.py --quiet -A a.flt -B b.flt -C c.flt --outfile=g.flt --format=EHdr \
    --type=Float32 --NoDataValue=-9999 --calc="maximum(maximum(A,B),C)" --overwrite)
  echo "run $i: gridmorph -max ${ours} s (result and source grids), -max -src ${single} s (result only), gdal_calc.py ${gdal} s"
done
