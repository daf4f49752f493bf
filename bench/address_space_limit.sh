#!/usr/bin/env bash
# Runs under an address-space limit (`ulimit -v`, as a scheduler's h_vmem or vmem sets it) against
# the same runs without one. The README's examples scaled up: -max and -statAll -statRank1 -flt
# over six ASCII grids of size x size cells (3 decimals, like levels_030min.asc to
# levels_080min.asc), and -rf over the storm of rain/storm.txt (the same hyetographs, IDW with
# exponent 2, netCDF) on a grid of 2000 x 2000 cells of 5 m with twelve gauges. For each run the
# least limit it goes through at is found by halving (to 1 MB), then the run is timed `runs` times
# without a limit and under twice that limit, in turn (every other round the other first); the
# table gives the median wall-clock and CPU (user + system) seconds of each and the ratio of the
# medians (about 1.3 GB of files). Then each run without a limit with MALLOC_ARENA_MAX=1, the one arena the program
# takes under a limit, against the allocator's default: what the one arena costs the threads.
# Given another gridmorph (the build before), last this build against it, both without a limit.
#
#   bench/address_space_limit.sh [build folder] [runs] [size] [other gridmorph]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
size=${3:-3000}
other=${4:+$(realpath "$4")}
exe=$build/gridmorph
data=$(cd "$(dirname "$0")/../examples/data" && pwd)
# On /dev/shm where there is one, so that the write-back of the outputs (-statAll writes nine
# grids) does not blur the times.
work=$(mktemp -d "$([[ -d /dev/shm ]] && echo /dev/shm || echo /tmp)/gm_bench_limit.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

for t in 030 040 050 060 070 080; do
  "$build/bench/bench_frame_io" make "levels_${t}min" "$size" "$size" "${t#0}" >/dev/null
done
mkdir rain
cp "$data"/rain/*.csv rain/
python3 - <<'PY'
n, cell, x0, y0 = 2000, 5.0, 334200.0, 6251800.0
names = ["Bluegum_Ck_AL", "Ridge_Rd", "Mill_St"]
with open("rain/gauges.mif", "w") as mif, open("rain/gauges.mid", "w") as mid:
    mif.write('Version 300\nCharset "WindowsLatin1"\nDelimiter ","\n'
              'CoordSys Earth Projection 8, 116, "m", 153, 0, 0.9996, 500000, 10000000\n'
              "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n")
    for k in range(12):
        a, b = divmod(k, 3)
        x = x0 + (a + 0.5) * n * cell / 4 + 137 * b
        y = y0 + (b + 0.5) * n * cell / 3 + 89 * a
        mif.write(f"Point {x:.2f} {y:.2f}\n    Symbol (35,0,12)\n")
        mid.write(f'"{names[k % 3]}",{1 + 0.1 * (k % 4):g},1\n')
with open("rain/storm.txt", "w") as storm:
    storm.write(f"RF GRID Cell Size == {cell:g}\nRF GRID Size (N,M) == {n}, {n}\n"
                f"RF GRID Origin == {x0:.0f}, {y0:.0f}\nRead GIS RF Points == gauges.mif\n"
                + "".join(f"Rainfall Hyetograph {m} == {m.lower()}.csv\n" for m in names)
                + "RF Interpolation Method == IDW\nIDW Exponent == 2\nRF Grid Format == NC\n")
PY
cat levels_*min.asc >/dev/null  # page cache warm

# name|folder|arguments (the pattern is the program's to expand, as a job that passes it quoted)
runs_list=(
  "-max|.|-b -max levels_*min.asc"
  "-statAll|.|-b -statAll -statRank1 -flt -out event levels_*min.asc"
  "-rf IDW|rain|-b -rf storm.txt"
)

clean() { rm -f ./*'(max'* event_* rain/storm.nc rain/storm_index.csv; }

# Status of one run of this build under a limit of $1 KB (0: none), from folder $2, with the
# arguments that follow.
run_at() {
  local kb=$1 folder=$2
  shift 2
  clean
  (cd "$folder" && if ((kb > 0)); then ulimit -v "$kb"; fi && exec "$exe" "$@") >/dev/null 2>&1
}

# The least limit (KB, to 1 MB) that the run goes through at.
need_of() {
  local low=$((32 * 1024)) high=$((8192 * 1024)) middle
  while ((high - low > 1024)); do
    middle=$(((low + high) / 2))
    if run_at "$middle" "$@"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

# "wall cpu" seconds of one run of program $3 under a limit of $1 KB (0: none), from folder $2,
# with the environment entries given before `--`.
timed() {
  local kb=$1 folder=$2 program=$3
  shift 3
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  clean
  (cd "$folder" && if ((kb > 0)); then ulimit -v "$kb"; fi &&
    exec env "${env[@]}" /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$program" "$@") >/dev/null 2>&1 ||
    { echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Compares two ways of running each run: $1 and $2 name them, $3 and $4 are each "factor program
# env...": the limit as a multiple of the run's need (0: none), the gridmorph, environment entries.
compare() {
  local title_a=$1 title_b=$2 spec_a=$3 spec_b=$4
  printf '\n| run | need | %s wall | %s wall | ratio | %s CPU | %s CPU |\n|---|---|---|---|---|---|---|\n' \
    "$title_a" "$title_b" "$title_a" "$title_b"
  for entry in "${runs_list[@]}"; do
    IFS='|' read -r name folder args <<<"$entry"
    read -r -a argv <<<"$args"
    local need=${needs[$name]}
    local wa="" wb="" ca="" cb="" r spec kb t
    for ((r = 1; r <= runs; r++)); do
      for which in a b; do
        [[ $((r % 2)) == 0 ]] && which=$([[ $which == a ]] && echo b || echo a)
        spec=$([[ $which == a ]] && echo "$spec_a" || echo "$spec_b")
        read -r -a words <<<"$spec"
        kb=$((words[0] * need))
        t=$(timed "$kb" "$folder" "${words[1]}" "${words[@]:2}" -- "${argv[@]}")
        if [[ $which == a ]]; then wa+="${t% *} "; ca+="${t#* } "; else wb+="${t% *} "; cb+="${t#* } "; fi
      done
    done
    local ma mb
    ma=$(median <<<"$wa")
    mb=$(median <<<"$wb")
    printf '| %s | %d MB | %s s | %s s | %.3f | %s s | %s s |\n' "$name" $((need / 1024)) "$ma" "$mb" \
      "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print a / b }')" "$(median <<<"$ca")" "$(median <<<"$cb")"
  done
}

declare -A needs
for entry in "${runs_list[@]}"; do
  IFS='|' read -r name folder args <<<"$entry"
  read -r -a argv <<<"$args"
  needs[$name]=$(need_of "$folder" "${argv[@]}")
done

echo "gridmorph under an address-space limit: $size x $size grids, $runs runs each, $(nproc) processors"
compare "limit 2 x need" "no limit" "2 $exe" "0 $exe"
compare "no limit, MALLOC_ARENA_MAX=1" "no limit" "0 $exe MALLOC_ARENA_MAX=1" "0 $exe"
if [[ -n $other ]]; then compare "this build" "the other" "0 $exe" "0 $other"; fi
