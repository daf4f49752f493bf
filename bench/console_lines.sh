#!/usr/bin/env bash
# The console's share of runs that print many lines, with the console kept in a file ("> log")
# and sent through a pipe ("| cat > log"):
#   - rainfall gridding (-rf) over 600 time steps of a 20 x 20 grid: one line a step with a
#     netCDF output (one file), about ten a step with a .flt grid a step (600 grids);
#   - damages (-damages) of 100000 point buildings over the example's three small grids: a line a
#     building as the layer is read, and the damages layer and table written.
# The runs' folders are on /dev/shm where there is one (so that the disk's write-back of the
# outputs does not swamp the figures), the logs in the temporary folder. With a second program
# (the build before a change) the two take turns; the median wall time of each is printed.
#   bench/console_lines.sh [build folder] [other gridmorph] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
other="${2:-}"
runs="${3:-9}"
[ -z "$other" ] || other="$(cd "$(dirname "$other")" && pwd)/$(basename "$other")"
steps=600
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work="$(mktemp -d -p /dev/shm)"; else work="$(mktemp -d)"; fi
logs="$(mktemp -d)"
trap 'rm -rf "$work" "$logs"' EXIT
cd "$work"

# Rainfall: three gauges and their hyetographs (600 steps of 0.01 h), a 20 x 20 grid of 50 m cells.
mkdir rain
{
  printf 'Version 300\nCharset "WindowsLatin1"\nDelimiter ","\nCoordSys NonEarth Units "m" Bounds (0, 0) (10000, 10000)\n'
  printf 'Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n'
  printf 'Point 1130 2070\nPoint 1417 1362\nPoint 1189 1334\n'
} > rain/gauges.mif
printf '"G1",1,1\n"G2",1,1\n"G3",1,1\n' > rain/gauges.mid
for g in 1 2 3; do
  awk -v n="$steps" -v g="$g" 'BEGIN { print "Time,Rain"; for (k = 0; k < n; k++) printf "%.2f,%.2f\n", k / 100, (k * g) % 17 / 4 }' > "rain/g$g.csv"
done
for format in NC FLT; do
  {
    printf 'RF GRID Cell Size == 50\nRF GRID Size (N,M) == 20, 20\nRF GRID Origin == 1000, 1000\n'
    printf 'Maximum Points in Hyetograph == %s\n' "$steps"
    printf 'Read GIS RF Points == gauges.mif\n'
    for g in 1 2 3; do printf 'Rainfall Hyetograph G%s == g%s.csv\n' "$g" "$g"; done
    printf 'RF Interpolation Method == IDW\nRF Grid Format == %s\n' "$format"
  } > "rain/rain_$format.txt"
done

# Damages: the example's curves and grids, its layer replaced by 100000 points inside the grids.
mkdir damages
cp "$here"/examples/data/damages/*.csv "$here"/examples/data/damages/*.asc damages/
{ echo "Maximum Buildings == 100000"; cat "$here/examples/data/damages/flood.dmg"; } > damages/flood.dmg
sed -n '1,/^Data/p' "$here/examples/data/damages/buildings.mif" > damages/buildings.mif
awk 'BEGIN { srand(7); for (k = 1; k <= 100000; k++) printf "\nPoint %.2f %.2f\n", 335005 + rand() * 390, 6252005 + rand() * 290 }' >> damages/buildings.mif
awk 'BEGIN { srand(8); for (k = 1; k <= 100000; k++) printf "\"%s\",\"B%d\",%.2f,1\n", k % 3 ? "Residential" : "Commercial", k, 21 + rand() * 3 }' > damages/buildings.mid

TIMEFORMAT=%R
# Wall seconds of one run of program in folder with args, its console to a file or a pipe.
once() {
  local program=$1 folder=$2 to=$3
  shift 3
  ( cd "$folder"
    if [ "$to" = file ]; then
      { time "$program" "$@" > "$logs/console.log"; } 2>&1
    else
      { time "$program" "$@" | cat > "$logs/console.log"; } 2>&1
    fi )
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
  local label=$1 folder=$2
  shift 2
  local lines
  lines=$(cd "$folder" && "$build/gridmorph" "$@" | wc -l)
  for to in file pipe; do
    local a=() b=()
    for ((i = 0; i < runs; i++)); do
      a+=("$(once "$build/gridmorph" "$folder" "$to" "$@")")
      [ -z "$other" ] || b+=("$(once "$other" "$folder" "$to" "$@")")
    done
    local line="$label ($lines console lines), console to a $to: this build $(printf '%s\n' "${a[@]}" | median) s"
    [ -z "$other" ] || line+=", other $(printf '%s\n' "${b[@]}" | median) s"
    echo "$line (median of $runs)"
  done
}

measure "-rf $steps steps, NC output" rain -b -rf rain_NC.txt
measure "-rf $steps steps, FLT output" rain -b -rf rain_FLT.txt
measure "-damages, 100000 point buildings" damages -b -damages flood.dmg
