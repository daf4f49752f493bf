#!/usr/bin/env bash
# What the netCDF library allocates while it writes grids, syncs and closes, against what the
# program's memory check asks for there. Each case writes two grids and their total as the series
# does (bench/ncalloc/write_grid.cpp) with a preload that counts the heap bytes held
# (bench/ncalloc/count_allocations.c), and gives, over its calls, the most the library held above
# what it held before a call, beside the check's figure for that call (on top of the margin of
# 4 MB that every call asks for besides): the write of a grid, and a sync or the close; and the
# most that any call (the create and the small writes included) held above its figure, which the
# margin must cover.
#
#   bench/nc_alloc.sh [build folder]        (the targets nc_write_grid and nc_count_allocations)
set -euo pipefail
build=${1:-build}
writer=$build/bench/nc_write_grid
counter=$build/bench/libnc_count_allocations.so
[ -x "$writer" ] && [ -f "$counter" ] || {
  echo "build the targets nc_write_grid and nc_count_allocations first" >&2
  exit 1
}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo "| grid | storage | chunk, its bytes (cache) | write: held / figure | sync, close: held / figure | most held above the figure |"
echo "|---|---|---|---|---|---|"
# format rows cols level shuffle byRows chunkRows chunkCols type
while read -r format rows cols level shuffle byrows crows ccols type; do
  out=$(LD_PRELOAD=$counter "$writer" "$folder/t.nc" "$format" "$rows" "$cols" 2 "$level" "$shuffle" "$byrows" \
    "$crows" "$ccols" "$type")
  chunk=$(echo "$out" | awk '/^# chunk/ { sub(/^# chunk /, ""); sub(/ bytes .*/, ""); print }')
  chunkBytes=$(echo "$out" | awk '/^# chunk/ { print $(NF - 2) }')
  cacheBytes=$(echo "$out" | awk '/^# chunk/ { print $NF }')
  most() { echo "$out" | awk -v calls="$1" '$1 ~ calls { if ($3 > h) h = $3; if ($4 > f) f = $4 } END { print h + 0, f + 0 }'; }
  read -r wHeld wFigure < <(most '^put-(grid|total)')
  read -r sHeld sFigure < <(most '^(sync|close)')
  above=$(echo "$out" | awk '$1 !~ /^#/ && $3 - $4 > a { a = $3 - $4 } END { print a + 0 }')
  storage="$format"
  [ "$format" = nc4 ] && storage="deflate $level, shuffle $shuffle"
  [ "$byrows" = 1 ] && storage="$storage, by rows"
  [ "$type" = double ] && storage="$storage, doubles"
  if [ -z "$chunk" ]; then
    chunk="stored whole"
  else
    chunk="$chunk, $(mb "$chunkBytes") MB ($(mb "$cacheBytes") MB)"
  fi
  echo "| $rows x $cols | $storage | $chunk | $(mb "$wHeld") / $(mb "$wFigure") MB |" \
    "$(mb "$sHeld") / $(mb "$sFigure") MB | $(mb "$above") MB |"
done <<'CASES'
nc4 4000 4000 4 1 0 0 0 float
nc4 4000 4000 1 1 0 0 0 float
nc4 4000 4000 1 0 0 0 0 float
nc4 4000 4000 0 0 0 0 0 float
nc4 4000 4000 4 1 0 0 0 double
nc4 4000 4000 4 1 0 500 500 float
nc4 4000 4000 4 1 0 4000 4000 float
nc4 4000 4000 4 1 1 250 4000 float
nc4 4000 4000 4 1 1 0 0 float
nc4 4000 4000 0 0 1 0 0 float
nc4 3000 5000 4 1 0 0 0 float
nc4 3000 5000 4 1 1 0 0 float
nc4 2000 2000 4 1 1 1000 1000 float
nc4 1000 1000 4 1 1 0 0 float
nc4 1000 1000 0 0 1 0 0 float
nc4 100 100 4 1 0 0 0 float
classic 4000 4000 0 0 1 0 0 float
classic 4000 4000 0 0 0 0 0 float
classic 1000 1000 0 0 0 0 0 double
CASES
