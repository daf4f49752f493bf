#!/usr/bin/env bash
# -dif, -multiply and -conv on two 4000 x 4000 ASCII grids (3 decimals, 5 % NODATA cells),
# timed with /usr/bin/time side by side with the frame's own reading and writing of the same
# grids (bench_frame_io copy: the same inputs read, the same outputs written, no cell work) and
# with the equivalent GDAL runs: gdal_calc.py "A-B" / "A*B" to a Float32 GeoTIFF (gdal_calc.py
# cannot write ASCII grids) followed by gdal_translate to an ASCII grid with 3 decimals, and
# gdal_translate of the .asc to an EHdr .flt. Each command runs `runs` times in turn (every
# other round in reverse order, so that no command always follows the same one); the table
# gives the median and the best wall-clock seconds, the median CPU seconds (user + system) and
# the peak resident memory. The grids (about 0.6 GB in all) are removed at the end.
#
#   bench/grid_ops.sh [build folder] [runs] [size] [GDAL runs]
# (the GDAL commands, ten times slower, run only in the first rounds)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
size=${3:-4000}
gdal_runs=${4:-2}
exe=$build/gridmorph
io=$build/bench/bench_frame_io
work=$(mktemp -d /tmp/gm_bench_ops.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$io" make a "$size" "$size" 1
"$io" make b "$size" "$size" 2

calc="gdal_calc.py --quiet --overwrite -A a.asc -B b.asc --type=Float32 --outfile=calc.tif"
toasc="&& gdal_translate -q -of AAIGrid -co DECIMAL_PRECISION=3 calc.tif calc.asc"

# name|command (run by bash -c): every command runs in $work, its outputs removed before the next run.
commands=(
  "dif|$exe -dif -b a.asc b.asc"
  "dif frame io (read 2, write 2 .asc)|$io copy asc 2 a.asc b.asc"
  "dif: gdal_calc.py A-B, gdal_translate to .asc|$calc --calc=A-B $toasc"
  "multiply|$exe -multiply -b a.asc b.asc"
  "multiply frame io (read 2, write 1 .asc)|$io copy asc 1 a.asc b.asc"
  "multiply: gdal_calc.py A*B, gdal_translate to .asc|$calc --calc=A*B $toasc"
  "conv .asc to .flt|$exe -conv -b a.asc"
  "conv frame io (read 1 .asc, write 1 .flt)|$io copy flt 1 a.asc"
  "conv gdal_translate -of EHdr|gdal_translate -q -of EHdr a.asc gdal.flt"
)

declare -A times cpus mem
n=${#commands[@]}
for ((r = 1; r <= runs; r++)); do
  for ((i = 0; i < n; i++)); do
    entry=${commands[$(( r % 2 ? i : n - 1 - i ))]}
    name=${entry%%|*}
    cmd=${entry#*|}
    if [[ $name == *gdal* ]] && ((r > gdal_runs)); then continue; fi
    rm -f "a - b"* a_mlt_b* a.flt a.hdr out1* out2* calc.* gdal.*
    /usr/bin/time -f "%e %U %S %M" -o time.txt bash -c "$cmd" >/dev/null 2>&1 || { echo "failed: $cmd" >&2; exit 1; }
    read -r secs user sys kb < time.txt
    times[$name]+="$secs "
    cpus[$name]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') "
    mem[$name]=$kb
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
best() { tr ' ' '\n' | grep -v '^$' | sort -g | head -1; }
printf '| %-50s | %-6s | %-6s | %-29s | %-6s | %-7s |\n' "command ($size x $size, $runs runs, GDAL $gdal_runs)" \
  "wall s" "best s" "all runs, wall s" "CPU s" "peak MB"
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  printf '| %-50s | %-6s | %-6s | %-29s | %-6s | %-7s |\n' "$name" "$(echo "${times[$name]}" | median)" \
    "$(echo "${times[$name]}" | best)" "${times[$name]}" "$(echo "${cpus[$name]}" | median)" "$(( ${mem[$name]} / 1024 ))"
done
