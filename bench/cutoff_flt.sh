#!/usr/bin/env bash
# -cd0.5 of one binary float grid of 8000 x 8000 cells (256 MB in, 256 MB out, page cache warm),
# run `runs` times; each run's wall-clock seconds, then the median and the spread (slowest /
# fastest). With a second gridmorph the two take turns, so that both see the same machine.
# The grid and the outputs are made in a scratch folder and removed at the end.
#   bench/cutoff_flt.sh [build folder] [runs] [other gridmorph]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-10}"
other="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
import numpy as np
n = 8000
rng = np.random.default_rng(3)
a = (rng.random((n, n), dtype=np.float32) * 2).astype("<f4")
a[rng.random((n, n)) < 0.05] = -9999
a.tofile("g.flt")
with open("g.hdr", "w") as h:
    h.write(f"ncols {n}\nnrows {n}\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\nbyteorder LSBFIRST\n")
PY
cat g.flt >/dev/null
sync  # the grid just written goes to disk first, so that no run pays for its writeback
seconds() { /usr/bin/time -f "%e %U %S" "$@" 2>&1 >/dev/null | tail -1; }
exes=("$build/gridmorph")
[ -n "$other" ] && exes+=("$(cd "$(dirname "$other")" && pwd)/$(basename "$other")")
declare -A times
for ((i = 1; i <= runs; i++)); do
  for exe in "${exes[@]}"; do
    rm -f g_cd*
    t=$(seconds "$exe" -b -cd0.5 g.flt)
    echo "run $i: $exe: ${t% * *} s wall (user ${t#* }, system ${t##* })" | sed 's/(user \([^ ]*\) [^,]*,/(user \1,/'
    times[$exe]+="${t%% *} "
  done
done
for exe in "${exes[@]}"; do
  echo "${times[$exe]}" | tr ' ' '\n' | sort -n | awk -v e="$exe" 'NF {v[++n] = $1}
    END {printf "%s: median %.2f s, %.2f-%.2f s, slowest/fastest %.2f\n", e, v[int((n + 1) / 2)], v[1], v[n], v[n] / v[1]}'
done
