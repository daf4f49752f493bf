#!/usr/bin/env bash
# The netCDF series of two 4000 x 4000 .flt grids (deflate level 4, shuffle on) written with one
# library call per grid and row by row (-nc_part1): the wall and processor seconds and the peak
# resident memory of each run (a run past the time-out is stopped and said so), and whether the
# two files hold the same values (read through GDAL, when python3 has it). With a range of
# address-space limits, each mode is run under every level of it (ulimit -v, one malloc arena, 4
# runs at a time), and the script says how the levels ended (status 0; the allocation ERROR, said
# by the check before a call or after a library call that failed short of memory; not finished
# within the time-out; anything else is a fault) and from which level on every run went through.
#
#   bench/nc_rows.sh [gridmorph] [runs] [time-out seconds] [lowest highest step (KB)]
set -euo pipefail
exe="$(cd "$(dirname "${1:-build/gridmorph}")" && pwd)/$(basename "${1:-build/gridmorph}")"
runs="${2:-3}"
timeout="${3:-600}"
lowest="${4:-}"
highest="${5:-}"
step="${6:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
import numpy as np
n = 4000
rng = np.random.default_rng(1)
i, j = np.mgrid[0:n, 0:n]
for name in "ab":
    # Smooth levels with noise in the last digits, 5 % of the cells without a value.
    a = (10.0 + 0.001 * j + 0.002 * i + rng.random((n, n)) * 1e-3).astype("<f4")
    a[rng.random((n, n)) < 0.05] = -9999
    a.tofile(name + ".flt")
    with open(name + ".hdr", "w") as h:
        h.write(f"ncols {n}\nnrows {n}\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\nbyteorder LSBFIRST\n")
PY
cat a.flt b.flt >/dev/null

declare -A modes=([whole]="" [rows]="-nc_part1")
for ((r = 1; r <= runs; r++)); do
  for mode in whole rows; do
    rm -f "$mode.nc"
    # shellcheck disable=SC2086
    figures=$( { /usr/bin/time -f "%e s (user %U s, system %S s), peak %M KB" \
      timeout "$timeout" "$exe" -b -nc -nc_comp4 ${modes[$mode]} -out "$mode" a.flt b.flt >/dev/null; } 2>&1 |
      tail -1) || true
    [ -f "$mode.nc" ] || figures="not finished within $timeout s"
    echo "run $r, $mode: $figures"
  done
done

if [ -f whole.nc ] && [ -f rows.nc ] && /usr/bin/python3 -c "from osgeo import gdal" 2>/dev/null; then
  /usr/bin/python3 - <<'PY'
import numpy as np
from osgeo import gdal
gdal.UseExceptions()
def values(path, var):
    ds = gdal.Open(f'NETCDF:"{path}":{var}')
    return np.stack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)])
for var in ("data_temporal", "data_max"):
    same = np.array_equal(values("whole.nc", var), values("rows.nc", var))
    print(f"{var}: {'the same values' if same else 'VALUES DIFFER'} in both files")
PY
fi

[ -n "$lowest" ] && [ -n "$highest" ] || exit 0
# One run under a limit of $2 KB in mode $1: the level and how it ended.
limited() {
  local folder="$work/limit-$1-$2"
  mkdir -p "$folder"
  ln -sf "$work"/a.* "$work"/b.* "$folder"/
  local out status
  # shellcheck disable=SC2086
  out=$(cd "$folder" && ulimit -v "$2" && MALLOC_ARENA_MAX=1 timeout "$timeout" "$exe" -b -nc -nc_comp4 \
    ${3:-} -out series a.flt b.flt 2>&1) && status=0 || status=$?
  local end
  if [ "$status" = 0 ] && ! grep -q ERROR <<<"$out" && [ -f "$folder/series.nc" ]; then
    end="through"
  elif [ "$status" = 1 ] && grep -q "ERROR - Could not allocate enough memory (RAM)." <<<"$out"; then
    # Short of memory inside one of the library's calls, which the check before it is to forestall.
    if grep -q "ERROR - With nectdf call" <<<"$out"; then end="RAM ERROR in a library call"; else end="RAM ERROR"; fi
  elif [ "$status" = 124 ]; then
    end="not finished within $timeout s"
  else
    end="FAULT status $status: $(grep -m1 -E "ERROR|signal" <<<"$out" || true)"
  fi
  rm -rf "$folder"
  echo "$2 $end"
}
export -f limited
export work exe timeout
for mode in whole rows; do
  ends=$(seq "$lowest" "$step" "$highest" | xargs -P 4 -I{} bash -c "limited $mode {} '${modes[$mode]}'" | sort -n)
  lastRefused=$(awk '$2 != "through" { l = $1 } END { print l + 0 }' <<<"$ends")
  firstThrough=$(awk -v l="$lastRefused" '$2 == "through" && $1 > l { print $1; exit }' <<<"$ends")
  echo "$mode, levels $lowest to $highest KB every $step KB: every level from ${firstThrough:-none} KB goes through;" \
    "$(cut -d' ' -f2- <<<"$ends" | sort | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s at %d levels", s, substr($0, 2), n; s = ", " }')"
  # Every level that ended otherwise than through or with the allocation ERROR before any call.
  awk '{ e = $0; sub(/^[0-9]+ /, "", e) } e != "through" && e != "RAM ERROR" { print "  " $0 }' <<<"$ends"
done
